// The camera paths: the waypoint list of each track shape, and the flight from waypoint to waypoint.
#include "core/camera_rig.h"

#include <cmath>

namespace {

// Track shapes, by their index in the shape table.
constexpr int kTubeH = 6;
// Shapes 6 and 7 lay no waypoints: SetCameraPath only rolls the main camera 90 degrees for them,
// and UpdateCamera then turns a touched picture's view aside by pitching.
constexpr int kSpiralH = 7;
constexpr int kSpiralTrack = 9;
constexpr int kTowerTrack = 10;
constexpr int kWallTrack = 11;
constexpr int kWaterfallTrack = 12;
constexpr int kCubeAllCornersTrack = 16;

// Each waypoint pivot goes through FreeEntity before the list is emptied, so a new path never
// leaves the old pivots behind.
void ClearWaypoints() {
  for (const auto& waypoint : CameraWaypoints) FreeEntity(waypoint);
  CameraWaypoints.clear();
}

// Runs after SetCameraPath has set its defaults, so the arrival distance and top speed set here
// override them. For n = 9: a = 1.5 and below = -1.5, so the path starts at y = -2.5, z = -5.9 and
// ends up at y = 2.5.
void AddSpiralTrack(int n) {
  const double a = 1.5 * n / 9.0;
  const double below = (-(n / 9.0)) * 3.0 / 2.0;  // -a, as the spiral's foot is computed
  AddWaypoint(0.0f, static_cast<float>(below - 1.0), static_cast<float>(-5.0 - 0.1 * n), 0, 0, 0);
  AddWaypoint(0.0f, static_cast<float>(below - 1.0), -5.0f, -15.0f, 0, 0);
  AddWaypoint(0.0f, static_cast<float>(below - 3.0), 0.0f, -90.0f, 0, 0);
  AddWaypoint(0.0f, static_cast<float>(a + 1.0), 0.0f, -90.0f, static_cast<float>(-10.0 * n / 9.0), 0);
  AddWaypoint(0.0f, static_cast<float>(a + 1.0), 0.0f, 0, 0, 0);
  PathEnds = 1;
  ArrivalDistance = 0.3f;
  MaxCameraSpeed = 0.02f;
}

// For n = 8 the base is -(2) * 1.05 + 1 = -1.1. The track keeps the default top speed of 1.0.
void AddTowerTrack(int n) {
  // The lowest ring's height, as the tower is placed.
  const double base = -(n / 4.0) * 2.1 / 2.0 + 1.0;
  AddWaypoint(0.0f, static_cast<float>(base), -5.0f, 0, 0, 0);
  // One waypoint per picture, 3.5 out from the axis on that picture's side, facing it.
  for (int t = 0; t <= n - 1; ++t) {
    // (t - k) / 4 equals t / 4, so each group of four waypoints rises by 2.1. For example, t = 5
    // gives k = 1 and y = -1.1 + 2.1 = 1.0 at (-3.5, y, 0).
    const int k = t % 4;
    const float y = static_cast<float>(base + 2.1 * ((t - k) / 4));
    // The yaw keeps adding -90 per picture instead of wrapping: t = 5 gives -450.
    const float yaw = -90.0f * static_cast<float>(t);
    switch (k) {
      case 0: AddWaypoint(0.0f, y, -3.5f, 0, yaw, 0); break;
      case 1: AddWaypoint(-3.5f, y, 0.0f, 0, yaw, 0); break;
      case 2: AddWaypoint(0.0f, y, 3.5f, 0, yaw, 0); break;
      default: AddWaypoint(3.5f, y, 0.0f, 0, yaw, 0); break;
    }
  }
  // For n = 8 the top is -2.1 + 5 + 16.8 = 19.7.
  const double top = -(n / 4.0) * 2.1 / 2.0 + 5.0 + 2.1 * n;
  AddWaypoint(0.0f, static_cast<float>(top), -3.0f, 0, -90.0f * static_cast<float>(n), 0);
  AddWaypoint(0.0f, static_cast<float>(top), -3.0f, 0, 0, 0);
  AddWaypoint(0.0f, static_cast<float>(top + 1.0), -3.0f, 0, 0, 0);
  PathEnds = 1;
  ArrivalDistance = 0.3f;
}

// c is the whole part of sqrt(n); n = 10 gives c = 3. The path starts at (2, 3, -12), visits the
// four tilted corner poses and ends at (2, 3, -6). PathEnds stays at the 0 that SetCameraPath set.
void AddWallTrack(int n) {
  const float c = static_cast<float>(static_cast<int>(std::sqrt(static_cast<double>(n))));
  AddWaypoint(c - 1.0f, c, -4.0f * c, 0, 0, 0);
  AddWaypoint(c - 1.0f, c, -7.0f, 0, 0, 0);
  AddWaypoint(0.0f, 0.0f, -4.0f, -15.0f, -25.0f, 10.0f);
  AddWaypoint(2.0f * c - 1.0f, 2.0f * c + 1.0f, -4.0f, 15.0f, 25.0f, -10.0f);
  AddWaypoint(0.0f, 2.0f * c + 1.0f, -4.0f, 15.0f, -25.0f, 10.0f);
  AddWaypoint(2.0f * c - 1.0f, 0.0f, -4.0f, -15.0f, 25.0f, -10.0f);
  AddWaypoint(c - 1.0f, c, -2.0f * c, 0, 0, 0);
  // The end pose is listed twice, so the second leg begins within ArrivalDistance of its waypoint.
  AddWaypoint(c - 1.0f, c, -2.0f * c, 0, 0, 0);
}

void AddWaterfallTrack(int n) {
  // The row count uses integer division: n = 12 gives rows = 2, low = -3.36 and deep = -6.8.
  const int rows = n / 5;
  const float low = static_cast<float>(-1.68 * rows);
  const float deep = static_cast<float>(-0.9 * rows - 5.0);
  AddWaypoint(2.5f, -1.5f, -10.0f, 0, -135.0f, 0);
  AddWaypoint(2.5f, -1.5f, -5.0f, 5.0f, -10.0f, 0);
  AddWaypoint(5.5f, static_cast<float>(-1.68 * rows - 0.5), deep, 0, 10.0f, 0);
  AddWaypoint(-10.0f, low, deep, 0, 90.0f, 0);
  AddWaypoint(-10.0f, low, deep, 0, 90.0f, 0);
  PathEnds = 1;
  MaxCameraSpeed = 0.01f;
}

// The cube's corners are visited by posing CameraPivot itself and reading each pose back.
void AddCubeAllCornersTrack(int n) {
  // Dereferenced unchecked: SetCameraPath calls this only when CameraPivot and CameraTarget are
  // both set.
  TPivot& pivot = *CameraPivot;
  const TEntity* target = CameraTarget.get();
  // n / 3 is integer division, so the inner ceil changes nothing. n = 27 or 28 both give q = 3,
  // the same side that CornerView in camera_motion.cpp uses.
  const float q = static_cast<float>(std::ceil(std::sqrt(std::ceil(static_cast<double>(n / 3)))));
  const auto distance = [&] { return pivot.EntityDistance(target); };
  const auto takePose = [&] {
    AddWaypoint(pivot.EntityX(0), pivot.EntityY(0), pivot.EntityZ(0), pivot.EntityPitch(0),
                pivot.EntityYaw(0), pivot.EntityRoll(0));
  };
  // Moves along the pivot's current facing by d - q*d - 0.05. With d = 2 and q = 3 that is -4.05.
  const auto moveOutside = [&] {
    const float d = distance();
    pivot.MoveEntity(0.0f, 0.0f, d - q * d - 0.05f);
  };

  pivot.PositionEntity(1.0f, 1.0f, 1.0f, 0);
  pivot.PointEntity(target, 0.0f);
  float d = distance();
  // The opening pose sits four times as far out as the corner poses. SetCameraPath later turns
  // this first waypoint into the pivot's starting pose.
  pivot.MoveEntity(0.0f, 0.0f, 4.0f * (d - q * d));
  takePose();

  pivot.PositionEntity(1.0f, 1.0f, 1.0f, 0);
  pivot.PointEntity(target, 0.0f);
  moveOutside();
  takePose();
  // Twice the pitch seen from the top corner (1, 1, 1). Turning by -p or +p flips the view between
  // top and bottom corners.
  const float p = 2.0f * pivot.EntityPitch(0);

  struct CornerTurn {
    float x, y, z, pitch, yaw;
  };
  const CornerTurn corners[] = {
      {1, -1, 1, -p, 0},  {-1, -1, 1, 0, 90},  {-1, 1, 1, p, 0},  {-1, 1, -1, 0, 90},
      {-1, -1, -1, -p, 0}, {1, -1, -1, 0, 90}, {1, 1, -1, p, 0},
  };
  // PositionEntity moves the pivot without resetting its rotation, so each relative turn builds on
  // the previous corner's pose. Reordering the table changes every later facing.
  for (const CornerTurn& corner : corners) {
    pivot.PositionEntity(corner.x, corner.y, corner.z, 0);
    pivot.TurnEntity(corner.pitch, corner.yaw, 0.0f, 0);
    moveOutside();
    takePose();
  }

  pivot.PositionEntity(1.0f, 1.0f, 1.0f, 0);
  pivot.TurnEntity(0.0f, 90.0f, 0.0f, 0);
  moveOutside();
  pivot.TurnEntity(0.0f, 90.0f, 0.0f, 0);
  for (int i = 0; i < 2; ++i) {
    // The closing pose keeps only the yaw and is listed twice.
    AddWaypoint(pivot.EntityX(0), pivot.EntityY(0), pivot.EntityZ(0), 0.0f, pivot.EntityYaw(0), 0.0f);
  }
  PathEnds = 1;
}

}  // namespace

int SetCameraPath(int shape, int n) {
  // A negative count is clamped to 0.
  if (n < 0) n = 0;
  PathEnds = 0;
  CameraShape = shape;
  CameraPictureCount = n;
  ClearWaypoints();

  // These defaults are set before the shape's builder runs, so the builder may override any of
  // them.
  ArrivalDistance = 0.08f;
  SpeedFactor = 0.01f;
  MaxCameraSpeed = 1.0f;
  MinCameraSpeed = 0.0f;
  CameraPitchTarget = CameraYawTarget = CameraRollTarget = 0.0f;

  switch (shape) {
    case kTubeH:
    case kSpiralH: CameraRollTarget = 90.0f; break;
    case kSpiralTrack: AddSpiralTrack(n); break;
    case kTowerTrack: AddTowerTrack(n); break;
    case kWallTrack: AddWallTrack(n); break;
    case kWaterfallTrack: AddWaterfallTrack(n); break;
    case kCubeAllCornersTrack:
      if (CameraPivot && CameraTarget) AddCubeAllCornersTrack(n);
      break;
    default: break;
  }

  // The first waypoint becomes the starting pose: the pivot jumps there and that waypoint is
  // freed. LegStartDistance = 0 makes the next FollowWaypoints record a fresh leg start.
  if (!CameraWaypoints.empty() && CameraPivot) {
    const std::shared_ptr<TPivot> first = CameraWaypoints.front();
    PositionEntity(CameraPivot, first->EntityX(0), first->EntityY(0), first->EntityZ(0), 1);
    RotateEntity(CameraPivot, first->EntityPitch(0), first->EntityYaw(0), first->EntityRoll(0));
    LegStartDistance = 0.0f;
    FreeEntity(first);
    CameraWaypoints.pop_front();
  }
  return 0;
}

// Waypoints are flown in the order they are added.
int AddWaypoint(float x, float y, float z, float pitch, float yaw, float roll) {
  const std::shared_ptr<TPivot> waypoint = CreatePivot();
  PositionEntity(waypoint, x, y, z);
  RotateEntity(waypoint, pitch, yaw, roll);
  CameraWaypoints.push_back(waypoint);
  return 0;
}

int FollowWaypoints(float delta) {
  if (CameraWaypoints.empty() || !CameraPivot) return 0;
  const std::shared_ptr<TPivot> waypoint = CameraWaypoints.front();

  const float d = EntityDistance(CameraPivot, waypoint);
  // A LegStartDistance of 0 marks a new leg, so the start pose is captured once per leg.
  if (LegStartDistance == 0.0f) {
    LegStartDistance = d;
    LegStartPitch = EntityPitch(CameraPivot);
    LegStartYaw = EntityYaw(CameraPivot);
    LegStartRoll = EntityRoll(CameraPivot);
  }

  // Far below its aim the speed creeps up by 0.0001 a frame; near or above it, it follows at once.
  float v = d * SpeedFactor;
  // Example: CameraSpeed 0.005, d = 2 and SpeedFactor 0.01 give v = 0.02. Since 0.02 > 0.005 +
  // 0.002, v becomes 0.0051.
  if (v > CameraSpeed + v * 0.1f) v = CameraSpeed + 0.0001f;
  if (v > MaxCameraSpeed) {
    v = MaxCameraSpeed;
  } else if (v < MinCameraSpeed) {
    v = MinCameraSpeed;
  }
  CameraSpeed = v;

  // Pointing only aims the move; the pose shown is the blend below.
  PointEntity(CameraPivot, waypoint, 0.0f);
  MoveEntity(CameraPivot, 0.0f, 0.0f, v * delta);

  // A leg that begins on its waypoint has no length to measure progress by: it is done at once.
  const float frac = LegStartDistance > 0.0f ? 1.0f - d / LegStartDistance : 1.0f;
  // frac runs from 0 at the leg start toward 1 at the waypoint. Example: a start distance of 4
  // with d = 1 gives a blend of 0.75. d is measured before this frame's move.
  RotateEntity(CameraPivot, LegStartPitch + frac * (waypoint->EntityPitch(0) - LegStartPitch),
               LegStartYaw + frac * (waypoint->EntityYaw(0) - LegStartYaw),
               LegStartRoll + frac * (waypoint->EntityRoll(0) - LegStartRoll));

  // The distance is checked again after the move. On arrival the leg resets, and once the list is
  // empty the pivot stays where it stopped.
  if (EntityDistance(CameraPivot, waypoint) < ArrivalDistance) {
    FreeEntity(waypoint);
    CameraWaypoints.pop_front();
    LegStartDistance = 0.0f;
  }
  return 0;
}
