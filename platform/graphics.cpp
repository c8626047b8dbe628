// The graphics window: opening with fall-backs, GLEW start-up, paced flips, pixel read-back.
#include "platform/graphics.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include <GL/glew.h>
#include <SDL.h>

#include "platform/draw2d.h"
#include "platform/input.h"
#include "platform/window_errors.h"

namespace platform {
namespace {

// The one window and context of the process, reached only through State(); width and height hold
// the drawable size actually obtained, and generation grows by one with each successful open and
// is never reset, so holders of GL objects can tell that the context was replaced.
struct GraphicsState {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoStarted = false;
  int width = 0;
  int height = 0;
  int depth = 0;
  int refreshHz = 0;
  bool fullScreen = false;
  bool doubleBuffered = false;
  bool hasAccum = false;
  // -2 is never a real interval, so the first SetSwapInterval after it always reaches SDL.
  int swapInterval = -2;  // as last set; -2 = not yet
  uint64_t generation = 0;
  FramePacer pacer{kDefaultRefreshHz};
};

GraphicsState& State() {
  static GraphicsState state;
  return state;
}

// Bits per accumulation channel, 16 until SetGraphicsAccumBits changes it; it only matters for
// attempts that ask for an accumulation buffer.
int& AccumBits() {
  static int bits = 16;
  return bits;
}

// Read when each window is created, so a title set before OpenGraphics is applied at creation
// time.
std::string& TitleText() {
  static std::string title = "Quillvane";
  return title;
}

// While empty, GraphicsLog writes to stderr instead.
std::function<void(const std::string&)>& LogSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

// SDL reads these attributes when the window and context are created, so they must be set before
// each attempt; resetting first stops the attributes of a failed attempt from carrying over into
// the next.
void SetAttributes(int flags, bool withAccum) {
  SDL_GL_ResetAttributes();
  // Compatibility profile: everything above draws with the fixed-function pipeline.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, (flags & kGraphicsAlphaBuffer) ? 8 : 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (flags & kGraphicsBackBuffer) ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, (flags & kGraphicsDepthBuffer) ? 16 : 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, (flags & kGraphicsStencilBuffer) ? 8 : 0);
  const int accumBits = withAccum ? AccumBits() : 0;
  SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, accumBits);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, accumBits);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, accumBits);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, accumBits);
}

// The context is released from the current thread before it is deleted; both fields are set to
// null, so a second call does nothing.
void DestroyWindow(GraphicsState& state) {
  if (state.context) {
    SDL_GL_MakeCurrent(state.window, nullptr);
    SDL_GL_DeleteContext(state.context);
    state.context = nullptr;
  }
  if (state.window) {
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
  }
}

enum class Attempt { Opened, Failed, WrongSize };

// One attempt at a window and a current context with the given buffers. Cleans up after itself.
// Full screen that cannot have the asked size counts as failed: the engine draws, projects and picks
// in the size it asked for.
Attempt TryOpen(GraphicsState& state, int width, int height, int refreshHz, int flags, bool withAccum,
                bool fullScreen) {
  // Each attempt sets its own attributes, because the accumulation buffer differs from one attempt
  // to the next.
  SetAttributes(flags, withAccum);
  Uint32 windowFlags = SDL_WINDOW_OPENGL;
  if (fullScreen) windowFlags |= SDL_WINDOW_FULLSCREEN;
  state.window = SDL_CreateWindow(TitleText().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width, height, windowFlags);
  if (!state.window) return Attempt::Failed;
  if (fullScreen) {
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    wanted.refresh_rate = refreshHz;
    SDL_DisplayMode closest{};
    const int display = SDL_GetWindowDisplayIndex(state.window);
    // SDL_GetClosestDisplayMode returns null when no mode fits; the window then keeps the mode SDL
    // gave it, and the size check below decides whether that is acceptable.
    if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest)) {
      SDL_SetWindowDisplayMode(state.window, &closest);
    }
  }
  state.context = SDL_GL_CreateContext(state.window);
  if (!state.context || SDL_GL_MakeCurrent(state.window, state.context) != 0) {
    DestroyWindow(state);
    return Attempt::Failed;
  }
  if (fullScreen) {
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(state.window, &drawableWidth, &drawableHeight);
    if (drawableWidth != width || drawableHeight != height) {
      DestroyWindow(state);
      // Setting the SDL error is how OpenGraphics learns the reason, since its failure log line
      // reads SDL_GetError.
      SDL_SetError("the display gave %d x %d", drawableWidth, drawableHeight);
      return Attempt::WrongSize;
    }
  }
  return Attempt::Opened;
}

// Needs the context made current by TryOpen; glewExperimental has GLEW load entry points even when
// the driver does not advertise their extensions.
bool StartGlew() {
  glewExperimental = GL_TRUE;
  const GLenum result = glewInit();
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
  // A GLEW built for GLX reports this under EGL although the entry points it found are usable.
  if (result == GLEW_ERROR_NO_GLX_DISPLAY) return true;
#endif
  if (result != GLEW_OK) {
    GraphicsLog(std::string("GLEW failed to start: ") +
                reinterpret_cast<const char*>(glewGetErrorString(result)));
    return false;
  }
  return true;
}

// The interval is recorded even when SDL refuses it, so later calls with the same value do not
// keep retrying.
void SetSwapInterval(GraphicsState& state, int interval) {
  if (state.swapInterval == interval) return;
  SDL_GL_SetSwapInterval(interval);  // not every display can wait for the blank; then it just swaps
  state.swapInterval = interval;
}

}  // namespace

// The period is one refresh; 60 Hz gives about 16.67 ms, and a refresh rate of 0 or below falls
// back to kDefaultRefreshHz.
FramePacer::FramePacer(int refreshHz)
    : period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / (refreshHz > 0 ? refreshHz : kDefaultRefreshHz)))) {}

// The first call never waits. After that, an early call waits until lastFlip_ + period and
// advances lastFlip_ to that due time, keeping a steady beat: with a period of 16.67 ms, a last
// flip at 0 and now at 10 ms, it waits 6.67 ms. A late call restarts from now, so missed frames
// are not made up in a burst.
FramePacer::Clock::duration FramePacer::WaitBeforeFlip(Clock::time_point now) {
  if (!started_) {
    started_ = true;
    lastFlip_ = now;
    return Clock::duration::zero();
  }
  const Clock::time_point due = lastFlip_ + period_;
  if (now >= due) {
    lastFlip_ = now;
    return Clock::duration::zero();
  }
  lastFlip_ = due;
  return due - now;
}

void SetGraphicsAccumBits(int bitsPerChannel) { AccumBits() = std::clamp(bitsPerChannel, 1, 64); }

// A depth above 0 asks for full screen; any existing window is closed first, so exactly one window
// is ever open.
bool OpenGraphics(int width, int height, int depth, int refreshHz, int flags) {
  GraphicsState& state = State();
  if (state.window) {
    GraphicsLog("graphics opened again while open: closing the old window first");
    CloseGraphics();
  }
  // Larger than any display and than SDL will make; a bigger request is a bad setting, not a window
  // to try.
  if (width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide) {
    GraphicsLog("refused to open graphics of " + std::to_string(width) + " x " + std::to_string(height));
    return false;
  }
  if (refreshHz <= 0) refreshHz = kDefaultRefreshHz;
  const bool wantFullScreen = depth > 0;
  const bool wantAccum = (flags & kGraphicsAccumBuffer) != 0;

  // A full-screen kiosk must not minimise when some other window takes the focus for a moment.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // CloseGraphics relies on videoStarted to balance this init with exactly one SDL_QuitSubSystem.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    GraphicsLog(std::string("no video: ") + SDL_GetError());
    return false;
  }
  state.videoStarted = true;

  // Fall back first on the accumulation buffer, then on full screen.
  std::vector<std::pair<bool, bool>> attempts;  // (accumulation buffer, full screen)
  // Full screen varies in the outer loop, so the accumulation buffer is given up first. Wanting
  // both gives (accum, full), (no accum, full), (accum, window), (no accum, window); wanting
  // neither collapses to just (no accum, window) once duplicates are removed.
  for (const bool fullScreen : {wantFullScreen, false}) {
    for (const bool accum : {wantAccum, false}) {
      const std::pair<bool, bool> attempt{accum, fullScreen};
      if (std::find(attempts.begin(), attempts.end(), attempt) == attempts.end()) {
        attempts.push_back(attempt);
      }
    }
  }
  bool opened = false;
  bool fullScreenSizeUnavailable = false;
  for (const auto& [accum, fullScreen] : attempts) {
    // A display that cannot give the size will not give it with different buffers either, so the
    // remaining full-screen attempts are skipped.
    if (fullScreen && fullScreenSizeUnavailable) continue;
    const Attempt result = TryOpen(state, width, height, refreshHz, flags, accum, fullScreen);
    if (result == Attempt::Opened) {
      opened = true;
      state.fullScreen = fullScreen;
      break;
    }
    if (result == Attempt::WrongSize) fullScreenSizeUnavailable = true;
    GraphicsLog(std::string("graphics attempt failed") + (accum ? " with accumulation buffer" : "") +
                (fullScreen ? " in full screen" : " in a window") + ": " + SDL_GetError());
  }
  if (!opened) {
    GraphicsLog("unable to open graphics of " + std::to_string(width) + " x " + std::to_string(height));
    // CloseGraphics also undoes the video subsystem start-up, leaving nothing half open.
    CloseGraphics();
    return false;
  }
  if (wantFullScreen && !state.fullScreen) GraphicsLog("full screen unavailable: opened a window");

  // These queries report what the current context actually has, which may differ from what was
  // requested.
  int accumRed = 0;
  SDL_GL_GetAttribute(SDL_GL_ACCUM_RED_SIZE, &accumRed);
  state.hasAccum = accumRed > 0;
  if (wantAccum && !state.hasAccum) GraphicsLog("accumulation buffer unavailable: opened without it");
  int doubleBuffer = 0;
  SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
  state.doubleBuffered = doubleBuffer != 0;

  if (!StartGlew()) {
    CloseGraphics();
    return false;
  }
  // GLEW's probing can leave errors behind; nobody should inherit them. Bounded, as a lost context
  // may report an error at every call.
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }

  // In a window the drawable may differ from the requested size (for example under display
  // scaling); the state keeps what was obtained and the mismatch is only logged.
  SDL_GL_GetDrawableSize(state.window, &state.width, &state.height);
  if (state.width != width || state.height != height) {
    GraphicsLog("asked for " + std::to_string(width) + " x " + std::to_string(height) + ", got " +
                std::to_string(state.width) + " x " + std::to_string(state.height));
  }
  state.depth = state.fullScreen ? depth : 0;
  state.refreshHz = refreshHz;
  state.generation += 1;
  state.pacer = FramePacer(refreshHz);
  // The cached interval belonged to the old context, so it is cleared so that the new context
  // actually receives one: full screen waits for the vertical blank, while a window swaps at once
  // and relies on the pacer in Flip.
  state.swapInterval = -2;
  SetSwapInterval(state, state.fullScreen ? 1 : 0);

  // Input starts fresh for the new window, with the mouse position taken from SDL rather than left
  // at an old value.
  Input().Reset();
  CatchWindowErrors(state.window);
  int mouseX = 0, mouseY = 0;
  SDL_GetMouseState(&mouseX, &mouseY);
  Input().SetMousePosition(mouseX, mouseY);
  SDL_ShowCursor(PointerShown() ? SDL_ENABLE : SDL_DISABLE);

  ApplyDrawingState();
  Cls();
  // Clearing, swapping and clearing again leaves both buffers blank, so the first flip does not
  // show left-over memory.
  if (state.doubleBuffered) {
    SDL_GL_SwapWindow(state.window);
    Cls();
  }
  return true;
}

// Each step checks its own field, so calling this with nothing open only resets values; generation
// is left as it is so it keeps growing across opens.
void CloseGraphics() {
  GraphicsState& state = State();
  DestroyWindow(state);
  SettleWindowErrors();
  if (state.videoStarted) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state.videoStarted = false;
  }
  state.width = state.height = state.depth = state.refreshHz = 0;
  state.fullScreen = state.hasAccum = state.doubleBuffered = false;
}

bool GraphicsOpen() { return State().context != nullptr; }
int GraphicsWidth() { return State().width; }
int GraphicsHeight() { return State().height; }
int GraphicsDepth() { return State().depth; }
int GraphicsRefreshHz() { return State().refreshHz; }
bool GraphicsFullScreen() { return State().fullScreen; }
bool GraphicsHasAccumBuffer() { return State().hasAccum; }
uint64_t GraphicsContextGeneration() { return State().generation; }
SDL_Window* GraphicsWindow() { return State().window; }

// A negative sync uses each mode's default: full screen waits for the vertical blank, while a
// window sleeps on the pacer instead. Zero swaps at once and a positive value waits for the blank;
// neither of those uses the pacer.
void Flip(int sync) {
  GraphicsState& state = State();
  if (!state.window) return;
  bool paced = false;
  if (sync < 0) {
    SetSwapInterval(state, state.fullScreen ? 1 : 0);
    paced = !state.fullScreen;
  } else {
    SetSwapInterval(state, sync > 0 ? 1 : 0);
  }
  if (paced) {
    const FramePacer::Clock::duration wait = state.pacer.WaitBeforeFlip(FramePacer::Clock::now());
    if (wait > FramePacer::Clock::duration::zero()) std::this_thread::sleep_for(wait);
  }
  if (state.doubleBuffered) {
    SDL_GL_SwapWindow(state.window);
  } else {
    // Without a back buffer, drawing goes straight to the front buffer, so flushing is all that is
    // needed to show it.
    glFlush();
  }
  // Events are pumped on every flip, so a program that only draws and flips still keeps its window
  // responsive.
  PumpEvents();
}

void SetAppTitle(const std::string& title) {
  TitleText() = title;
  if (State().window) SDL_SetWindowTitle(State().window, title.c_str());
}

const std::string& AppTitle() { return TitleText(); }

bool ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba) {
  const GraphicsState& state = State();
  // The bounds are written as x > width - w rather than x + w > width so the sum cannot overflow;
  // in a 640-wide window, x = 600 with w = 50 is refused because 600 > 590.
  if (!state.context || width <= 0 || height <= 0 || x < 0 || y < 0 || x > state.width - width ||
      y > state.height - height) {
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> bottomUp(rowBytes * height);
  // Pushing and popping the pack and pixel-mode state leaves the caller's GL settings as they
  // were.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPushAttrib(GL_PIXEL_MODE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  // The back buffer holds what has been drawn since the last flip; a single-buffered window draws
  // to the front buffer.
  glReadBuffer(state.doubleBuffered ? GL_BACK : GL_FRONT);
  // GL counts rows from the bottom of the window.
  glReadPixels(x, state.height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glPopAttrib();
  glPopClientAttrib();
  rgba.resize(bottomUp.size());
  // Rows are reversed so that row 0 of `rgba` is the top row: with height 10, GL row 9 becomes
  // output row 0.
  for (int row = 0; row < height; ++row) {
    std::copy_n(bottomUp.begin() + (height - 1 - row) * rowBytes, rowBytes, rgba.begin() + row * rowBytes);
  }
  return true;
}

void SetGraphicsLog(std::function<void(const std::string&)> sink) { LogSink() = std::move(sink); }

void GraphicsLog(const std::string& line) {
  if (LogSink()) {
    LogSink()(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace platform
