// Xlib helpers for the end-to-end tests: a window's pixels, and a window manager's close request.
// Header only, so that only the test programs that include it link Xlib. Include it after gtest,
// whose names Xlib's macros would otherwise replace; the clashing macros go at once.
#pragma once

#include <cstdint>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status

namespace testsupport {

// The window's pixels as 0xRRGGBB, row by row from the top; empty when the window cannot be read.
inline std::vector<uint32_t> CaptureWindow(unsigned long window, int width, int height) {
  std::vector<uint32_t> pixels;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return pixels;
  if (XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap)) {
    pixels.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return pixels;
}

// Asks the window politely to close, as a window manager's close button does.
inline bool SendDeleteWindow(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const int sent = XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return sent != 0;
}

}  // namespace testsupport
