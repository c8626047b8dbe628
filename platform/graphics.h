// The graphics window: one SDL2 window with a fixed-function (compatibility) OpenGL context, opened
// full-screen or windowed, flipped at the refresh rate it was opened with, and closed again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

namespace platform {

// Buffer flags of OpenGraphics; the engine asks for back | depth | accumulation (42).
inline constexpr int kGraphicsBackBuffer = 2;
inline constexpr int kGraphicsAlphaBuffer = 4;
inline constexpr int kGraphicsDepthBuffer = 8;
inline constexpr int kGraphicsStencilBuffer = 16;
inline constexpr int kGraphicsAccumBuffer = 32;

// Bits per channel of the accumulation buffer that OpenGraphics asks for (16 unless set); the next
// open uses them.
void SetGraphicsAccumBits(int bitsPerChannel);

// The largest side OpenGraphics will open: SDL refuses a larger window, and Mesa's largest drawable
// and viewport are this size too.
inline constexpr int kMaxWindowSide = 16384;

// Refresh rate used when the system reports (or the caller gives) 0 Hz.
inline constexpr int kDefaultRefreshHz = 60;

// Opens the graphics: depth 0 is a window of width x height, any other depth is full screen at that
// colour depth, falling back to a window of the same size when full screen cannot have exactly that
// size. A refresh of 0 counts as 60. An accumulation buffer that the display cannot give is dropped
// with a log line, not a failure. Opening while open closes the old window first. After a successful
// open the context is current, GLEW is initialised, the 2D drawing state (see draw2d.h) is in force
// and the input state starts afresh (no pending hits, no close request). False, with a log line, when
// nothing could be opened; absurd sizes are refused.
bool OpenGraphics(int width, int height, int depth, int refreshHz, int flags);
// Closes the window and its context. Every GL name made in it dies with it. Harmless when closed.
void CloseGraphics();
bool GraphicsOpen();

int GraphicsWidth();      // pixels; 0 while closed
int GraphicsHeight();     // pixels; 0 while closed
int GraphicsDepth();      // as opened: 0 for a window
int GraphicsRefreshHz();  // as opened, 0 replaced by 60
bool GraphicsFullScreen();
bool GraphicsHasAccumBuffer();  // whether the context really has an accumulation buffer
// Bumps at every successful open, so that GL names cached by a number of an earlier context are known
// to be stale. 0 before the first open.
uint64_t GraphicsContextGeneration();
SDL_Window* GraphicsWindow();  // null while closed

// Shows the back buffer. sync -1 (the default synchronisation) waits for the vertical blank in full
// screen and keeps to the opened refresh rate by a timed wait in a window; 0 never waits; 1 asks for
// the vertical blank. Pumps the window's events into the input state. Harmless while closed.
void Flip(int sync = -1);

// Window title, kept for windows opened later as well.
void SetAppTitle(const std::string& title);
const std::string& AppTitle();

// Pixels of the back buffer in window coordinates (top-left origin), RGBA rows top row first.
// False when closed or when the rectangle is not wholly inside the window.
bool ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba);

// Where the platform's graphics, input and 2D drawing write their log lines (standard error unless
// set); an empty function restores that.
void SetGraphicsLog(std::function<void(const std::string&)> sink);
void GraphicsLog(const std::string& line);

// Keeps flips of a window to a refresh rate: asked before each flip, it says how long to wait. A flip
// that comes late starts a new rhythm instead of being followed by a burst of short frames.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FramePacer(int refreshHz);
  Clock::duration WaitBeforeFlip(Clock::time_point now);
  Clock::duration Period() const { return period_; }

 private:
  Clock::duration period_;
  Clock::time_point lastFlip_{};
  bool started_ = false;
};

}  // namespace platform
