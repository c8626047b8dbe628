// The camera rig's globals and its life: built when the graphics open, freed when they close.
#include "core/camera_rig.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/core_globals.h"
#include "core/log.h"

std::shared_ptr<TCamera> MainCamera;
std::shared_ptr<TCamera> OverlayCamera;
std::shared_ptr<TPivot> CameraPivot;
std::shared_ptr<TPivot> CameraTarget;

float ScreenFit = 0.0f;
float ScreenFitX = 0.0f;
float ScreenFitY = 0.0f;

TList<TPivot> CameraWaypoints;
int CameraShape = 0;
int CameraPictureCount = 0;
int PathEnds = 0;
float ArrivalDistance = 0.08f;
float LegStartDistance = 0.0f;
float LegStartPitch = 0.0f, LegStartYaw = 0.0f, LegStartRoll = 0.0f;
float CameraSpeed = 0.0f;
float SpeedFactor = 0.01f;
float MaxCameraSpeed = 1.0f;
float MinCameraSpeed = 0.0f;
float CameraPitchTarget = 0.0f, CameraYawTarget = 0.0f, CameraRollTarget = 0.0f;

namespace {

bool camera_paths_ready = false;
// The rig's globals keep their freed objects after FreeCameraRig, so they cannot tell whether a rig stands.
bool rig_built = false;

// Depths at which things hang in front of the cameras, in units of ScreenFit: the background card
// on the main camera, the menus (the deepest of the overlay's things) on the overlay camera.
constexpr float kBackgroundDepth = 250.0f;
constexpr float kMenuDepth = 5.0f;
// These far planes hold the backgrounds and menus of screens up to nearly twice as wide as high;
// wider screens push them deeper, and the far plane then follows their depth with 10 % room behind
// (a card turned edge-on reaches a unit past its anchor).
constexpr float kMainFar = 1000.0f;
constexpr float kOverlayFar = 20.0f;
constexpr float kFarHeadroom = 1.1f;

}  // namespace

int InitCameraPaths() {
  if (camera_paths_ready) return 0;
  camera_paths_ready = true;
  InitEngineModule();
  CameraWaypoints.clear();
  return 0;
}

int CreateCameraRig() {
  // A second build without a free in between would leave the old cameras rendering.
  if (rig_built) FreeCameraRig();
  rig_built = true;

  const float w = static_cast<float>(TGlobal::screen_width);
  const float h = static_cast<float>(TGlobal::screen_height);
  if (w > 0.0f && h > 0.0f) {
    ScreenFit = w > h ? 2.0f * w / h : 2.0f * h / w;
    ScreenFitX = 2.0f * w / h;
    ScreenFitY = 2.0f * h / w;
  } else {
    WriteLogLine("Camera rig: graphics size " + std::to_string(TGlobal::screen_width) + "x" +
                 std::to_string(TGlobal::screen_height) + " has no area, screen fit taken as square");
    ScreenFit = ScreenFitX = ScreenFitY = 2.0f;
  }

  CameraPivot = CreatePivot();
  MainCamera = CreateCamera(CameraPivot);
  CameraRange(MainCamera, 0.1f, std::max(kMainFar, kBackgroundDepth * ScreenFit * kFarHeadroom));
  PositionEntity(CameraPivot, 0.0f, 0.0f, 10.0f);

  CameraTarget = CreatePivot();

  OverlayCamera = CreateCamera();
  PositionEntity(OverlayCamera, 1000.0f, 1000.0f, 1000.0f);
  CameraRange(OverlayCamera, 0.1f, std::max(kOverlayFar, kMenuDepth * ScreenFit * kFarHeadroom));
  CameraClsMode(OverlayCamera, 0, 1);

  // In 64 bits: a 32-bit product of a large screen's sides times 8 overflows.
  ReservedVram = static_cast<int64_t>(TGlobal::screen_height) * TGlobal::screen_width * 8;
  return 0;
}

int FreeCameraRig() {
  for (const auto& waypoint : CameraWaypoints) FreeEntity(waypoint);
  CameraWaypoints.clear();
  FreeEntity(OverlayCamera);
  FreeEntity(CameraTarget);
  FreeEntity(MainCamera);
  FreeEntity(CameraPivot);
  rig_built = false;
  return 0;
}
