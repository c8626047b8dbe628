// The camera's motion each frame, by shape.
#include "core/camera_motion.h"

#include <algorithm>
#include <cmath>

#include "core/camera_rig.h"
#include "core/core_globals.h"

namespace {

constexpr double kPi = 3.14159265359;
// The rig closes this share of every gap (angle, distance, height) per unit of delta.
constexpr float kEase = 0.05f;
// A touched picture is held in front while the view swings this far aside.
constexpr float kTouchTurn = 30.0f;
// 2 x sqrt(3): the rotating cube is circled this far out per cell of its side.
constexpr float kCubeCornerDistance = 3.46410155f;

float DistanceToTarget() { return EntityDistance(CameraPivot, CameraTarget); }

void Strafe(float v) { MoveEntity(CameraPivot, v, 0.0f, 0.0f); }

// A strafe that grows with the distance, so the pivot circles at a fixed angular rate.
float RadialStrafe(float rate, float delta) {
  return static_cast<float>(rate * (2.0 * DistanceToTarget() / kPi) * delta);
}

void CloseIn(float distance, float height, float delta) {
  const float y = EntityY(CameraPivot);
  const float d = DistanceToTarget();
  MoveEntity(CameraPivot, 0.0f, (height - y) * kEase * delta, (d - distance) * kEase * delta);
}

void CloseInFlat(float distance, float delta) {
  const float d = DistanceToTarget();
  MoveEntity(CameraPivot, 0.0f, 0.0f, (d - distance) * kEase * delta);
}

void Look() { PointEntity(CameraPivot, CameraTarget, 0.0f); }

// The cube's cells per face side for the shape's picture count, as the placement sizes it.
int CubeSide(int n, int faces) {
  return static_cast<int>(std::ceil(std::sqrt(std::ceil(static_cast<double>(n / faces)))));
}

// A fixed view down one corner's diagonal, as far out as the cube is large.
void CornerView(float x, float y, float z, int n) {
  const float s = static_cast<float>(CubeSide(n, 3));
  PositionEntity(CameraPivot, x, y, z);
  Look();
  const float d = DistanceToTarget();
  MoveEntity(CameraPivot, 0.0f, 0.0f, d - s * d);
}

}  // namespace

int UpdateCamera(float delta, int activeCount) {
  float pitchOffset = 0.0f;
  float yawOffset = 0.0f;
  if (activeCount != 0) {
    // Rolled by 90 degrees, the camera turns sideways by pitching.
    if (CameraRollTarget == 90.0f) {
      pitchOffset = kTouchTurn;
    } else {
      yawOffset = kTouchTurn;
    }
  }
  if (MainCamera) {
    TurnEntity(MainCamera, (CameraPitchTarget + pitchOffset - EntityPitch(MainCamera)) * kEase * delta,
               (CameraYawTarget + yawOffset - EntityYaw(MainCamera)) * kEase * delta,
               (CameraRollTarget - EntityRoll(MainCamera)) * kEase * delta);
  }
  if (!CameraPivot || !CameraTarget) return 0;

  const int n = CameraPictureCount;
  const double radius = CircleRadius(n);
  // Targets are worked out in double precision and handed to the engine as floats.
  const auto f = [](double value) { return static_cast<float>(value); };
  switch (CameraShape) {
    case 1:  // Circle
      if (activeCount == 0) Strafe(-0.005f * delta);
      CloseIn(f(radius + 4.0), 1.5f, delta);
      Look();
      TurnEntity(CameraPivot, EntityPitch(CameraPivot), 0.0f, 0.0f);
      break;
    case 2:  // Tube - Vertical
    case 8:  // Wall
      Strafe(RadialStrafe(-0.002, delta));
      CloseIn(f(radius + 2.0), 0.0f, delta);
      Look();
      break;
    case 3:  // Spiral - Vertical
      Strafe(RadialStrafe(-0.002, delta));
      CloseIn(f(radius + 2.0), -2.0f, delta);
      Look();
      break;
    case 4: {  // Randomized Flats: the height follows a quarter of the sideways offset
      Strafe(-0.01f * delta);
      const double x = EntityX(CameraPivot);
      const double spread = 1.5 * radius;
      // Without pictures the spread is 0 and the quotient 0 / 0; the height is still x / 4.
      const double height = spread > 0.0 ? (spread / 4.0) * (x / spread) : x / 4.0;
      CloseIn(f(std::sqrt(std::sqrt(static_cast<double>(n))) + 3.0), f(height), delta);
      Look();
      break;
    }
    case 5:  // Close Circle
      if (activeCount == 0) Strafe(-0.002f * delta);
      CloseIn(f(radius + 1.5), 0.0f, delta);
      Look();
      break;
    case 6:  // Tube - H
    case 7:  // Spiral - H
      Strafe(RadialStrafe(-0.003, delta));
      CloseInFlat(f(radius + 2.0), delta);
      Look();
      break;
    case 13:  // Corner Cube - Front
      CornerView(2.0f, 2.0f, -2.0f, n);
      break;
    case 14: {  // Cube Rotating
      const int s = CubeSide(n, 6);
      Strafe(static_cast<float>(s) * 0.01f * delta);
      CloseIn(static_cast<float>(s) * kCubeCornerDistance, 0.0f, delta);
      Look();
      break;
    }
    case 15:  // Corner Cube - Back
      CornerView(-2.0f, -2.0f, 2.0f, n);
      break;
    case 17: {  // Crossed Walls: at least one column, as the placement builds them
      const int c = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n / 2)))));
      Strafe(RadialStrafe(-0.002, delta));
      CloseIn(2.0f * static_cast<float>(c), 0.0f, delta);
      Look();
      break;
    }
    default: FollowWaypoints(delta); break;
  }
  return 0;
}
