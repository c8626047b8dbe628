// Tests of the camera rig: its entities, screen-fit factors, far ranges and reserved VRAM.
#include "core/camera_rig.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "core/core_globals.h"
#include "tests/core/camera_rig_fixture.h"

namespace {

using CameraRig = CameraRigWorld;

TEST_F(CameraRig, BuildsPivotCameraTargetAndOverlay) {
  ExpectPose(*CameraPivot, {0, 0, 10, 0, 0, 0});
  EXPECT_EQ(GetParent(MainCamera), CameraPivot.get());
  ExpectPose(*MainCamera, {0, 0, 0, 0, 0, 0});
  EXPECT_FLOAT_EQ(MainCamera->range_near, 0.1f);
  EXPECT_FLOAT_EQ(MainCamera->range_far, 1000.0f);
  EXPECT_EQ(MainCamera->cls_color, 1);
  EXPECT_EQ(MainCamera->cls_zbuffer, 1);

  EXPECT_EQ(GetParent(CameraTarget), nullptr);
  ExpectPose(*CameraTarget, {0, 0, 0, 0, 0, 0});

  EXPECT_EQ(GetParent(OverlayCamera), nullptr);
  ExpectPose(*OverlayCamera, {1000, 1000, 1000, 0, 0, 0});
  EXPECT_FLOAT_EQ(OverlayCamera->range_near, 0.1f);
  EXPECT_FLOAT_EQ(OverlayCamera->range_far, 20.0f);
  EXPECT_EQ(OverlayCamera->cls_color, 0);
  EXPECT_EQ(OverlayCamera->cls_zbuffer, 1);

  // The overlay draws second, over the main camera's picture.
  ASSERT_EQ(camera_list.size(), 2u);
  EXPECT_EQ(camera_list.front(), MainCamera);
  EXPECT_EQ(camera_list.back(), OverlayCamera);
}

TEST_F(CameraRig, ScreenFitFactorsAndReservedVramFollowTheGraphicsSize) {
  struct Case {
    int width, height;
    float fit, fitX, fitY;
  };
  const Case cases[] = {
      {1920, 1080, 3.5556f, 3.5556f, 1.125f},
      {1080, 1920, 3.5556f, 1.125f, 3.5556f},
      {1024, 1024, 2.0f, 2.0f, 2.0f},
      {2560, 1080, 4.7407f, 4.7407f, 0.84375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ReservedVram = 12345;
    BuildRig(c.width, c.height);
    EXPECT_NEAR(ScreenFit, c.fit, 1e-4);
    EXPECT_NEAR(ScreenFitX, c.fitX, 1e-4);
    EXPECT_NEAR(ScreenFitY, c.fitY, 1e-4);
    EXPECT_EQ(ReservedVram, int64_t{c.width} * c.height * 8);
  }
}

TEST_F(CameraRig, ReservedVramOfAHugeScreenDoesNotOverflow) {
  // 16384 x 16384 x 8 is 2^31, one past the largest 32-bit int.
  BuildRig(16384, 16384);
  EXPECT_EQ(ReservedVram, int64_t{2147483648});
}

// Backgrounds hang 250 x ScreenFit in front of the main camera, menus 5 x ScreenFit and buttons
// 4 x ScreenFit in front of the overlay camera: past a long/short ratio of 2 they would be clipped.
TEST_F(CameraRig, FarRangesCoverBackgroundsAndMenusOnWideScreens) {
  struct Case {
    int width, height;
  };
  const Case cases[] = {{1920, 1080}, {2048, 1024}, {2560, 1080}, {3840, 1080}, {1080, 2560}, {5120, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    BuildRig(c.width, c.height);
    EXPECT_GE(MainCamera->range_far, 1000.0f);
    EXPECT_GE(OverlayCamera->range_far, 20.0f);
    // Room behind the cards: a card is 2 units on its longer side.
    EXPECT_GT(MainCamera->range_far, 250.0f * ScreenFit + 1.0f);
    EXPECT_GT(OverlayCamera->range_far, 5.0f * ScreenFit + 1.0f);
    EXPECT_GT(OverlayCamera->range_far, 4.0f * ScreenFit + 1.0f);
  }
}

TEST_F(CameraRig, GraphicsWithoutAreaGiveFiniteFactors) {
  BuildRig(0, 0);
  EXPECT_FLOAT_EQ(ScreenFit, 2.0f);
  EXPECT_FLOAT_EQ(ScreenFitX, 2.0f);
  EXPECT_FLOAT_EQ(ScreenFitY, 2.0f);
  EXPECT_TRUE(std::isfinite(MainCamera->range_far));
  EXPECT_TRUE(std::isfinite(OverlayCamera->range_far));
  EXPECT_EQ(ReservedVram, 0);
}

TEST_F(CameraRig, FreeingTheRigFreesWaypointsAndEveryRigEntity) {
  SetCameraPath(11, 9);
  ASSERT_FALSE(CameraWaypoints.empty());
  const std::shared_ptr<TPivot> waypoint = CameraWaypoints.front();

  FreeCameraRig();
  EXPECT_TRUE(CameraWaypoints.empty());
  EXPECT_TRUE(entity_list.empty());
  EXPECT_TRUE(camera_list.empty());
  EXPECT_FALSE(InList(entity_list, waypoint.get()));
  EXPECT_EQ(CountChildren(CameraPivot), 0);

  // The next start of the graphics builds a fresh rig.
  BuildRig(1280, 720);
  EXPECT_EQ(camera_list.size(), 2u);
  EXPECT_EQ(entity_list.size(), 4u);
  ExpectPose(*CameraPivot, {0, 0, 10, 0, 0, 0});
}

TEST_F(CameraRig, BuildingTwiceLeavesOneRig) {
  BuildRig(1280, 720);
  EXPECT_EQ(camera_list.size(), 2u);
  EXPECT_EQ(entity_list.size(), 4u);
}

TEST_F(CameraRig, InitialisingAgainKeepsThePath) {
  SetCameraPath(11, 9);
  const size_t left = CameraWaypoints.size();
  ASSERT_GT(left, 0u);
  InitCameraPaths();
  EXPECT_EQ(CameraWaypoints.size(), left);
}

}  // namespace
