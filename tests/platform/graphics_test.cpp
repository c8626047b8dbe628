// Tests of the graphics window: frame pacing by itself, and opening, clearing, reading back, text,
// closing and reopening under a virtual display.
#include "platform/graphics.h"

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/draw2d.h"
#include "support/gl_test_window.h"
#include "support/x_window.h"

namespace platform {
namespace {

using std::chrono::milliseconds;
using Clock = FramePacer::Clock;

constexpr int kBackAndDepth = kGraphicsBackBuffer | kGraphicsDepthBuffer;
constexpr int kEngineFlags = kGraphicsBackBuffer | kGraphicsDepthBuffer | kGraphicsAccumBuffer;

std::array<int, 3> PixelAt(int x, int y) {
  std::vector<uint8_t> rgba;
  if (!ReadPixels(x, y, 1, 1, rgba)) return {-1, -1, -1};
  return {rgba[0], rgba[1], rgba[2]};
}

// Collects the log lines of one test and leaves the graphics closed, as a test program starts.
class GraphicsSession : public testing::Test {
 protected:
  void SetUp() override {
    SetGraphicsLog([this](const std::string& line) { log_.push_back(line); });
    ResetDrawingSettings();
  }
  void TearDown() override {
    CloseGraphics();
    SetGraphicsLog(nullptr);
    ResetDrawingSettings();
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : log_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Opens a window for a GL test; skips the test when there is no display at all.
  bool OpenOrSkip(int width, int height, int refreshHz, int flags) {
    if (!testsupport::OpenGlTestWindow()) return false;
    return OpenGraphics(width, height, 0, refreshHz, flags);
  }

  std::vector<std::string> log_;
};

TEST(FramePacer, KeepsFlipsOnTheRhythmOfTheRefreshRate) {
  FramePacer pacer(50);
  const Clock::time_point start{};
  EXPECT_EQ(pacer.WaitBeforeFlip(start), Clock::duration::zero());
  // Each frame takes 5 ms of work, then waits for the rest of its 20 ms.
  for (int frame = 1; frame <= 10; ++frame) {
    const Clock::time_point workDone = start + milliseconds(20 * (frame - 1) + 5);
    EXPECT_EQ(pacer.WaitBeforeFlip(workDone), milliseconds(15)) << frame;
  }
}

TEST(FramePacer, ALateFlipStartsANewRhythmInsteadOfABurst) {
  FramePacer pacer(50);
  const Clock::time_point start{};
  pacer.WaitBeforeFlip(start);
  const Clock::time_point late = start + milliseconds(75);
  EXPECT_EQ(pacer.WaitBeforeFlip(late), Clock::duration::zero());
  EXPECT_EQ(pacer.WaitBeforeFlip(late + milliseconds(1)), milliseconds(19));
  EXPECT_EQ(pacer.WaitBeforeFlip(late + milliseconds(20)), milliseconds(20));
}

TEST(FramePacer, PeriodFollowsTheRefreshRateAndZeroMeansSixty) {
  struct Case {
    int refreshHz;
    double periodMs;
  };
  const Case cases[] = {{60, 1000.0 / 60}, {0, 1000.0 / 60}, {-5, 1000.0 / 60}, {75, 1000.0 / 75}, {1, 1000.0}};
  for (const Case& c : cases) {
    const double periodMs = std::chrono::duration<double, std::milli>(FramePacer(c.refreshHz).Period()).count();
    EXPECT_NEAR(periodMs, c.periodMs, 0.001) << c.refreshHz;
  }
}

TEST_F(GraphicsSession, RefusesAbsurdSizesWithALogLine) {
  struct Case {
    int width, height;
  };
  const Case cases[] = {{0, 240}, {320, 0}, {-320, 240}, {320, -1}, {100000, 100}, {100, 16385}};
  for (const Case& c : cases) {
    log_.clear();
    EXPECT_FALSE(OpenGraphics(c.width, c.height, 0, 60, kBackAndDepth)) << c.width << " x " << c.height;
    EXPECT_FALSE(GraphicsOpen());
    EXPECT_EQ(GraphicsWidth(), 0);
    EXPECT_TRUE(Logged("refused")) << c.width << " x " << c.height;
  }
}

TEST_F(GraphicsSession, OpensClearsDrawsTextClosesAndReopens) {
  if (!OpenOrSkip(320, 240, 60, kEngineFlags)) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  ASSERT_TRUE(GraphicsOpen());
  EXPECT_EQ(GraphicsWidth(), 320);
  EXPECT_EQ(GraphicsHeight(), 240);
  EXPECT_EQ(GraphicsDepth(), 0);
  EXPECT_FALSE(GraphicsFullScreen());
  EXPECT_EQ(GraphicsRefreshHz(), 60);
  ASSERT_NE(GraphicsWindow(), nullptr);
  const uint64_t firstGeneration = GraphicsContextGeneration();
  EXPECT_NE(glActiveTexture, nullptr) << "GLEW did not start";

  SetClsColor(30, 60, 90);
  Cls();
  EXPECT_EQ(PixelAt(0, 0), (std::array<int, 3>{30, 60, 90}));
  EXPECT_EQ(PixelAt(319, 239), (std::array<int, 3>{30, 60, 90}));

  // Text changes pixels inside its box and none below it.
  const std::string text = "Quillvane gjpqy";
  DrawText(text, 10, 100);
  int changed = 0;
  for (int y = 100; y < 100 + TextHeight(text); ++y) {
    for (int x = 10; x < 10 + TextWidth(text); ++x) {
      if (PixelAt(x, y) != std::array<int, 3>{30, 60, 90}) ++changed;
    }
  }
  EXPECT_GT(changed, 50);
  // Nothing above the top and nothing 15 pixels or more below it, descenders included.
  for (const int y : {99, 115, 116, 120}) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(PixelAt(x, y), (std::array<int, 3>{30, 60, 90})) << x << "," << y;
  }
  Flip(0);

  CloseGraphics();
  EXPECT_FALSE(GraphicsOpen());
  EXPECT_EQ(GraphicsWidth(), 0);
  EXPECT_EQ(GraphicsWindow(), nullptr);
  std::vector<uint8_t> rgba;
  EXPECT_FALSE(ReadPixels(0, 0, 1, 1, rgba));
  Flip();       // harmless while closed
  Cls();        // likewise
  CloseGraphics();  // closing twice is harmless

  ASSERT_TRUE(OpenGraphics(200, 150, 0, 60, kEngineFlags));
  EXPECT_EQ(GraphicsContextGeneration(), firstGeneration + 1);
  EXPECT_EQ(GraphicsWidth(), 200);
  SetClsColor(200, 10, 0);
  Cls();
  EXPECT_EQ(PixelAt(199, 149), (std::array<int, 3>{200, 10, 0}));
  DrawText("again", 5, 5);
  std::vector<uint8_t> box;
  ASSERT_TRUE(ReadPixels(5, 5, TextWidth("again"), TextHeight("again"), box));
  int lit = 0;
  for (size_t i = 0; i < box.size(); i += 4) lit += box[i + 1] > 200 ? 1 : 0;  // white text on red
  EXPECT_GT(lit, 20);
}

TEST_F(GraphicsSession, AccumulationBufferIsRequestedAndItsAbsenceTolerated) {
  if (!OpenOrSkip(160, 120, 60, kEngineFlags)) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  GLint accumBits = 0;
  glGetIntegerv(GL_ACCUM_RED_BITS, &accumBits);
  EXPECT_EQ(GraphicsHasAccumBuffer(), accumBits > 0);
  if (!GraphicsHasAccumBuffer()) {
    EXPECT_TRUE(Logged("accumulation buffer unavailable"));
  }
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_GE(depthBits, 16);
}

TEST_F(GraphicsSession, AnAccumulationBufferTheDisplayCannotGiveIsDroppedNotFatal) {
  if (!testsupport::OpenGlTestWindow()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  SetGraphicsAccumBits(64);  // more than any display offers
  log_.clear();
  const bool opened = OpenGraphics(160, 120, 0, 60, kEngineFlags);
  SetGraphicsAccumBits(16);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(GraphicsHasAccumBuffer());
  EXPECT_TRUE(Logged("accumulation buffer unavailable"));
  GLint accumBits = -1;
  glGetIntegerv(GL_ACCUM_RED_BITS, &accumBits);
  EXPECT_EQ(accumBits, 0);
  SetClsColor(1, 2, 3);
  Cls();
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(ReadPixels(159, 119, 1, 1, rgba));
  EXPECT_EQ(rgba[2], 3);
}

int SettingsWindowConnectionLost(Display*) { return 0; }

// Which function answers a lost X connection now; asking means setting one, so it is put back.
XIOErrorHandler ConnectionHandlerNow() {
  const XIOErrorHandler now = XSetIOErrorHandler(nullptr);
  XSetIOErrorHandler(now);
  return now;
}

// The show answers a lost display only while its window is open: before and after, the settings
// window's toolkit answers for its own connection.
TEST_F(GraphicsSession, TheShowAnswersALostDisplayOnlyWhileItsWindowIsOpen) {
  if (!testsupport::OpenGlTestWindow()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  CloseGraphics();
  const XIOErrorHandler earlier = XSetIOErrorHandler(SettingsWindowConnectionLost);
  for (int show = 0; show < 2; ++show) {
    ASSERT_TRUE(OpenGraphics(160, 120, 0, 60, kBackAndDepth));
    // Opened again while open, as a show whose settings fall back to full screen does.
    ASSERT_TRUE(OpenGraphics(160, 120, 0, 60, kBackAndDepth));
    EXPECT_NE(ConnectionHandlerNow(), SettingsWindowConnectionLost) << "show " << show;
    CloseGraphics();
    EXPECT_EQ(ConnectionHandlerNow(), SettingsWindowConnectionLost) << "show " << show;
  }
  XSetIOErrorHandler(earlier);
}

TEST_F(GraphicsSession, OpeningLeavesThePixelSpaceDrawingStateInForce) {
  if (!OpenOrSkip(320, 240, 60, kBackAndDepth)) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  std::array<GLfloat, 16> projection{};
  glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
  // (0, 0) is the top-left corner and (320, 240) the bottom-right one.
  EXPECT_FLOAT_EQ(projection[0], 2.0f / 320);
  EXPECT_FLOAT_EQ(projection[5], -2.0f / 240);
  EXPECT_FLOAT_EQ(projection[12], -1.0f);
  EXPECT_FLOAT_EQ(projection[13], 1.0f);
  std::array<GLfloat, 16> modelView{};
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(modelView[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  std::array<GLint, 4> viewport{};
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 320, 240}));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GraphicsSession, FullScreenRequestOpensEvenWhereFullScreenCannotBeHad) {
  if (!testsupport::OpenGlTestWindow()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  SetAppTitle("QV Test");
  ASSERT_TRUE(OpenGraphics(320, 240, 32, 0, kEngineFlags));
  EXPECT_EQ(GraphicsRefreshHz(), 60);  // 0 from the system counts as 60
  EXPECT_EQ(GraphicsDepth(), GraphicsFullScreen() ? 32 : 0);
  if (!GraphicsFullScreen()) {
    EXPECT_TRUE(Logged("full screen unavailable"));
  }
  // Whichever it became, it has the size asked for: the engine projects and picks in that size.
  EXPECT_EQ(GraphicsWidth(), 320);
  EXPECT_EQ(GraphicsHeight(), 240);
  std::array<GLint, 4> viewport{};
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 320, 240}));
  EXPECT_STREQ(SDL_GetWindowTitle(GraphicsWindow()), "QV Test");
  SetAppTitle("QV Other");
  EXPECT_STREQ(SDL_GetWindowTitle(GraphicsWindow()), "QV Other");
  EXPECT_EQ(AppTitle(), "QV Other");
}

TEST_F(GraphicsSession, DefaultFlipInAWindowKeepsToTheRefreshRate) {
  if (!OpenOrSkip(64, 64, 50, kBackAndDepth)) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  const Clock::time_point start = Clock::now();
  Flip();  // the first flip starts the rhythm
  for (int frame = 0; frame < 5; ++frame) Flip();
  // Five paced flips after the first at 50 Hz cannot take less than five periods of 20 ms.
  EXPECT_GE(Clock::now() - start, milliseconds(100));
}

TEST_F(GraphicsSession, ReadPixelsRefusesRectanglesOutsideTheWindow) {
  if (!OpenOrSkip(100, 80, 60, kBackAndDepth)) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  struct Case {
    int x, y, width, height;
    bool inside;
  };
  const Case cases[] = {{0, 0, 100, 80, true}, {99, 79, 1, 1, true},  {-1, 0, 1, 1, false},
                        {0, -1, 1, 1, false},  {100, 0, 1, 1, false}, {0, 79, 1, 2, false},
                        {0, 0, 0, 1, false},   {0, 0, 1, -1, false},  {50, 40, 51, 1, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> rgba;
    EXPECT_EQ(ReadPixels(c.x, c.y, c.width, c.height, rgba), c.inside) << c.x << "," << c.y << " " << c.width
                                                                      << "x" << c.height;
    if (c.inside) {
      EXPECT_EQ(rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
    }
  }
}

TEST_F(GraphicsSession, ReadPixelsGivesTheTopRowFirst) {
  if (!OpenOrSkip(100, 80, 60, kBackAndDepth)) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  SetClsColor(0, 0, 0);
  Cls();
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 80 - 1, 100, 1);  // GL's scissor counts from the bottom: this is the top row
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(ReadPixels(10, 0, 1, 2, rgba));
  EXPECT_EQ(rgba[0], 255);  // window row 0
  EXPECT_EQ(rgba[4], 0);    // window row 1
}

}  // namespace
}  // namespace platform
