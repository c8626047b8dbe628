// Monitor enumeration and queries over the platform's display provider.
#include "core/display.h"

#include <cstdint>

#include "platform/displays.h"
#include "platform/screen_capture.h"

std::list<std::shared_ptr<TDisplay>> DisplayList;

namespace {

const TDisplay* FindDisplay(int n) {
  for (const std::shared_ptr<TDisplay>& display : DisplayList) {
    if (static_cast<int64_t>(display->id) == static_cast<int64_t>(n) + 1) return display.get();
  }
  return nullptr;
}

// The four outputs of DisplayMetrics, each starting at 0 so that a failed query reads as 0.
struct Metrics {
  int width = 0, height = 0, depth = 0, hertz = 0;
};

Metrics MetricsOf(int n) {
  Metrics metrics;
  DisplayMetrics(metrics.width, metrics.height, metrics.depth, metrics.hertz, n);
  return metrics;
}

}  // namespace

int InitDisplayModule() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  for (const platform::MonitorInfo& monitor : platform::Displays().Monitors()) {
    TRect rect;
    rect.rLeft = monitor.left;
    rect.rTop = monitor.top;
    rect.rRight = monitor.right;
    rect.rBottom = monitor.bottom;
    if (!AddDisplay(monitor.handle, rect)) break;
  }
  // The list is all the start needs; a connection kept open unread would fill until the next query.
  ReleaseDisplays();
  return 0;
}

int ReleaseDisplays() {
  platform::Displays().Release();
  return 0;
}

bool AddDisplay(int handle, const TRect& rect) {
  auto display = std::make_shared<TDisplay>();
  DisplayList.push_back(display);
  display->id = static_cast<int>(DisplayList.size());
  display->handle = handle;
  display->x = rect.rLeft;
  display->y = rect.rTop;
  display->width = rect.rRight - rect.rLeft;
  display->height = rect.rBottom - rect.rTop;
  return true;
}

int DisplayMetrics(int& width, int& height, int& depth, int& hertz, int n) {
  platform::DisplayProvider& provider = platform::Displays();
  int desktopDepth = 0, desktopHertz = 0;
  if (!provider.DesktopMode(desktopDepth, desktopHertz)) return -1;
  depth = desktopDepth;
  hertz = desktopHertz;
  if (n == -1) {
    int virtualWidth = 0, virtualHeight = 0;
    if (provider.VirtualScreenSize(virtualWidth, virtualHeight)) {
      width = virtualWidth;
      height = virtualHeight;
    }
  } else if (const TDisplay* display = FindDisplay(n)) {
    width = display->width;
    height = display->height;
  }
  return 0;
}

int DisplayWidth(int n) { return MetricsOf(n).width; }
int DisplayHeight(int n) { return MetricsOf(n).height; }
int DisplayDepth(int n) { return MetricsOf(n).depth; }
int DisplayHertz(int n) { return MetricsOf(n).hertz; }

int DisplayX(int n) {
  const TDisplay* display = FindDisplay(n < 0 ? 0 : n);
  return display ? display->x : 0;
}

int DisplayY(int n) {
  const TDisplay* display = FindDisplay(n < 0 ? 0 : n);
  return display ? display->y : 0;
}

int CountDisplays() { return platform::Displays().MonitorCount(); }

std::string DesktopWallpaper() { return ""; }

int GreatestCommonDivisor(int a, int b) {
  // Magnitudes in 64 bits, so that INT_MIN has one; the result fits in an int except for
  // gcd(INT_MIN, 0) and gcd(INT_MIN, INT_MIN), which are clamped.
  int64_t x = a < 0 ? -static_cast<int64_t>(a) : a;
  int64_t y = b < 0 ? -static_cast<int64_t>(b) : b;
  while (y != 0) {
    const int64_t rest = x % y;
    x = y;
    y = rest;
  }
  return x > INT32_MAX ? INT32_MAX : static_cast<int>(x);
}

std::string DisplayAspect(int n) {
  const int width = DisplayWidth(n);
  const int height = DisplayHeight(n);
  // Without both sides there is no ratio; dividing by a zero divisor is what must not happen.
  if (width == 0 || height == 0) return "0:0";
  const int divisor = GreatestCommonDivisor(width, height);
  const std::string aspect = std::to_string(width / divisor) + ":" + std::to_string(height / divisor);
  return aspect == "8:5" ? "16:10" : aspect;
}

platform::PixmapRef CaptureDisplay(int flip, int n) {
  if (FindDisplay(n) == nullptr) return nullptr;
  int width = 0, height = 0, depth = 0, hertz = 0;
  if (DisplayMetrics(width, height, depth, hertz, n) != 0 || width <= 0 || height <= 0) return nullptr;
  const platform::PixmapRef read = platform::CaptureScreen(DisplayX(n), DisplayY(n), width, height);
  if (!read) return nullptr;
  const platform::PixmapRef bgr = read->Convert(platform::PixelFormat::BGR888);
  if (!bgr) return nullptr;
  // The screen is read top row first; the bottom-up order is the system's own bitmap order.
  return flip == 1 ? bgr : bgr->FlipVertical();
}

int CursorX() {
  int x = 0, y = 0;
  return platform::Displays().CursorPosition(x, y) ? x : 0;
}

int CursorY() {
  int x = 0, y = 0;
  return platform::Displays().CursorPosition(x, y) ? y : 0;
}
