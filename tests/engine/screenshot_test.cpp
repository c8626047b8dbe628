// Screenshot tests: a small lit scene (a textured sprite, a cube, a blended card in front) rendered
// at 320 x 240 and compared with reference pictures in tests/engine/reference/. Run with
// QV_UPDATE_REFERENCE=1 to rewrite the references from the current rendering (look at them first).
#include "engine/global.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/camera.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/primitives.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "platform/graphics.h"
#include "platform/pixmap.h"
#include "support/graphics_required.h"
#include "tests/engine/mesh_fixture.h"

namespace {

namespace fs = std::filesystem;

// The window size given to Graphics3D and the only size a picture may have: Capture reads exactly
// this many pixels, and RenderAndCompare fails when a capture or a reference has any other width.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Software rasterisers differ slightly between versions: a pixel counts as different when a
// channel is off by more than this, and a picture matches while few enough pixels differ.
constexpr int kChannelTolerance = 12;
// Out of 320 x 240 = 76800 pixels this allows 384 differing ones, since 384 / 76800 is exactly
// 0.005 and only a larger fraction fails; the 385th differing pixel fails the picture.
constexpr double kMaxDifferingFraction = 0.005;

// RGB, top row first.
struct Image {
  // A width of 0 marks a capture or load that failed, and callers check the width for that.
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Built from __FILE__, so the references are found next to this source file whatever the working
// directory of the test run.
fs::path ReferenceFolder() { return fs::path(__FILE__).parent_path() / "reference"; }

// Only the exact value "1" asks for a rewrite; an unset, empty or other value leaves the
// references alone and compares.
bool UpdateRequested() {
  const char* value = std::getenv("QV_UPDATE_REFERENCE");
  return value != nullptr && std::string(value) == "1";
}

// The static flag makes Graphics3D run at most once per process, even when it fails; later calls
// only report whether graphics are open.
bool Open3D() {
  static bool tried = false;
  if (!tried) {
    tried = true;
    TGlobal::Graphics3D(kWidth, kHeight, 0, 2, 60);
    TTexture::ClearTextureFilters();
  }
  return platform::GraphicsOpen();
}

// Drops the alpha channel: pixel p's bytes 4p to 4p+2 become 3p to 3p+2. When the read fails the
// width stays 0, which the width check in RenderAndCompare turns into a failure.
Image Capture() {
  Image image;
  std::vector<uint8_t> rgba;
  if (!platform::ReadPixels(0, 0, kWidth, kHeight, rgba)) return image;
  image.width = kWidth;
  image.height = kHeight;
  // The size is computed in size_t so that the product never runs in int.
  image.rgb.resize(static_cast<size_t>(kWidth) * kHeight * 3);
  for (size_t p = 0; p < static_cast<size_t>(kWidth) * kHeight; ++p) {
    for (int c = 0; c < 3; ++c) image.rgb[3 * p + c] = rgba[4 * p + c];
  }
  return image;
}

// Writes a 24-bit picture (PNG or BMP by the file's extension).
bool SaveImage(const fs::path& path, const Image& image) {
  // Writes one Image row at a time into the 24-bit bitmap, placing each channel by FreeImage's
  // channel offsets rather than assuming their order.
  FIBITMAP* bitmap = FreeImage_Allocate(image.width, image.height, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                        FI_RGBA_BLUE_MASK);
  if (bitmap == nullptr) return false;
  for (int y = 0; y < image.height; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, image.height - 1 - y);  // FreeImage rows run bottom-up
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* pixel = &image.rgb[3 * (static_cast<size_t>(y) * image.width + x)];
      line[3 * x + FI_RGBA_RED] = pixel[0];
      line[3 * x + FI_RGBA_GREEN] = pixel[1];
      line[3 * x + FI_RGBA_BLUE] = pixel[2];
    }
  }
  // The format comes from the extension; an unknown one returns false without writing, and the
  // bitmap is unloaded whether or not the save worked.
  const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path.string().c_str());
  const bool saved = format != FIF_UNKNOWN && FreeImage_Save(format, bitmap, path.string().c_str(), 0) != 0;
  FreeImage_Unload(bitmap);
  return saved;
}

// Converts whatever the file holds to RGB888, so a reference compares byte for byte with a
// Capture; a missing or unconvertible file gives an image of width 0.
Image LoadImage(const fs::path& path) {
  Image image;
  platform::PixmapRef pixmap = platform::LoadPixmap(path.string());
  if (!pixmap) return image;
  pixmap = pixmap->Convert(platform::PixelFormat::RGB888);
  if (!pixmap) return image;
  image.width = pixmap->Width();
  image.height = pixmap->Height();
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = pixmap->Row(y);
    image.rgb.insert(image.rgb.end(), row, row + 3 * image.width);
  }
  return image;
}

struct Difference {
  double fraction;  // of pixels with a channel off by more than the tolerance
  int largest;      // largest channel difference anywhere
};

// Starts from the worst result, so pictures of different sizes count as entirely different. For
// each pixel the largest channel difference decides: (100, 50, 20) against (110, 50, 40) gives 20,
// which is over 12, so the pixel differs and largest becomes at least 20.
Difference Compare(const Image& a, const Image& b) {
  Difference result{1.0, 255};
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return result;
  size_t differing = 0;
  int largest = 0;
  for (size_t p = 0; p < a.rgb.size(); p += 3) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a.rgb[p + c]) - int(b.rgb[p + c])));
    largest = std::max(largest, worst);
    if (worst > kChannelTolerance) ++differing;
  }
  // The differing count is divided by the pixel count, not the byte count, so the fraction is per
  // pixel.
  result.fraction = static_cast<double>(differing) / (a.rgb.size() / 3);
  result.largest = largest;
  return result;
}

// A 64 x 64 picture of four differently coloured checkered quarters, so a flipped or turned
// texture shows.
Image CheckerTexture() {
  // Quarter index (y / 32) * 2 + x / 32 runs 0 to 3 from top left to bottom right, and 8-pixel
  // squares alternate with a third of the colour: at (8, 0) the index is 0 and (1 + 0) % 2 is 1,
  // so the pixel is 230 / 3 = 76, 13, 13.
  Image image{64, 64, std::vector<uint8_t>(64 * 64 * 3)};
  const uint8_t quarters[4][3] = {{230, 40, 40}, {240, 210, 40}, {40, 90, 230}, {240, 240, 240}};
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint8_t* colour = quarters[(y / 32) * 2 + x / 32];
      const bool dark = ((x / 8) + (y / 8)) % 2 == 1;
      for (int c = 0; c < 3; ++c) image.rgb[3 * (y * 64 + x) + c] = dark ? colour[c] / 3 : colour[c];
    }
  }
  return image;
}

// Each test builds the scene, renders once and compares; TearDown switches anti-aliasing off, sets
// ambient light back to 127.5 per channel and clears the world, so no test leaves a scene behind
// for the next.
class ScreenshotTest : public MeshWorld {
 protected:
  void SetUp() override {
    MeshWorld::SetUp();
    if (!Open3D()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
    TGlobal::screen_width = kWidth;
    TGlobal::screen_height = kHeight;
    // The folder is named after the process id, so two runs at once do not share the texture file.
    folder_ = fs::temp_directory_path() / ("qv_screenshot_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    // Drains the GL error queue so the error check after rendering sees only errors of this test.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    TGlobal::AntiAlias(0);
    TGlobal::AmbientLight(127.5f, 127.5f, 127.5f);
    TGlobal::ClearWorld(1, 0, 1);
    MeshWorld::TearDown();
    std::error_code ignored;
    // The error_code overload keeps a missing or undeletable folder from throwing during teardown.
    fs::remove_all(folder_, ignored);
  }

  // ASSERT inside this void helper returns only from the helper, so every caller checks
  // HasFatalFailure before rendering.
  void BuildScene() {
    TGlobal::AmbientLight(70, 70, 80);
    auto camera = TCamera::CreateCamera(nullptr);
    camera->CameraClsColor(30, 40, 60);
    camera->PositionEntity(0, 1.5f, -6, 1);
    camera->RotateEntity(12, 0, 0, 1);

    auto light = TLight::CreateLight(1, nullptr);
    ASSERT_TRUE(light);
    light->RotateEntity(40, -30, 0, 1);

    auto cube = CreateCube(nullptr);
    ASSERT_TRUE(cube);
    cube->PositionEntity(1.3f, 0, 1, 1);
    cube->RotateEntity(20, 35, 0, 1);
    cube->EntityColor(230, 140, 40);

    // The texture is written to the temporary folder and read back through the engine's loader, so
    // no texture file has to live beside the references.
    const fs::path texture_file = folder_ / "checker.png";
    ASSERT_TRUE(SaveImage(texture_file, CheckerTexture()));
    auto texture = TTexture::LoadTexture(texture_file.string(), TTexture::kColour);
    ASSERT_TRUE(texture);
    auto picture = TSprite::CreateSprite(nullptr);
    picture->EntityTexture(texture, 0, 0);
    picture->PositionEntity(-1.5f, 0.4f, 1.5f, 1);
    picture->RotateSprite(10);

    // In front of both, half see-through, wider than tall.
    auto card = TSprite::CreateSprite(nullptr);
    // The card is the only entity with alpha below 1, which TheComparisonRejectsADifferentScene
    // relies on to find and hide it; at z = -2 it stands between the camera at -6 and the other
    // objects.
    card->EntityColor(80, 220, 120);
    card->EntityAlpha(0.5f);
    card->ScaleSprite(2.4f, 0.5f);
    card->PositionEntity(0, -0.4f, -2, 1);
  }

  // Renders a frame and compares it with the named reference (or rewrites it on request).
  void RenderAndCompare(const std::string& name) {
    TGlobal::RenderWorld();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << name;
    const Image actual = Capture();
    ASSERT_EQ(actual.width, kWidth) << name;

    const fs::path reference = ReferenceFolder() / (name + ".png");
    // While rewriting, the test is skipped instead of passed, so a rewrite can never look like a
    // match; GTEST_SKIP also returns before any comparison.
    if (UpdateRequested()) {
      ASSERT_TRUE(SaveImage(reference, actual)) << reference;
      GTEST_SKIP() << "rewrote " << reference;
    }
    const Image expected = LoadImage(reference);
    // Width 0 covers both a missing and an unreadable reference, since LoadImage returns an empty
    // image for each.
    ASSERT_EQ(expected.width, kWidth) << "no reference " << reference
                                      << "; run with QV_UPDATE_REFERENCE=1 to make it";
    const Difference difference = Compare(actual, expected);
    // The failure is not fatal; the rendering is saved to the working directory for inspection,
    // and a failed save is ignored.
    if (difference.fraction > kMaxDifferingFraction) {
      const fs::path saved = fs::current_path() / ("screenshot_actual_" + name + ".png");
      SaveImage(saved, actual);
      ADD_FAILURE() << name << ": " << difference.fraction * 100 << "% of pixels differ by more than "
                    << kChannelTolerance << " (largest " << difference.largest << "); this rendering is in "
                    << saved;
    }
  }

  // Per-process temporary folder made in SetUp and removed in TearDown.
  fs::path folder_;
};

TEST_F(ScreenshotTest, SceneMatchesItsReference) {
  BuildScene();
  // BuildScene may have stopped at a failed ASSERT, leaving a half-built scene that must not be
  // compared.
  if (HasFatalFailure()) return;
  RenderAndCompare("scene");
}

TEST_F(ScreenshotTest, AntiAliasedSceneMatchesItsReference) {
  GLint accum_bits = 0;
  glGetIntegerv(GL_ACCUM_RED_BITS, &accum_bits);
  // Anti-aliasing needs the accumulation buffer, so a context without one cannot produce this
  // picture.
  if (accum_bits == 0) GTEST_SKIP() << "the context has no accumulation buffer";
  BuildScene();
  if (HasFatalFailure()) return;
  TGlobal::AntiAlias(4);
  RenderAndCompare("scene_antialiased");
}

// The comparison itself must notice a wrong picture: a scene without its card is not the scene.
TEST_F(ScreenshotTest, TheComparisonRejectsADifferentScene) {
  BuildScene();
  if (HasFatalFailure()) return;
  // Needs the plain scene's reference; the hidden card must push both the share of differing
  // pixels and the largest difference over their limits, or the comparison would accept a wrong
  // picture.
  const Image expected = LoadImage(ReferenceFolder() / "scene.png");
  if (expected.width == 0) GTEST_SKIP() << "no reference yet";
  for (const auto& entity : entity_list) {
    if (auto* sprite = dynamic_cast<TSprite*>(entity.get()); sprite && sprite->brush.alpha < 1.0f) {
      sprite->HideEntity();
    }
  }
  TGlobal::RenderWorld();
  const Difference difference = Compare(Capture(), expected);
  EXPECT_GT(difference.fraction, kMaxDifferingFraction);
  EXPECT_GT(difference.largest, kChannelTolerance);
}

}  // namespace
