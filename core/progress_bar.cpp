// The loading screen's bar: its images, one frame of it, and its fades.
#include "core/progress_bar.h"

#include <algorithm>
#include <cstdint>

#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/graphics.h"

int ProgressVisible = 0;
platform::ImageRef ProgressBarImage;
platform::ImageRef ProgressBarBackImage;
platform::ImageRef ProgressBarLabelImage;

namespace {

constexpr int kFadeInMs = 700;
// The label sits this far above the bar; its lower part frames the bar.
constexpr float kLabelRise = 65.0f;

}  // namespace

int InitProgressBar() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  ProgressBarImage = platform::LoadImage("incbin::Data/ProgressBar.png");
  ProgressBarBackImage = platform::LoadImage("incbin::Data/ProgressBarBack.png");
  ProgressBarLabelImage = platform::LoadImage("incbin::Data/ProgressBarLabel.png");
  return 0;
}

int ShowProgress(float fraction, int clear, int render, float alpha) {
  // FadeProgress sets ProgressVisible to 1 before it draws, so the ShowProgress calls inside the
  // fade see the bar as visible and do not start a second fade.
  if (!ProgressVisible) FadeProgress(0, kFadeInMs);
  if (clear) platform::Cls();
  if (render) RenderWorld();

  BeginPlen2D();
  platform::SetBlend(platform::BlendMode::Alpha);
  platform::SetAlpha(alpha);
  const int width = platform::GraphicsWidth();
  const int height = platform::GraphicsHeight();
  // The bar's top sits nine tenths of the way down the screen: a height of 1080 gives y = 972.
  const float y = static_cast<float>(height) - 0.1f * static_cast<float>(height);
  const int barWidth = ProgressBarImage ? ProgressBarImage->Width() : 0;
  // The bar is centred using integer halves: a 1920 wide screen and a 500 wide bar give x = 710.
  // Without a bar image the width is 0 and the bar starts at the centre.
  const float x = static_cast<float>(width / 2 - barWidth / 2);
  platform::DrawImage(ProgressBarBackImage, x, y);
  platform::SetScale(fraction, 1.0f);
  platform::DrawImage(ProgressBarImage, x, y);
  // The scale is reset before the label so that only the bar is squeezed to the fill.
  platform::SetScale(1.0f, 1.0f);
  platform::DrawImage(ProgressBarLabelImage, x, y - kLabelRise);
  EndPlen2D();
  platform::Flip();
  return 0;
}

int FadeProgress(int out, int ms) {
  const int64_t start = platform::MilliSecs();
  ProgressVisible = 1;
  // The loop follows the clock rather than a frame count. If ms is 0 or negative, no frame is
  // drawn.
  for (int64_t now = platform::MilliSecs(); now < start + ms; now = platform::MilliSecs()) {
    float t = static_cast<float>(now - start) / static_cast<float>(ms);
    if (out) t = 1.0f - t;
    ShowProgress(out ? 1.0f : 0.0f, 1, 1, std::clamp(t, 0.0f, 1.0f));
  }
  // Alpha is put back to 1 so that later 2D drawing is not left at the fade's last opacity.
  platform::SetAlpha(1.0f);
  if (out) ProgressVisible = 0;
  return 0;
}

int ResetProgress() {
  ProgressVisible = 0;
  return 0;
}
