// Tests of CircleRadius.
#include "core/core_globals.h"

#include <numbers>

#include <gtest/gtest.h>

namespace {

// CircleRadius(n) is n divided by pi, so the circumference 2 pi r is 2n: 100 gives 31.8310, and -4
// gives a negative radius.
TEST(CircleRadius, GivesEachPictureTwoUnitsOfCircumference) {
  const struct {
    int n;
    double radius;
  } cases[] = {{0, 0.0}, {31, 9.8676}, {1, 0.3183}, {100, 31.8310}, {-4, -1.2732}};
  for (const auto& c : cases) {
    const double radius = CircleRadius(c.n);
    EXPECT_NEAR(radius, c.radius, 5e-5) << c.n;
    EXPECT_NEAR(2.0 * std::numbers::pi * radius, 2.0 * c.n, 1e-9) << c.n;
  }
}

}  // namespace
