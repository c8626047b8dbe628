// Monitor queries over SDL2's video subsystem, and the replaceable provider behind them.
#include "platform/displays.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <SDL.h>

namespace platform {
namespace {

class SdlDisplayProvider : public DisplayProvider {
 public:
  ~SdlDisplayProvider() override { Release(); }

  std::vector<MonitorInfo> Monitors() override {
    std::vector<MonitorInfo> monitors;
    if (!VideoReady()) return monitors;
    const int count = SDL_GetNumVideoDisplays();
    for (int index = 0; index < count; ++index) {
      SDL_Rect bounds;
      if (SDL_GetDisplayBounds(index, &bounds) != 0) continue;
      MonitorInfo monitor;
      monitor.handle = index;
      monitor.left = bounds.x;
      monitor.top = bounds.y;
      monitor.right = bounds.x + bounds.w;
      monitor.bottom = bounds.y + bounds.h;
      monitors.push_back(monitor);
    }
    return monitors;
  }

  bool DesktopMode(int& depthBits, int& refreshHz) override {
    if (!VideoReady() || SDL_GetNumVideoDisplays() < 1) return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    depthBits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    refreshHz = mode.refresh_rate;
    NormaliseDesktopMode(depthBits, refreshHz);
    return true;
  }

  bool VirtualScreenSize(int& width, int& height) override {
    const std::vector<MonitorInfo> monitors = Monitors();
    if (monitors.empty()) return false;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const MonitorInfo& monitor : monitors) {
      left = std::min(left, monitor.left);
      top = std::min(top, monitor.top);
      right = std::max(right, monitor.right);
      bottom = std::max(bottom, monitor.bottom);
    }
    width = right - left;
    height = bottom - top;
    return true;
  }

  int MonitorCount() override {
    if (!VideoReady()) return 0;
    return std::max(0, SDL_GetNumVideoDisplays());
  }

  bool CursorPosition(int& x, int& y) override {
    if (!VideoReady()) return false;
    SDL_GetGlobalMouseState(&x, &y);
    return true;
  }

  // SDL counts the subsystem's users, so a graphics window still open keeps it.
  void Release() override {
    if (initialised_ && SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    initialised_ = false;
  }

 private:
  // Only the video subsystem, which SDL counts, so this coexists with the graphics window's own
  // init; if someone shut SDL down entirely since, it is brought up again. Up already, by us or by
  // the graphics window, it is used as it is: we hold at most one count.
  bool VideoReady() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    initialised_ = true;
    return true;
  }

  bool initialised_ = false;
};

std::shared_ptr<DisplayProvider>& ProviderOverride() {
  static std::shared_ptr<DisplayProvider> provider;
  return provider;
}

}  // namespace

std::shared_ptr<DisplayProvider> MakeSdlDisplayProvider() { return std::make_shared<SdlDisplayProvider>(); }

DisplayProvider& Displays() {
  if (ProviderOverride()) return *ProviderOverride();
  // Made on first use and kept for the run, so the video subsystem is initialised once.
  static std::shared_ptr<DisplayProvider> sdl = MakeSdlDisplayProvider();
  return *sdl;
}

void SetDisplayProvider(std::shared_ptr<DisplayProvider> provider) { ProviderOverride() = std::move(provider); }

void NormaliseDesktopMode(int& depthBits, int& refreshHz) {
  if (depthBits == 24) depthBits = 32;
  if (refreshHz <= 0) refreshHz = 60;
}

}  // namespace platform
