// Tests for the degree-based trigonometry helpers.
#include "engine/degrees.h"

#include <cmath>

#include <gtest/gtest.h>

TEST(Degrees, FunctionsTakeAndGiveDegrees) {
  struct Case {
    const char* name;
    double actual;
    double expected;
  };
  const Case cases[] = {
      {"sin 30", SinDeg(30), 0.5},
      {"sin -90", SinDeg(-90), -1.0},
      {"cos 60", CosDeg(60), 0.5},
      {"cos 180", CosDeg(180), -1.0},
      {"tan 45", TanDeg(45), 1.0},
      {"acos 0.5", AcosDeg(0.5), 60.0},
      {"asin -0.5", AsinDeg(-0.5), -30.0},
      {"atan 1", AtanDeg(1), 45.0},
      {"atan2 quadrant 2", Atan2Deg(1, -1), 135.0},
      {"atan2 negative y", Atan2Deg(-1, 0), -90.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.actual, c.expected, 1e-12);
  }
}

TEST(Degrees, InverseFunctionsClampRoundingOvershoot) {
  // A dot product of unit vectors can land just outside [-1, 1]; that must not become NaN.
  EXPECT_EQ(AcosDeg(1.0000001), 0.0);
  EXPECT_EQ(AcosDeg(-1.0000001), 180.0);
  EXPECT_EQ(AsinDeg(1.0000001), 90.0);
  EXPECT_FALSE(std::isnan(AsinDeg(-7.0)));
}
