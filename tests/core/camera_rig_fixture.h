// A clean engine world with the camera rig built for a chosen graphics size, no graphics opened:
// the rig only reads the engine's screen size. The size and the path state are put back afterwards.
#pragma once

#include <cmath>

#include <gtest/gtest.h>

#include "core/camera_rig.h"
#include "tests/engine/entity_world_fixture.h"

class CameraRigWorld : public EntityWorld {
 protected:
  void SetUp() override {
    EntityWorld::SetUp();
    InitCameraPaths();
    savedWidth_ = TGlobal::screen_width;
    savedHeight_ = TGlobal::screen_height;
    BuildRig(1920, 1080);
    SetCameraPath(0, 0);
    CameraSpeed = 0.0f;
  }
  void TearDown() override {
    FreeCameraRig();
    TGlobal::screen_width = savedWidth_;
    TGlobal::screen_height = savedHeight_;
    EntityWorld::TearDown();
  }

  static void BuildRig(int width, int height) {
    TGlobal::screen_width = width;
    TGlobal::screen_height = height;
    CreateCameraRig();
  }

  static float TargetDistance() { return EntityDistance(CameraPivot, CameraTarget); }

 private:
  int savedWidth_ = 0;
  int savedHeight_ = 0;
};

struct Pose {
  float x, y, z, pitch, yaw, roll;
};

// Local position and angles, as SetCameraPath and FollowWaypoints read and write them.
inline void ExpectPose(const TEntity& e, const Pose& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(e.EntityX(0), expected.x, tolerance);
  EXPECT_NEAR(e.EntityY(0), expected.y, tolerance);
  EXPECT_NEAR(e.EntityZ(0), expected.z, tolerance);
  EXPECT_NEAR(e.EntityPitch(0), expected.pitch, tolerance);
  EXPECT_NEAR(e.EntityYaw(0), expected.yaw, tolerance);
  EXPECT_NEAR(e.EntityRoll(0), expected.roll, tolerance);
}
