// The show's frame: opening and closing 3D with everything that needs a graphics context, the
// per-frame update that the front ends call before rendering, and the dispatch of a touch.
#pragma once

#include <string>

// Opens the 3D graphics (mode 1 full screen, 2 a window) and builds the camera rig, the spark template
// (the empty text selects the embedded image), the menu and button anchors. Returns 0.
int StartGraphics(int width, int height, int depth, int mode, int hertz, const std::string& sparkFile);
// Frees pools, sets, sparks, buttons, menus and the camera rig, clears the world and closes the
// graphics, each step logged; a later StartGraphics starts from nothing. Returns 0.
int StopGraphics();
// One frame of the show, nothing drawn: mayMoveOn lets an expired set hand over to its follow-up in
// this frame; updateTimer measures the frame first. Returns 0.
int UpdateFrame(int mayMoveOn, int updateTimer);
// A hit that missed the on-screen buttons: 1 when a touch menu took it, 2 when it hit a picture of the
// current set, else 0.
int HandleMouseHit(int x, int y);
