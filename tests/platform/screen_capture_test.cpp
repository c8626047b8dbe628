// Tests of reading the screen's pixels, on a private X server of 320 x 240 with windows of known
// colours: the bytes and rows read, rectangles that cannot be read, and no X display at all.
#include "platform/screen_capture.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/graphics_required.h"
#include "support/program_runs.h"
#include "support/x_window.h"

namespace {

using platform::CaptureScreen;
using platform::PixmapRef;

constexpr int kScreenWidth = 320, kScreenHeight = 240;
constexpr unsigned long kTop = 0x3366CC, kBottom = 0xCC9933;

// The display of the test program is its own X server's while the suite runs.
class ScreenCapture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testsupport::PrivateDisplay(kScreenWidth, kScreenHeight);
    server_->MakeCurrent();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_->Name().empty()) QV_SKIP_NO_GRAPHICS() << "Xvfb did not start (scripts/install-deps.sh)";
  }

  // The pixel's bytes as 0xBBGGRRAA, in the order the pixmap stores them.
  static uint32_t Bytes(const PixmapRef& pixmap, int x, int y) {
    const uint8_t* p = pixmap->PixelPtr(x, y);
    if (!p) return 0;
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
  }
  // 0xRRGGBB as the bytes b, g, r, 255.
  static uint32_t Bgra(unsigned long rgb) {
    return static_cast<uint32_t>((rgb & 0xFF) << 24 | ((rgb >> 8) & 0xFF) << 16 | ((rgb >> 16) & 0xFF) << 8 | 0xFF);
  }

  static inline testsupport::PrivateDisplay* server_ = nullptr;
};

TEST_F(ScreenCapture, ReadsTheRectangleAsBgraTopRowFirst) {
  const testsupport::TwoColourWindow window(40, 30, 80, 60, kTop, kBottom);
  ASSERT_TRUE(window.Shown());

  const PixmapRef whole = CaptureScreen(40, 30, 80, 60);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->Format(), platform::PixelFormat::BGRA8888);
  ASSERT_EQ(whole->Width(), 80);
  ASSERT_EQ(whole->Height(), 60);
  for (int x : {0, 79}) {
    EXPECT_EQ(Bytes(whole, x, 0), Bgra(kTop)) << x;
    EXPECT_EQ(Bytes(whole, x, 29), Bgra(kTop)) << x;
    EXPECT_EQ(Bytes(whole, x, 30), Bgra(kBottom)) << x;
    EXPECT_EQ(Bytes(whole, x, 59), Bgra(kBottom)) << x;
  }

  // A rectangle across the window's middle starts where it was asked to: ten rows of each colour.
  const PixmapRef middle = CaptureScreen(60, 50, 20, 20);
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(Bytes(middle, 0, 9), Bgra(kTop));
  EXPECT_EQ(Bytes(middle, 19, 10), Bgra(kBottom));
}

TEST_F(ScreenCapture, WhatCannotBeReadGivesNullAndLeavesTheErrorHandlerAsItWas) {
  // Whatever handled X errors before a capture handles them after it.
  const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const XErrorHandler mine = XSetErrorHandler(nullptr);
  XSetErrorHandler(mine);

  const struct {
    const char* what;
    int x, y, width, height;
  } cases[] = {
      {"no width", 0, 0, 0, 10},
      {"negative height", 0, 0, 10, -5},
      {"partly off the screen", 300, 200, 40, 40},  // the server answers BadMatch
      {"wholly off the screen", 1000, 1000, 10, 10},
      {"left of the screen", -20, 0, 40, 40},
      {"beyond the protocol's positions", 70000, 0, 10, 10},  // would wrap to 4464
      {"absurdly large", 0, 0, 100000, 100000},
      {"too large for a pixmap", 0, 0, 65535, 65535},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptureScreen(c.x, c.y, c.width, c.height), nullptr) << c.what;

  EXPECT_EQ(XSetErrorHandler(before), mine);
  // And the connection still reads the screen after the refusals.
  EXPECT_NE(CaptureScreen(0, 0, kScreenWidth, kScreenHeight), nullptr);
}

TEST_F(ScreenCapture, WithoutAnXDisplayGivesNull) {
  const std::string display = std::getenv("DISPLAY");
  setenv("DISPLAY", ":65000", 1);  // no server there
  EXPECT_EQ(CaptureScreen(0, 0, 10, 10), nullptr);
  setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
