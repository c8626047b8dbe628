// X errors about the graphics window, and the loss of the display. A window destroyed behind the
// program's back (a window manager gone wrong, xdotool windowclose) turns every later draw into an X
// error, and Xlib's default answer to an error is to end the process at once, cutting its log short;
// a display that goes away (the X server ended or its connection broken) ends it the same way.
#pragma once

struct SDL_Window;

namespace platform {

// The exit code of a process whose display connection was lost.
inline constexpr int kLostDisplayExitCode = 1;
// The last log line of such a process.
inline constexpr const char* kLostDisplayLine = "The connection to the display was lost: the show ends";

// From now on an X error on the window's display is answered here instead: it is logged (the first
// few, through GraphicsLog), and one about the window itself counts as a request to close, as the
// window manager's close button does. A lost connection, to any display of the process, cannot be
// survived: it writes kLostDisplayLine through GraphicsLog and exits with kLostDisplayExitCode.
// Nothing happens under other video drivers.
void CatchWindowErrors(SDL_Window* window);
// Takes in the errors that requests already sent may still bring (the window's own destruction among
// them), while the handler above still answers them, then gives errors and a lost connection back to
// whatever answered them before the window opened. Call after destroying the window and before
// closing the video.
void SettleWindowErrors();

}  // namespace platform
