// Tests that PointEntity turns an entity to the yaw and pitch that DeltaYaw and DeltaPitch report.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/engine/entity_world_fixture.h"

namespace {

class PointEntityTest : public EntityWorld {};

// The difference of two headings in -180 .. 180, so 180 and -180 count as the same heading.
float HeadingDifference(float a, float b) { return static_cast<float>(std::remainder(double(a) - b, 360.0)); }

TEST_F(PointEntityTest, AgreesWithDeltaYawAndDeltaPitchInEveryDirection) {
  struct Case {
    const char* name;
    Placement target;
    float yaw, pitch;
  };
  // Positive yaw turns toward -x, positive pitch looks down.
  const Case cases[] = {
      {"ahead", {0, 0, 5}, 0, 0},      {"behind", {0, 0, -5}, 180, 0},  {"left", {-5, 0, 0}, 90, 0},
      {"right", {5, 0, 0}, -90, 0},    {"above", {0, 5, 0}, 0, -90},   {"below", {0, -5, 0}, 0, 90},
      {"up ahead", {0, 5, 5}, 0, -45}, {"down behind", {0, -5, -5}, 180, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pointer = Pivot();
    pointer->PositionEntity(1, 2, 3, 1);
    auto target = Pivot();
    target->PositionEntity(1 + c.target.x, 2 + c.target.y, 3 + c.target.z, 1);
    pointer->PointEntity(target.get(), 0);
    EXPECT_NEAR(HeadingDifference(pointer->EntityYaw(0), c.yaw), 0.0f, 1e-3f);
    EXPECT_NEAR(pointer->EntityPitch(0), c.pitch, 1e-3f);
    EXPECT_NEAR(HeadingDifference(pointer->DeltaYaw(target.get()), c.yaw), 0.0f, 1e-3f);
    EXPECT_NEAR(pointer->DeltaPitch(target.get()), c.pitch, 1e-3f);
  }
}

// Straight above or below: atan2(+0, -0) is 180, which once gave a yaw of 180 while DeltaYaw said 0.
TEST_F(PointEntityTest, TargetStraightAboveOrBelowKeepsYawZero) {
  for (const float dy : {7.0f, -7.0f}) {
    SCOPED_TRACE(dy);
    auto pointer = Pivot();
    pointer->PositionEntity(-4, 1, 2.5f, 1);
    auto target = Pivot();
    target->PositionEntity(-4, 1 + dy, 2.5f, 1);
    pointer->PointEntity(target.get(), 0);
    EXPECT_EQ(pointer->EntityYaw(0), 0.0f);
    EXPECT_EQ(pointer->DeltaYaw(target.get()), 0.0f);
    EXPECT_FLOAT_EQ(pointer->EntityPitch(0), dy > 0 ? -90.0f : 90.0f);
  }
}

}  // namespace
