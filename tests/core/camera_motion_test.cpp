// Tests of the per-frame camera motion: the main camera's ease and each shape's pivot motion.
#include "core/camera_motion.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/camera_rig.h"
#include "tests/core/camera_rig_fixture.h"

namespace {

constexpr float kNoHeight = std::numeric_limits<float>::quiet_NaN();

class CameraMotion : public CameraRigWorld {
 protected:
  // Starts a shape with the pivot at a place, facing the target, and the main camera straight.
  static void Start(int shape, int n, float x, float y, float z) {
    SetCameraPath(shape, n);
    PositionEntity(CameraPivot, x, y, z);
    PointEntity(CameraPivot, CameraTarget);
    RotateEntity(MainCamera, 0, 0, 0);
  }
  // The pivot's heading around the target's vertical axis, in degrees.
  static float Azimuth() {
    return static_cast<float>(std::atan2(EntityX(CameraPivot), -EntityZ(CameraPivot)) * 180.0 / 3.14159265358979);
  }
};

TEST_F(CameraMotion, MainCameraEasesTowardItsTargetsAndTurnsAsideWhileTouched) {
  struct Case {
    int shape, active;
    float pitch, yaw, roll;  // after one frame of delta 2 from straight: 10 % of each gap
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0}, {1, 3, 0, 3, 0},  {5, 1, 0, 3, 0},  {11, 1, 0, 3, 0},
      {6, 0, 0, 0, 9}, {6, 1, 3, 0, 9},  {7, 2, 3, 0, 9},  {0, 1, 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("shape " + std::to_string(c.shape) + ", active " + std::to_string(c.active));
    Start(c.shape, 20, 0, 0, -10);
    UpdateCamera(2.0f, c.active);
    EXPECT_NEAR(EntityPitch(MainCamera), c.pitch, 1e-4f);
    EXPECT_NEAR(EntityYaw(MainCamera), c.yaw, 1e-4f);
    EXPECT_NEAR(EntityRoll(MainCamera), c.roll, 1e-4f);
  }

  // Held long enough, a touched Spiral - H settles rolled on its side and pitched 30 aside.
  Start(7, 20, 0, 0, -10);
  for (int frame = 0; frame < 400; ++frame) UpdateCamera(1.0f, 1);
  EXPECT_NEAR(EntityPitch(MainCamera), 30.0f, 1e-3f);
  EXPECT_NEAR(EntityYaw(MainCamera), 0.0f, 1e-3f);
  EXPECT_NEAR(EntityRoll(MainCamera), 90.0f, 1e-3f);
  // Let go, it eases back.
  for (int frame = 0; frame < 400; ++frame) UpdateCamera(1.0f, 0);
  EXPECT_NEAR(EntityPitch(MainCamera), 0.0f, 1e-3f);
}

TEST_F(CameraMotion, CirclesStopCirclingWhileTouchedAndOtherShapesGoOn) {
  struct Case {
    int shape, n;
    bool circlesWhileTouched;
  };
  const Case cases[] = {{1, 7, false}, {5, 7, false}, {2, 18, true}, {3, 18, true},
                        {6, 18, true}, {8, 16, true},  {14, 18, true}, {17, 18, true}};
  for (const Case& c : cases) {
    for (int active : {0, 1}) {
      SCOPED_TRACE("shape " + std::to_string(c.shape) + ", active " + std::to_string(active));
      Start(c.shape, c.n, 3, 1, -6);
      const float before = Azimuth();
      for (int frame = 0; frame < 10; ++frame) UpdateCamera(1.0f, active);
      const bool circled = std::abs(Azimuth() - before) > 0.01f;
      EXPECT_EQ(circled, active == 0 || c.circlesWhileTouched);
    }
  }
}

TEST_F(CameraMotion, CircleLooksAtTheTargetWithItsPitchDoubled) {
  Start(1, 7, 0, 3, -8);
  UpdateCamera(1.0f, 0);
  const double horizontal = std::hypot(EntityX(CameraPivot), EntityZ(CameraPivot));
  const double look = std::atan2(EntityY(CameraPivot), horizontal) * 180.0 / 3.14159265358979;
  EXPECT_NEAR(EntityPitch(CameraPivot), 2.0 * look, 1e-3);
}

TEST_F(CameraMotion, EachShapeSettlesAtItsDistanceAndHeight) {
  struct Case {
    const char* name;
    int shape, n;
    float distance, height;
  };
  const Case cases[] = {
      {"Circle: 7 / pi + 4", 1, 7, 6.2282f, 1.5f},
      {"Tube - Vertical: 18 / pi + 2", 2, 18, 7.7296f, 0.0f},
      {"Spiral - Vertical", 3, 18, 7.7296f, -2.0f},
      {"Randomized Flats: 16 pictures, sqrt(sqrt(16)) + 3", 4, 16, 5.0f, kNoHeight},
      {"Close Circle: 10 / pi + 1.5", 5, 10, 4.6831f, 0.0f},
      {"Tube - H", 6, 18, 7.7296f, kNoHeight},
      {"Spiral - H", 7, 36, 13.4592f, kNoHeight},
      {"Wall: 16 / pi + 2", 8, 16, 7.0930f, 0.0f},
      {"Cube Rotating: 18 div 6 = 3, s = 2", 14, 18, 6.9282f, 0.0f},
      {"Cube Rotating: 40 div 6 = 6, s = 3", 14, 40, 10.3923f, 0.0f},
      {"Crossed Walls: 18 div 2 = 9, c = 3", 17, 18, 6.0f, 0.0f},
      {"Crossed Walls: 7 div 2 = 3, c = 2", 17, 7, 4.0f, 0.0f},
      // One picture: 1 div 2 = 0 columns would put the camera on the card; one column as placed.
      {"Crossed Walls: one picture", 17, 1, 2.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.shape, c.n, 2, 3, -15);
    for (int frame = 0; frame < 3000; ++frame) UpdateCamera(1.0f, 0);
    EXPECT_NEAR(TargetDistance(), c.distance, 2e-3f);
    if (!std::isnan(c.height)) {
      EXPECT_NEAR(EntityY(CameraPivot), c.height, 2e-3f);
    }
  }
}

// Flats aims at a quarter of the pivot's sideways offset: x = 8 aims at height 2. Regression: with no
// pictures the aim was 0 x (8 / 0), a NaN that stayed in the pivot.
TEST_F(CameraMotion, FlatsAimsAtAQuarterOfTheSidewaysOffset) {
  for (int n : {16, 0}) {
    SCOPED_TRACE("pictures: " + std::to_string(n));
    Start(4, n, 8, 0, 0);
    UpdateCamera(1.0f, 0);
    // 5 % of the way from height 0 to height 2.
    EXPECT_NEAR(EntityY(CameraPivot), 0.1f, 1e-4f);
    for (int frame = 0; frame < 100; ++frame) UpdateCamera(1.0f, 0);
    EXPECT_TRUE(std::isfinite(EntityX(CameraPivot)) && std::isfinite(EntityY(CameraPivot)) &&
                std::isfinite(EntityZ(CameraPivot)));
  }
}

TEST_F(CameraMotion, CornerCubesHoldAFixedViewDownTheirDiagonal) {
  struct Case {
    const char* name;
    int shape, n;
    float x, y, z;
  };
  const Case cases[] = {
      // 18 div 3 = 6, s = 3: 3 x 3.4641 = 10.39 from the centre.
      {"Front, 18", 13, 18, 6, 6, -6},
      {"Back, 18", 15, 18, -6, -6, 6},
      {"Front, 8", 13, 8, 4, 4, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.shape, c.n, 1, -7, 3);
    for (float delta : {1.0f, 5.0f, 0.25f}) {
      UpdateCamera(delta, 0);
      EXPECT_NEAR(EntityX(CameraPivot), c.x, 1e-3f);
      EXPECT_NEAR(EntityY(CameraPivot), c.y, 1e-3f);
      EXPECT_NEAR(EntityZ(CameraPivot), c.z, 1e-3f);
      const float d = TargetDistance();
      TFormVector(0, 0, 1, CameraPivot, nullptr);
      EXPECT_NEAR(TFormedX(), -c.x / d, 1e-4f);
      EXPECT_NEAR(TFormedY(), -c.y / d, 1e-4f);
      EXPECT_NEAR(TFormedZ(), -c.z / d, 1e-4f);
    }
  }
  EXPECT_NEAR(TargetDistance(), 2.0f * 3.4641f, 1e-3f);
}

TEST_F(CameraMotion, WithoutAMotionOrAPathOnlyTheCameraEases) {
  for (int shape : {0, 12, 100}) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    Start(shape, 15, 1, 2, -3);
    // A path whose waypoints are used up.
    for (const auto& waypoint : CameraWaypoints) FreeEntity(waypoint);
    CameraWaypoints.clear();
    RotateEntity(CameraPivot, 4, 5, 6);
    RotateEntity(MainCamera, 0, 10, 0);
    UpdateCamera(1.0f, 0);
    ExpectPose(*CameraPivot, {1, 2, -3, 4, 5, 6}, 1e-6f);
    EXPECT_NEAR(EntityYaw(MainCamera), 9.5f, 1e-5f);
  }
}

TEST_F(CameraMotion, TrackShapesFlyTheirPathEvenWhileTouched) {
  for (int shape : {9, 10, 11, 12, 16}) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    SetCameraPath(shape, 24);
    CameraSpeed = 0.05f;
    const std::shared_ptr<TPivot> next = CameraWaypoints.front();
    const float before = EntityDistance(CameraPivot, next);
    UpdateCamera(1.0f, 1);
    EXPECT_LT(EntityDistance(CameraPivot, next), before);
  }
}

}  // namespace
