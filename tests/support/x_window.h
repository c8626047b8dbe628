// Xlib helpers for the tests that talk to an X server: a window's pixels, a window manager's close
// request, and a window of known colours to read back from the screen.
// Header only, so that only the test programs that include it link Xlib. Include it after gtest,
// whose names Xlib's macros would otherwise replace; the clashing macros go at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status
// The core's display queries have these names.
#undef DisplayWidth
#undef DisplayHeight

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

// A top-level window that is on screen.
struct ShownWindow {
  unsigned long id = 0;
  std::string title;  // _NET_WM_NAME, else WM_NAME as its bytes stand
  int width = 0, height = 0;
};

// The top-level windows on screen, in stacking order from the bottom. Read with Xlib rather than by a
// tool that decodes WM_NAME through the locale: a program whose toolkit set a UTF-8 locale writes it
// in an encoding such tools do not match.
inline std::vector<ShownWindow> ShownWindows() {
  std::vector<ShownWindow> windows;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return windows;
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const auto text = [display](Window window, Atom property) {
    std::string value;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
      if (format == 8) value.assign(reinterpret_cast<const char*>(data), count);
      XFree(data);
    }
    return value;
  };
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      ShownWindow window{children[i], text(children[i], netName), attributes.width, attributes.height};
      if (window.title.empty()) window.title = text(children[i], XA_WM_NAME);
      windows.push_back(window);
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return windows;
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

// A window of two colours, the top half and the bottom half, at a place of the test's choosing on the
// current display for as long as the object lives. Colours are pixel values of a 24-bit TrueColor
// screen: 0xRRGGBB. No window manager is needed: the window places itself (override-redirect).
class TwoColourWindow {
 public:
  TwoColourWindow(int x, int y, int width, int height, unsigned long top, unsigned long bottom) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = top;
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    const int screen = DefaultScreen(display_);
    window_ = XCreateWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display_, window_);
    XEvent event;
    do {
      XWindowEvent(display_, window_, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
    // Drawn once it is on screen, where nothing covers it afterwards.
    GC gc = XCreateGC(display_, window_, 0, nullptr);
    XSetForeground(display_, gc, top);
    XFillRectangle(display_, window_, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height / 2));
    XSetForeground(display_, gc, bottom);
    XFillRectangle(display_, window_, gc, 0, height / 2, static_cast<unsigned>(width),
                   static_cast<unsigned>(height - height / 2));
    XFreeGC(display_, gc);
    XSync(display_, False);
    shown_ = true;
  }
  ~TwoColourWindow() {
    if (display_) XCloseDisplay(display_);  // the window goes with the connection
  }
  TwoColourWindow(const TwoColourWindow&) = delete;
  TwoColourWindow& operator=(const TwoColourWindow&) = delete;
  bool Shown() const { return shown_; }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
  bool shown_ = false;
};

}  // namespace testsupport
