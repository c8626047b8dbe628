// Tests of the loading screen: the bar's place and fill on a 640 x 480 screen, its opacity, the fades
// and the flag they leave behind.
#include "core/progress_bar.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "support/graphics_required.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// 640 / 2 - 800 / 2 and 480 - 48: the bar starts 80 pixels left of the screen.
constexpr int kBarLeft = -80;
constexpr int kBarTop = 432;

struct Rgb {
  int red, green, blue;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

Rgb ScreenPixel(int x, int y) {
  std::vector<uint8_t> rgba;
  if (!platform::ReadPixels(x, y, 1, 1, rgba)) return {-1, -1, -1};
  return {rgba[0], rgba[1], rgba[2]};
}

// The image's own pixel, scaled by an opacity over a black screen.
Rgb ImagePixel(const platform::ImageRef& image, int x, int y, float opacity = 1.0f) {
  const uint8_t* pixel = image->Pixels()->Row(y) + x * 4;
  return {static_cast<int>(pixel[0] * opacity + 0.5f), static_cast<int>(pixel[1] * opacity + 0.5f),
          static_cast<int>(pixel[2] * opacity + 0.5f)};
}

bool Near(const Rgb& a, const Rgb& b, int tolerance = 12) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

class ProgressBar : public ::testing::Test {
 protected:
  void SetUp() override {
    InitEngineModule();
    InitProgressBar();
    platform::ResetDrawingSettings();
    Graphics3D(kWidth, kHeight, 0, 2, 60);
    if (!platform::GraphicsOpen()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
    ASSERT_TRUE(ProgressBarImage && ProgressBarBackImage && ProgressBarLabelImage);
    ProgressVisible = 1;  // most tests draw single frames, without the fade-in
  }
  void TearDown() override {
    platform::SetClockSource(nullptr);
    ResetProgress();
  }

  // A clock that moves on by stepMs at every reading.
  void SteppingClock(int64_t stepMs) {
    platform::SetClockSource([this, stepMs] { return clockMs_ += stepMs; });
  }

  int64_t clockMs_ = 0;
};

TEST(ProgressBarImages, HaveTheirSizesAndFormats) {
  InitProgressBar();
  ASSERT_TRUE(ProgressBarImage && ProgressBarBackImage && ProgressBarLabelImage);
  EXPECT_EQ(ProgressBarImage->Width(), 800);
  EXPECT_EQ(ProgressBarImage->Height(), 15);
  EXPECT_EQ(ProgressBarBackImage->Width(), 800);
  EXPECT_EQ(ProgressBarBackImage->Height(), 15);
  EXPECT_EQ(ProgressBarLabelImage->Width(), 800);
  EXPECT_EQ(ProgressBarLabelImage->Height(), 115);
  // The label is clear where the bar shows through it and inked where its text is.
  int inked = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 800; ++x) inked += ProgressBarLabelImage->Pixels()->Row(y)[x * 4 + 3] > 128;
  }
  EXPECT_GT(inked, 500);
  for (int x = 10; x < 790; x += 10) EXPECT_EQ(ProgressBarLabelImage->Pixels()->Row(72)[x * 4 + 3], 0) << x;
}

TEST_F(ProgressBar, DrawsTroughBarAndLabelAtTheirPlaceOn640By480) {
  ShowProgress(0.5f, 1, 1, 1.0f);
  // Half filled: the bar covers window columns 0 .. 319 (image columns 80 .. 399 of the squeezed bar),
  // the trough shows from column 320 on.
  const int middle = kBarTop + 7;
  EXPECT_TRUE(Near(ScreenPixel(300, middle), ImagePixel(ProgressBarImage, 0, 7))) << ScreenPixel(300, middle);
  EXPECT_TRUE(Near(ScreenPixel(318, middle), ImagePixel(ProgressBarImage, 0, 7)));
  EXPECT_TRUE(Near(ScreenPixel(322, middle), ImagePixel(ProgressBarBackImage, 400, 7)))
      << ScreenPixel(322, middle);
  EXPECT_TRUE(Near(ScreenPixel(600, middle), ImagePixel(ProgressBarBackImage, 680, 7)));
  // Top and bottom rows of the trough, and nothing of it one row outside.
  EXPECT_TRUE(Near(ScreenPixel(500, kBarTop), ImagePixel(ProgressBarBackImage, 580, 0)))
      << ScreenPixel(500, kBarTop);
  EXPECT_TRUE(Near(ScreenPixel(500, kBarTop + 14), ImagePixel(ProgressBarBackImage, 580, 14)));
  EXPECT_TRUE(Near(ScreenPixel(500, kBarTop - 1), {0, 0, 0})) << ScreenPixel(500, kBarTop - 1);
  EXPECT_TRUE(Near(ScreenPixel(500, kBarTop + 15), {0, 0, 0})) << ScreenPixel(500, kBarTop + 15);
  // The label's inked pixels land 65 rows above the bar, shifted left like the bar.
  int matching = 0, inked = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 100; x < 700; x += 3) {
      const uint8_t* label = ProgressBarLabelImage->Pixels()->Row(y) + x * 4;
      if (label[3] != 255) continue;
      ++inked;
      matching += Near(ScreenPixel(x + kBarLeft, kBarTop - 65 + y), ImagePixel(ProgressBarLabelImage, x, y));
    }
  }
  ASSERT_GT(inked, 50);
  EXPECT_GE(matching, inked * 95 / 100);
}

TEST_F(ProgressBar, FillAndOpacityFollowTheArguments) {
  struct Case {
    float fraction, alpha;
    int barEnd;  // first window column of the trough
  };
  for (const Case& c : {Case{0.25f, 1.0f, 120}, Case{0.75f, 0.5f, 520}, Case{1.0f, 1.0f, kWidth}}) {
    SCOPED_TRACE(c.fraction);
    ShowProgress(c.fraction, 1, 1, c.alpha);
    const int middle = kBarTop + 7;
    EXPECT_TRUE(Near(ScreenPixel(c.barEnd - 3, middle), ImagePixel(ProgressBarImage, 0, 7, c.alpha)))
        << ScreenPixel(c.barEnd - 3, middle);
    if (c.barEnd < kWidth) {
      EXPECT_TRUE(Near(ScreenPixel(c.barEnd + 3, middle), ImagePixel(ProgressBarBackImage, 400, 7, c.alpha)))
          << ScreenPixel(c.barEnd + 3, middle);
    }
  }
}

TEST_F(ProgressBar, FirstShowFadesAnEmptyBarInFor700Ms) {
  ProgressVisible = 0;
  SteppingClock(100);
  ShowProgress(1.0f, 1, 1, 1.0f);
  EXPECT_EQ(ProgressVisible, 1);
  EXPECT_GE(clockMs_, 700);
  EXPECT_FLOAT_EQ(platform::GetAlpha(), 1.0f);
  // A second show draws at once.
  const int64_t before = clockMs_;
  ShowProgress(1.0f, 1, 1, 1.0f);
  EXPECT_EQ(clockMs_, before);
}

TEST_F(ProgressBar, FadesDrawTheirLastFrameAtTheRightOpacityAndFill) {
  // Readings at 100, 200 ... : the last frame of a 700 ms fade is drawn at 600 ms, 6/7 of the way.
  const int middle = kBarTop + 7;
  SteppingClock(100);
  FadeProgress(0, 700);
  EXPECT_EQ(ProgressVisible, 1);
  EXPECT_FLOAT_EQ(platform::GetAlpha(), 1.0f);
  // Fading in shows an empty bar: the trough all along, at 6/7 opacity.
  EXPECT_TRUE(Near(ScreenPixel(100, middle), ImagePixel(ProgressBarBackImage, 180, 7, 6.0f / 7.0f)))
      << ScreenPixel(100, middle);

  clockMs_ = 0;
  FadeProgress(1, 500);
  EXPECT_EQ(ProgressVisible, 0);
  EXPECT_FLOAT_EQ(platform::GetAlpha(), 1.0f);
  // Fading out shows a full bar, its last frame at 1 - 4/5 opacity.
  EXPECT_TRUE(Near(ScreenPixel(600, middle), ImagePixel(ProgressBarImage, 0, 7, 0.2f), 6))
      << ScreenPixel(600, middle);
}

TEST_F(ProgressBar, ResetForgetsTheBarSoTheNextLoadFadesItInAgain) {
  SteppingClock(100);
  ProgressVisible = 1;
  ResetProgress();
  EXPECT_EQ(ProgressVisible, 0);
  EXPECT_EQ(clockMs_, 0);  // nothing drawn
  ShowProgress(0.5f, 1, 1, 1.0f);
  EXPECT_GE(clockMs_, 700);
  EXPECT_EQ(ProgressVisible, 1);
}

}  // namespace
