// Tests of the camera paths: every track shape's waypoints, the jump to the first, and the flight.
#include "core/camera_rig.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/camera_rig_fixture.h"

namespace {

class CameraPaths : public CameraRigWorld {
 protected:
  static void ExpectWaypoints(const std::vector<Pose>& expected) {
    ASSERT_EQ(CameraWaypoints.size(), expected.size());
    size_t i = 0;
    for (const auto& waypoint : CameraWaypoints) {
      SCOPED_TRACE("waypoint " + std::to_string(i));
      EXPECT_EQ(GetParent(waypoint), nullptr);
      ExpectPose(*waypoint, expected[i++]);
    }
  }

  // Puts the pivot at a pose and starts a fresh leg toward one waypoint.
  static void StartLeg(const Pose& from, const Pose& to) {
    SetCameraPath(0, 0);
    PositionEntity(CameraPivot, from.x, from.y, from.z);
    RotateEntity(CameraPivot, from.pitch, from.yaw, from.roll);
    AddWaypoint(to.x, to.y, to.z, to.pitch, to.yaw, to.roll);
    LegStartDistance = 0.0f;
  }
};

struct TrackCase {
  const char* name;
  int shape, n;
  Pose jump;                 // the pivot's pose after SetCameraPath
  std::vector<Pose> ahead;   // the waypoints left after the jump
  int pathEnds;
  float arrival, maxSpeed;
};

TEST_F(CameraPaths, TrackShapesJumpToTheFirstWaypointAndKeepTheRest) {
  const TrackCase cases[] = {
      // a = 1.5 x 27 / 9 = 4.5
      {"Spiral - Track, 27", 9, 27, {0, -5.5f, -7.7f, 0, 0, 0},
       {{0, -5.5f, -5, -15, 0, 0}, {0, -7.5f, 0, -90, 0, 0}, {0, 5.5f, 0, -90, -30, 0}, {0, 5.5f, 0, 0, 0, 0}},
       1, 0.3f, 0.02f},
      // n / 9 is a real division: a = 4 for 24 pictures.
      {"Spiral - Track, 24", 9, 24, {0, -5, -7.4f, 0, 0, 0},
       {{0, -5, -5, -15, 0, 0}, {0, -7, 0, -90, 0, 0}, {0, 5, 0, -90, -26.6667f, 0}, {0, 5, 0, 0, 0, 0}},
       1, 0.3f, 0.02f},
      // B = -1 x 2.1 / 2 + 1 = -0.05; the top is -0.05 + 4 + 2.1 x 4 = 12.35.
      {"Tower - Track, 4", 10, 4, {0, -0.05f, -5, 0, 0, 0},
       {{0, -0.05f, -3.5f, 0, 0, 0}, {-3.5f, -0.05f, 0, 0, -90, 0}, {0, -0.05f, 3.5f, 0, -180, 0},
        {3.5f, -0.05f, 0, 0, -270, 0}, {0, 12.35f, -3, 0, -360, 0}, {0, 12.35f, -3, 0, 0, 0},
        {0, 13.35f, -3, 0, 0, 0}},
       1, 0.3f, 1.0f},
      // B = -1.5 x 2.1 / 2 + 1 = -0.575; pictures 4 and 5 face the second ring, 2.1 higher; the top
      // is -0.575 + 4 + 2.1 x 6 = 16.025.
      {"Tower - Track, 6", 10, 6, {0, -0.575f, -5, 0, 0, 0},
       {{0, -0.575f, -3.5f, 0, 0, 0}, {-3.5f, -0.575f, 0, 0, -90, 0}, {0, -0.575f, 3.5f, 0, -180, 0},
        {3.5f, -0.575f, 0, 0, -270, 0}, {0, 1.525f, -3.5f, 0, -360, 0}, {-3.5f, 1.525f, 0, 0, -450, 0},
        {0, 16.025f, -3, 0, -540, 0}, {0, 16.025f, -3, 0, 0, 0}, {0, 17.025f, -3, 0, 0, 0}},
       1, 0.3f, 1.0f},
      // c = 3 columns.
      {"Wall - Track, 10", 11, 10, {2, 3, -12, 0, 0, 0},
       {{2, 3, -7, 0, 0, 0}, {0, 0, -4, -15, -25, 10}, {5, 7, -4, 15, 25, -10}, {0, 7, -4, 15, -25, 10},
        {5, 0, -4, -15, 25, -10}, {2, 3, -6, 0, 0, 0}, {2, 3, -6, 0, 0, 0}},
       0, 0.08f, 1.0f},
      // R = 17 div 5 = 3 full rows.
      {"Waterfall - Track, 17", 12, 17, {2.5f, -1.5f, -10, 0, -135, 0},
       {{2.5f, -1.5f, -5, 5, -10, 0}, {5.5f, -5.54f, -7.7f, 0, 10, 0}, {-10, -5.04f, -7.7f, 0, 90, 0},
        {-10, -5.04f, -7.7f, 0, 90, 0}},
       1, 0.08f, 0.01f},
  };
  for (const TrackCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetCameraPath(c.shape, c.n);
    EXPECT_EQ(CameraShape, c.shape);
    EXPECT_EQ(CameraPictureCount, c.n);
    ExpectPose(*CameraPivot, c.jump);
    ExpectWaypoints(c.ahead);
    EXPECT_EQ(PathEnds, c.pathEnds);
    EXPECT_FLOAT_EQ(ArrivalDistance, c.arrival);
    EXPECT_FLOAT_EQ(MaxCameraSpeed, c.maxSpeed);
    EXPECT_FLOAT_EQ(SpeedFactor, 0.01f);
    EXPECT_FLOAT_EQ(MinCameraSpeed, 0.0f);
    EXPECT_FLOAT_EQ(LegStartDistance, 0.0f);
    EXPECT_FLOAT_EQ(CameraRollTarget, 0.0f);
  }
}

TEST_F(CameraPaths, CubeAllCornersVisitsEveryCornerLookingAtTheCentre) {
  // 18 pictures: q = ceil(sqrt(6)) = 3, so the corners are 3 x sqrt(3) + 0.05 from the centre.
  SetCameraPath(16, 18);
  EXPECT_EQ(PathEnds, 1);
  const float root3 = std::sqrt(3.0f);
  // The jump: far out on the (1, 1, 1) diagonal, 1 + 4 x 2 corner distances from the centre.
  EXPECT_NEAR(TargetDistance(), 9.0f * root3, 1e-3f);
  for (float coordinate : {EntityX(CameraPivot), EntityY(CameraPivot), EntityZ(CameraPivot)}) {
    EXPECT_NEAR(coordinate, 9.0f, 1e-3f);
  }

  struct Corner {
    float x, y, z;
  };
  const Corner corners[] = {{1, 1, 1},   {1, -1, 1},   {-1, -1, 1}, {-1, 1, 1},  {-1, 1, -1},
                            {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},  {1, 1, 1},   {1, 1, 1}};
  ASSERT_EQ(CameraWaypoints.size(), std::size(corners));
  const float out = (3.0f * root3 + 0.05f) / root3;
  auto waypoint = CameraWaypoints.begin();
  for (size_t i = 0; i < std::size(corners); ++i, ++waypoint) {
    SCOPED_TRACE("waypoint " + std::to_string(i));
    const TPivot& w = **waypoint;
    EXPECT_NEAR(w.EntityX(0), corners[i].x * out, 1e-3f);
    EXPECT_NEAR(w.EntityY(0), corners[i].y * out, 1e-3f);
    EXPECT_NEAR(w.EntityZ(0), corners[i].z * out, 1e-3f);
    if (i < 8) {
      // Facing the centre: the waypoint's forward axis runs back along its position.
      TFormVector(0, 0, 1, &w, nullptr);
      EXPECT_NEAR(TFormedX(), -corners[i].x / root3, 1e-3f);
      EXPECT_NEAR(TFormedY(), -corners[i].y / root3, 1e-3f);
      EXPECT_NEAR(TFormedZ(), -corners[i].z / root3, 1e-3f);
    } else {
      EXPECT_FLOAT_EQ(w.EntityPitch(0), 0.0f);  // back at the first corner, level
      EXPECT_FLOAT_EQ(w.EntityRoll(0), 0.0f);
    }
  }
  EXPECT_FLOAT_EQ(CameraWaypoints.back()->EntityYaw(0), (*std::next(CameraWaypoints.rbegin()))->EntityYaw(0));
}

TEST_F(CameraPaths, ShapesWithoutATrackLeaveThePivotAndOnlyTheHShapesRoll) {
  struct Case {
    int shape;
    float roll;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 0}, {6, 90}, {7, 90},
                        {8, 0}, {13, 0}, {14, 0}, {15, 0}, {17, 0}, {100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("shape " + std::to_string(c.shape));
    SetCameraPath(11, 9);  // a path of another shape is thrown away
    PositionEntity(CameraPivot, 1, 2, 3);
    RotateEntity(CameraPivot, 4, 5, 6);
    CameraRollTarget = 45.0f;
    ArrivalDistance = 3.0f;
    MaxCameraSpeed = 7.0f;
    SetCameraPath(c.shape, 20);
    EXPECT_TRUE(CameraWaypoints.empty());
    ExpectPose(*CameraPivot, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(PathEnds, 0);
    EXPECT_FLOAT_EQ(CameraRollTarget, c.roll);
    EXPECT_FLOAT_EQ(CameraPitchTarget, 0.0f);
    EXPECT_FLOAT_EQ(CameraYawTarget, 0.0f);
    EXPECT_FLOAT_EQ(ArrivalDistance, 0.08f);
    EXPECT_FLOAT_EQ(MaxCameraSpeed, 1.0f);
  }
}

TEST_F(CameraPaths, ANewPathFreesTheOldWaypointsButKeepsTheSpeed) {
  SetCameraPath(10, 40);
  const std::shared_ptr<TPivot> old = CameraWaypoints.back();
  CameraSpeed = 0.37f;
  SetCameraPath(9, 30);
  EXPECT_FALSE(InList(entity_list, old.get()));
  EXPECT_EQ(CameraWaypoints.size(), 4u);
  // The rig's four entities and the four waypoints; the jumped-to waypoint is gone.
  EXPECT_EQ(entity_list.size(), 8u);
  EXPECT_FLOAT_EQ(CameraSpeed, 0.37f);
}

TEST_F(CameraPaths, SpeedCreepsUpFromFarBelowItsAimAndFollowsItOtherwise) {
  struct Case {
    const char* name;
    float speedBefore, maxSpeed, expected;
  };
  // The waypoint is 10 away: the aim is 10 x 0.01 = 0.1.
  const Case cases[] = {
      {"far below the aim: creep", 0.0f, 1.0f, 0.0001f},
      {"just below the aim: take it", 0.095f, 1.0f, 0.1f},
      {"above the aim: drop to it", 0.5f, 1.0f, 0.1f},
      {"capped", 0.5f, 0.02f, 0.02f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartLeg({0, 0, 0, 0, 0, 0}, {0, 0, 10, 0, 0, 0});
    CameraSpeed = c.speedBefore;
    MaxCameraSpeed = c.maxSpeed;
    const float delta = 2.0f;
    FollowWaypoints(delta);
    EXPECT_NEAR(CameraSpeed, c.expected, 1e-6f);
    EXPECT_NEAR(EntityZ(CameraPivot), c.expected * delta, 1e-5f);
    EXPECT_FLOAT_EQ(LegStartDistance, 10.0f);
  }
}

TEST_F(CameraPaths, ThePoseBlendsFromTheLegStartByTheShareFlown) {
  StartLeg({0, 0, 0, 10, 20, 30}, {0, 0, 10, 30, 120, -10});
  FollowWaypoints(1.0f);
  // The blend uses the distance before the move: nothing flown yet.
  EXPECT_NEAR(EntityPitch(CameraPivot), 10.0f, 1e-4f);
  EXPECT_NEAR(EntityYaw(CameraPivot), 20.0f, 1e-4f);
  EXPECT_NEAR(EntityRoll(CameraPivot), 30.0f, 1e-4f);

  PositionEntity(CameraPivot, 0, 0, 7.5f);  // a quarter of the leg to go
  FollowWaypoints(1.0f);
  EXPECT_NEAR(EntityPitch(CameraPivot), 25.0f, 1e-3f);
  EXPECT_NEAR(EntityYaw(CameraPivot), 95.0f, 1e-3f);
  EXPECT_NEAR(EntityRoll(CameraPivot), 0.0f, 1e-3f);
}

TEST_F(CameraPaths, AWaypointWithinTheArrivalDistanceIsDoneAfterOneFrame) {
  StartLeg({0, 0, 0, 0, 0, 0}, {0, 0.05f, 0, 0, 40, 0});
  AddWaypoint(0, 0, 5, 0, 0, 0);
  FollowWaypoints(1.0f);
  EXPECT_EQ(CameraWaypoints.size(), 1u);
  EXPECT_FLOAT_EQ(LegStartDistance, 0.0f);
  // The next frame begins the next leg from where the pivot is.
  FollowWaypoints(1.0f);
  EXPECT_NEAR(LegStartDistance, 5.0f, 0.06f);
}

TEST_F(CameraPaths, WithoutWaypointsThePivotStays) {
  PositionEntity(CameraPivot, 1, 2, 3);
  RotateEntity(CameraPivot, 4, 5, 6);
  FollowWaypoints(5.0f);
  ExpectPose(*CameraPivot, {1, 2, 3, 4, 5, 6});
}

// Regression: a leg that begins on its waypoint measured its progress as 0 / 0, and the NaN stayed in
// the pivot for good.
TEST_F(CameraPaths, ALegOfNoLengthTakesTheWaypointsPoseWithoutNaN) {
  StartLeg({1, 2, 3, 0, 0, 0}, {1, 2, 3, 10, 20, 30});
  FollowWaypoints(1.0f);
  EXPECT_TRUE(CameraWaypoints.empty());
  ExpectPose(*CameraPivot, {1, 2, 3, 10, 20, 30});
}

// Flies Wall - Track to its end with the set's rule: the path is done when one waypoint is left.
TEST_F(CameraPaths, WallTrackIsFlownInOrderAndItsLastWaypointFollowsAtOnce) {
  SetCameraPath(11, 4);
  std::vector<Pose> ahead;
  for (const auto& w : CameraWaypoints) {
    ahead.push_back({w->EntityX(0), w->EntityY(0), w->EntityZ(0), w->EntityPitch(0), w->EntityYaw(0),
                     w->EntityRoll(0)});
  }
  ASSERT_EQ(ahead.size(), 7u);

  size_t reached = 0;
  int frames = 0;
  while (CameraWaypoints.size() > 1 && frames < 100000) {
    const size_t before = CameraWaypoints.size();
    FollowWaypoints(1.0f);
    ++frames;
    ASSERT_TRUE(std::isfinite(EntityX(CameraPivot)) && std::isfinite(EntityYaw(CameraPivot)));
    if (CameraWaypoints.size() < before) {
      SCOPED_TRACE("waypoint " + std::to_string(reached));
      const Pose& w = ahead[reached++];
      EXPECT_LT(std::hypot(EntityX(CameraPivot) - w.x, EntityY(CameraPivot) - w.y, EntityZ(CameraPivot) - w.z),
                0.08f);
      // Arrived with the waypoint's angles all but reached: the blend lags by the last frame's share.
      EXPECT_NEAR(EntityYaw(CameraPivot), w.yaw, 2.0f);
      EXPECT_NEAR(EntityRoll(CameraPivot), w.roll, 2.0f);
    }
  }
  EXPECT_EQ(reached, 6u);
  EXPECT_EQ(CameraWaypoints.size(), 1u);
  // The last waypoint is the same as the one just reached: done in one more frame.
  FollowWaypoints(1.0f);
  EXPECT_TRUE(CameraWaypoints.empty());
}

}  // namespace
