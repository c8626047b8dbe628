// Tests of the display provider switch, the desktop-mode rules and the SDL provider without a window.
#include "platform/displays.h"

#include <memory>

#include <SDL.h>
#include <gtest/gtest.h>

#include "support/graphics_required.h"

namespace {

TEST(NormaliseDesktopMode, ReportsTrueColourAs32BitsAndUnknownRefreshAs60) {
  const struct {
    int depth, hertz, expectedDepth, expectedHertz;
  } cases[] = {
      {24, 0, 32, 60}, {24, 60, 32, 60}, {32, 75, 32, 75}, {16, -1, 16, 60}, {30, 144, 30, 144},
  };
  for (const auto& c : cases) {
    int depth = c.depth, hertz = c.hertz;
    platform::NormaliseDesktopMode(depth, hertz);
    EXPECT_EQ(depth, c.expectedDepth) << c.depth << " bits";
    EXPECT_EQ(hertz, c.expectedHertz) << c.hertz << " Hz";
  }
}

class OneMonitor : public platform::DisplayProvider {
 public:
  std::vector<platform::MonitorInfo> Monitors() override { return {{7, 0, 0, 640, 480}}; }
  bool DesktopMode(int& depth, int& hertz) override {
    depth = 16;
    hertz = 50;
    return true;
  }
  bool VirtualScreenSize(int& width, int& height) override {
    width = 640;
    height = 480;
    return true;
  }
  int MonitorCount() override { return 1; }
  bool CursorPosition(int&, int&) override { return false; }
};

TEST(DisplayProvider, AReplacementIsUsedUntilItIsRemoved) {
  auto fake = std::make_shared<OneMonitor>();
  platform::SetDisplayProvider(fake);
  EXPECT_EQ(&platform::Displays(), fake.get());
  EXPECT_EQ(platform::Displays().Monitors().at(0).handle, 7);
  platform::SetDisplayProvider(nullptr);
  EXPECT_NE(&platform::Displays(), fake.get());
}

// Under Xvfb this sees the virtual screen; without a display server it must report no desktop, and
// in neither case crash or open a window.
TEST(SdlDisplayProvider, AnswersConsistentlyWithOrWithoutADesktop) {
  std::shared_ptr<platform::DisplayProvider> sdl = platform::MakeSdlDisplayProvider();
  const std::vector<platform::MonitorInfo> monitors = sdl->Monitors();
  int depth = -5, hertz = -5, width = -5, height = -5;
  const bool desktop = sdl->DesktopMode(depth, hertz);
  const bool screen = sdl->VirtualScreenSize(width, height);
  EXPECT_EQ(desktop, !monitors.empty());
  EXPECT_EQ(screen, !monitors.empty());
  EXPECT_EQ(sdl->MonitorCount(), static_cast<int>(monitors.size()));
  if (monitors.empty()) {
    EXPECT_EQ(depth, -5);
    EXPECT_EQ(width, -5);
    return;
  }
  EXPECT_NE(depth, 24);
  EXPECT_GE(depth, 15);
  EXPECT_GT(hertz, 0);
  for (const platform::MonitorInfo& monitor : monitors) {
    EXPECT_GT(monitor.right, monitor.left);
    EXPECT_GT(monitor.bottom, monitor.top);
    EXPECT_GE(width, monitor.right - monitor.left);
    EXPECT_GE(height, monitor.bottom - monitor.top);
  }
  int x = -1, y = -1;
  if (sdl->CursorPosition(x, y)) {
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
  }
}

// A program that waits between shows must not keep the subsystem's connections to the display server
// that nobody reads; a user of its own, as the graphics window is, keeps it up.
TEST(SdlDisplayProvider, ReleaseLetsGoOfTheVideoSubsystemUntilTheNextQuery) {
  ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO)) << "something else holds the video subsystem";
  std::shared_ptr<platform::DisplayProvider> sdl = platform::MakeSdlDisplayProvider();
  const size_t monitors = sdl->Monitors().size();
  if (monitors == 0) QV_SKIP_NO_GRAPHICS() << "no display server";
  EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
  sdl->Release();
  EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
  EXPECT_EQ(sdl->Monitors().size(), monitors);
  EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));

  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  sdl->Release();
  EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
  EXPECT_EQ(sdl->MonitorCount(), static_cast<int>(monitors));
  sdl->Release();  // it took no count of its own this time
  EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
}

}  // namespace
