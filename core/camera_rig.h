// The camera rig: the main camera on its pivot, the look-at target, the overlay camera, the
// screen-fit factors, and the camera paths (waypoints) that the track shapes fly.
#pragma once

#include <memory>

#include "engine/engine.h"

// The rig exists from CreateCameraRig to FreeCameraRig (3D open to 3D closed).
extern std::shared_ptr<TCamera> MainCamera;     // child of CameraPivot; range 0.1 .. 1000
extern std::shared_ptr<TCamera> OverlayCamera;  // at (1000, 1000, 1000); clears depth only
extern std::shared_ptr<TPivot> CameraPivot;     // carries MainCamera; starts at (0, 0, 10)
extern std::shared_ptr<TPivot> CameraTarget;    // at the origin, never moved

// Depth factors for things hung in front of a camera (2 x longer side / shorter side, and so on).
extern float ScreenFit;
extern float ScreenFitX;
extern float ScreenFitY;

// Camera path state, set by SetCameraPath and read by the camera motion and the display sets.
extern TList<TPivot> CameraWaypoints;  // waypoints still ahead, in flying order
extern int CameraShape;
extern int CameraPictureCount;
extern int PathEnds;  // 1: the set ends as soon as its path is done
extern float ArrivalDistance;
extern float LegStartDistance;
extern float LegStartPitch, LegStartYaw, LegStartRoll;
extern float CameraSpeed;
extern float SpeedFactor;
extern float MaxCameraSpeed;
extern float MinCameraSpeed;
extern float CameraPitchTarget, CameraYawTarget, CameraRollTarget;

int InitCameraPaths();
// Builds the rig once the graphics are open; also resets ReservedVram and the screen-fit factors.
int CreateCameraRig();
// Frees the waypoints, then the overlay camera, target, main camera and pivot, in that order.
int FreeCameraRig();
int SetCameraPath(int shape, int n);
int AddWaypoint(float x, float y, float z, float pitch, float yaw, float roll);
int FollowWaypoints(float delta);
