// Tests of the monitor list and its queries against a fake desktop of two monitors, and of capturing
// a display's pixels from a private X server.
#include "core/display.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/displays.h"
#include "platform/pixmap.h"
#include "support/graphics_required.h"
#include "support/program_runs.h"
#include "support/x_window.h"

namespace {

// Two 1920 x 1080 monitors side by side, the first one 40 pixels lower, on a 32-bit 75 Hz desktop.
class TwoMonitors : public platform::DisplayProvider {
 public:
  std::vector<platform::MonitorInfo> Monitors() override {
    return {{101, 0, 40, 1920, 1120}, {202, 1920, 0, 3840, 1080}};
  }
  bool DesktopMode(int& depth, int& hertz) override {
    if (!desktop) return false;
    depth = 32;
    hertz = 75;
    return true;
  }
  bool VirtualScreenSize(int& width, int& height) override {
    if (!desktop) return false;
    width = 3840;
    height = 1120;
    return true;
  }
  int MonitorCount() override { return desktop ? 2 : 0; }
  bool CursorPosition(int& x, int& y) override {
    if (!desktop) return false;
    x = 2500;
    y = 700;
    return true;
  }
  bool desktop = true;
};

class Displays : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fake_ = std::make_shared<TwoMonitors>();
    platform::SetDisplayProvider(fake_);
    InitDisplayModule();
  }
  static void TearDownTestSuite() {
    platform::SetDisplayProvider(nullptr);
    fake_.reset();
  }
  void TearDown() override { fake_->desktop = true; }

  static std::shared_ptr<TwoMonitors> fake_;
};
std::shared_ptr<TwoMonitors> Displays::fake_;

TEST_F(Displays, EnumerationListsTheMonitorsOnceInOrder) {
  InitDisplayModule();  // a second call adds nothing
  ASSERT_EQ(DisplayList.size(), 2u);
  const TDisplay& first = *DisplayList.front();
  const TDisplay& second = *DisplayList.back();
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(first.handle, 101);
  EXPECT_EQ(second.id, 2);
  EXPECT_EQ(second.handle, 202);
  EXPECT_EQ(second.x, 1920);
  EXPECT_EQ(first.y, 40);
  EXPECT_EQ(second.y, 0);
  EXPECT_EQ(second.width, 1920);
  EXPECT_EQ(second.height, 1080);
}

TEST_F(Displays, SizesOfEachDisplayTheVirtualScreenAndUnknownOnes) {
  const struct {
    int n, width, height, x, y;
  } cases[] = {
      {-1, 3840, 1120, 0, 40},  // the virtual screen; its position is display 0's
      {0, 1920, 1080, 0, 40},
      {1, 1920, 1080, 1920, 0},
      {2, 0, 0, 0, 0},
      {-7, 0, 0, 0, 40},  // sizes: no such display; positions: a negative number counts as 0
      {INT_MAX, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayWidth(c.n), c.width) << "display " << c.n;
    EXPECT_EQ(DisplayHeight(c.n), c.height) << "display " << c.n;
    EXPECT_EQ(DisplayX(c.n), c.x) << "display " << c.n;
    EXPECT_EQ(DisplayY(c.n), c.y) << "display " << c.n;
  }
}

TEST_F(Displays, DepthAndRefreshAreTheDesktopsForAnyDisplay) {
  for (int n : {-1, 0, 1, 5}) {
    EXPECT_EQ(DisplayDepth(n), 32) << n;
    EXPECT_EQ(DisplayHertz(n), 75) << n;
  }
}

TEST_F(Displays, WithoutADesktopMetricsFailAndQueriesGiveZero) {
  fake_->desktop = false;
  int width = 7, height = 7, depth = 7, hertz = 7;
  EXPECT_EQ(DisplayMetrics(width, height, depth, hertz, 0), -1);
  EXPECT_EQ(width + height + depth + hertz, 28);
  EXPECT_EQ(DisplayWidth(0), 0);
  EXPECT_EQ(DisplayDepth(0), 0);
  EXPECT_EQ(DisplayHertz(0), 0);
  EXPECT_EQ(CountDisplays(), 0);
  EXPECT_EQ(CursorX(), 0);
  EXPECT_EQ(CursorY(), 0);
}

TEST_F(Displays, MetricsOfAnUnknownDisplayLeaveItsSizeUntouched) {
  int width = 7, height = 8, depth = 0, hertz = 0;
  EXPECT_EQ(DisplayMetrics(width, height, depth, hertz, 9), 0);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 8);
  EXPECT_EQ(depth, 32);
  EXPECT_EQ(hertz, 75);
}

TEST_F(Displays, CountAndCursorComeFromTheDesktop) {
  EXPECT_EQ(CountDisplays(), 2);
  EXPECT_EQ(CursorX(), 2500);
  EXPECT_EQ(CursorY(), 700);
  EXPECT_EQ(DesktopWallpaper(), "");
}

TEST_F(Displays, AspectTextsReduceTheSides) {
  const auto saved = DisplayList;
  DisplayList.clear();
  const struct {
    int width, height;
    const char* aspect;
  } cases[] = {
      {1280, 800, "16:10"}, {1440, 900, "16:10"}, {1920, 1080, "16:9"}, {1024, 768, "4:3"},
      {1000, 1000, "1:1"},  {1080, 1920, "9:16"}, {1280, 1024, "5:4"},  {0, 0, "0:0"},
      {1920, 0, "0:0"},     {0, 1080, "0:0"},
  };
  for (const auto& c : cases) AddDisplay(0, TRect{0, 0, c.width, c.height});
  for (size_t n = 0; n < std::size(cases); ++n) {
    EXPECT_EQ(DisplayAspect(static_cast<int>(n)), cases[n].aspect) << cases[n].width << " x " << cases[n].height;
  }
  EXPECT_EQ(DisplayAspect(static_cast<int>(std::size(cases))), "0:0");  // no such display
  DisplayList = saved;
}

// A private X screen of 320 x 240 reported as two monitors side by side, and a third monitor that
// lies beyond the screen, where nothing can be read.
class ScreenHalves : public platform::DisplayProvider {
 public:
  std::vector<platform::MonitorInfo> Monitors() override {
    return {{1, 0, 0, 160, 240}, {2, 160, 0, 320, 240}, {3, 320, 0, 480, 240}};
  }
  bool DesktopMode(int& depth, int& hertz) override {
    depth = 32;
    hertz = 60;
    return desktop;
  }
  bool VirtualScreenSize(int& width, int& height) override {
    width = 480;
    height = 240;
    return desktop;
  }
  int MonitorCount() override { return 3; }
  bool CursorPosition(int&, int&) override { return false; }
  bool desktop = true;
};

// The monitor list holds the three monitors above while the suite runs, and the test program's
// display is the private server.
class DisplayCapture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testsupport::PrivateDisplay(320, 240);
    server_->MakeCurrent();
    provider_ = std::make_shared<ScreenHalves>();
    platform::SetDisplayProvider(provider_);
    savedList_ = DisplayList;
    DisplayList.clear();
    for (const platform::MonitorInfo& monitor : provider_->Monitors())
      AddDisplay(monitor.handle, TRect{monitor.left, monitor.top, monitor.right, monitor.bottom});
  }
  static void TearDownTestSuite() {
    DisplayList = savedList_;
    platform::SetDisplayProvider(nullptr);
    provider_.reset();
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_->Name().empty()) QV_SKIP_NO_GRAPHICS() << "Xvfb did not start (scripts/install-deps.sh)";
  }
  void TearDown() override { provider_->desktop = true; }

  // The pixel's three bytes as 0xBBGGRR, in the order the pixmap stores them.
  static uint32_t Bytes(const platform::PixmapRef& pixmap, int x, int y) {
    const uint8_t* p = pixmap->PixelPtr(x, y);
    return p ? static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2] : 0xFFFFFFFFu;
  }
  // 0xRRGGBB with red and blue swapped: the bytes b, g, r read as one number.
  static uint32_t Bgr(unsigned long rgb) {
    return static_cast<uint32_t>((rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  }

  static inline testsupport::PrivateDisplay* server_ = nullptr;
  static inline std::shared_ptr<ScreenHalves> provider_;
  static inline std::list<std::shared_ptr<TDisplay>> savedList_;
};

TEST_F(DisplayCapture, EachDisplayInBgrWithTheRowOrderTheFlipAsks) {
  // Four colours, so that a wrong display, a wrong half or red and blue swapped all show.
  const struct {
    int n;
    unsigned long top, bottom;
  } displays[] = {{0, 0x3366CC, 0xCC9933}, {1, 0x11AA55, 0xEE2277}};
  const testsupport::TwoColourWindow left(0, 0, 160, 240, displays[0].top, displays[0].bottom);
  const testsupport::TwoColourWindow right(160, 0, 160, 240, displays[1].top, displays[1].bottom);
  ASSERT_TRUE(left.Shown() && right.Shown());

  for (const auto& d : displays) {
    for (int flip : {1, 0, 2}) {
      SCOPED_TRACE("display " + std::to_string(d.n) + ", flip " + std::to_string(flip));
      const platform::PixmapRef capture = CaptureDisplay(flip, d.n);
      ASSERT_NE(capture, nullptr);
      EXPECT_EQ(capture->Format(), platform::PixelFormat::BGR888);
      ASSERT_EQ(capture->Width(), 160);
      ASSERT_EQ(capture->Height(), 240);
      // Flip 1 puts the display's top row first; any other flip its bottom row.
      const uint32_t first = Bgr(flip == 1 ? d.top : d.bottom);
      const uint32_t last = Bgr(flip == 1 ? d.bottom : d.top);
      for (int x : {0, 159}) {
        EXPECT_EQ(Bytes(capture, x, 0), first) << x;
        EXPECT_EQ(Bytes(capture, x, 119), first) << x;
        EXPECT_EQ(Bytes(capture, x, 120), last) << x;
        EXPECT_EQ(Bytes(capture, x, 239), last) << x;
      }
    }
  }
}

TEST_F(DisplayCapture, NothingToReadGivesNull) {
  for (int n : {3, -1, INT_MAX, INT_MIN}) EXPECT_EQ(CaptureDisplay(1, n), nullptr) << "no display " << n;
  // The third monitor lies beyond the X screen: the read fails.
  EXPECT_EQ(CaptureDisplay(1, 2), nullptr);

  provider_->desktop = false;
  EXPECT_EQ(CaptureDisplay(1, 0), nullptr) << "without a desktop";
  provider_->desktop = true;

  const std::string display = std::getenv("DISPLAY");
  setenv("DISPLAY", ":65000", 1);  // no X server there
  EXPECT_EQ(CaptureDisplay(1, 0), nullptr) << "without an X display";
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_NE(CaptureDisplay(1, 0), nullptr);
}

TEST(GreatestCommonDivisor, EuclidOnMagnitudesWithZeroSides) {
  const struct {
    int a, b, divisor;
  } cases[] = {
      {1920, 1080, 120}, {1080, 1920, 120}, {1280, 800, 160}, {7, 13, 1},    {12, 12, 12},
      {5, 0, 5},         {0, 5, 5},         {0, 0, 0},        {-4, 6, 2},    {4, -6, 2},
      {INT_MIN, 2, 2},   {INT_MAX, 1, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(GreatestCommonDivisor(c.a, c.b), c.divisor) << c.a << ", " << c.b;
}

}  // namespace
