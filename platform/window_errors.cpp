// X errors about the graphics window answered as a close request instead of ending the process, and
// a lost display answered with a last log line before it ends.
#include "platform/window_errors.h"

#include <cstdio>
#include <string>

#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/graphics.h"
#include "platform/input.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace platform {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// A window that is gone fails every frame; a few lines say it all.
constexpr int kMostErrorsLogged = 5;

Display* watchedDisplay = nullptr;
::Window watchedWindow = 0;
int errorsLogged = 0;
// What answered before the window opened (the video driver's, a toolkit's), answering again once it
// has closed: the settings window's connection is none of the show's business.
XErrorHandler earlierErrorHandler = nullptr;
XIOErrorHandler earlierConnectionHandler = nullptr;
bool handlersInstalled = false;

int AnswerError(Display* display, XErrorEvent* error) {
  const bool aboutWindow = watchedWindow != 0 && error->resourceid == watchedWindow;
  if (errorsLogged < kMostErrorsLogged) {
    ++errorsLogged;
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    GraphicsLog(std::string("X error ") + text + " (request " + std::to_string(error->request_code) + ")" +
                (aboutWindow ? ": the window is gone, so the show ends as if it were closed" : ": ignored"));
  }
  if (aboutWindow) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Input().HandleEvent(quit);
  }
  return 0;
}

// Xlib calls this once it has found the connection broken, and would end the process with exit(1)
// as soon as it returned. The line goes out first; then _exit, because exit's clean-up (SDL's video,
// the driver) would talk to the dead connection again. Runs on the main thread, inside Xlib.
int AnswerLostConnection(Display*) {
  GraphicsLog(kLostDisplayLine);
  std::fflush(nullptr);
  _exit(kLostDisplayExitCode);
}

}  // namespace

void CatchWindowErrors(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watchedDisplay = info.info.x11.display;
  watchedWindow = info.info.x11.window;
  errorsLogged = 0;
  if (handlersInstalled) return;
  earlierErrorHandler = XSetErrorHandler(AnswerError);
  earlierConnectionHandler = XSetIOErrorHandler(AnswerLostConnection);
  handlersInstalled = true;
}

void SettleWindowErrors() {
  if (watchedDisplay) XSync(watchedDisplay, False);
  watchedDisplay = nullptr;
  watchedWindow = 0;
  if (!handlersInstalled) return;
  XSetErrorHandler(earlierErrorHandler);
  XSetIOErrorHandler(earlierConnectionHandler);
  handlersInstalled = false;
}

#else

void CatchWindowErrors(SDL_Window*) {}
void SettleWindowErrors() {}

#endif

}  // namespace platform
