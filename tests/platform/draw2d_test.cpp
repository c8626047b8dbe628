// Tests of 2D drawing: images placed, scaled and blended in window pixels, text, clearing, images that
// outlive a reopened window, and drawing inside whatever GL state a 3D frame left.
#include "platform/draw2d.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "platform/embedded.h"
#include "platform/graphics.h"
#include "support/gl_test_window.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

using Rgb = std::array<int, 3>;

// On a failed read this returns {-1, -1, -1}, which no real colour matches, so the comparison
// fails with a visible value instead of indexing an empty vector.
Rgb PixelAt(int x, int y) {
  std::vector<uint8_t> rgba;
  if (!ReadPixels(x, y, 1, 1, rgba)) return {-1, -1, -1};
  return {rgba[0], rgba[1], rgba[2]};
}

// Every channel must be within the tolerance; Near is also passed to EXPECT_PRED3 in the blend
// test.
bool Near(const Rgb& a, const Rgb& b, int tolerance) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

std::string Text(const Rgb& c) {
  // 40 characters fit the widest output: "(" plus three 11-character ints such as -2147483648, two
  // ", " separators and ")" make 39, plus the terminating zero.
  char text[40];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", c[0], c[1], c[2]);
  return text;
}

// One RGBA8888 pixel, in the byte order MakePixmap writes through PixelPtr.
struct Texel {
  uint8_t r, g, b, a;
};

// The texel list repeats cyclically in row-major order, so a one-element list fills the pixmap
// with one colour; the list must not be empty, or the modulo divides by zero.
PixmapRef MakePixmap(int width, int height, const std::vector<Texel>& texels) {
  PixmapRef pixmap = Pixmap::Create(width, height, PixelFormat::RGBA8888);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // For a 5x3 pixmap with 7 texels, pixel (x, y) takes texel (y*5+x) % 7, so consecutive rows
      // start with different colours.
      const Texel& t = texels[(y * width + x) % texels.size()];
      uint8_t* p = pixmap->PixelPtr(x, y);
      p[0] = t.r;
      p[1] = t.g;
      p[2] = t.b;
      p[3] = t.a;
    }
  }
  return pixmap;
}

// A 24-bit BMP file of the given rows (top row first), as any paint program writes it.
std::vector<uint8_t> BmpBytes(int width, int height, const std::vector<Rgb>& pixels) {
  // Each row is padded to a multiple of four bytes, so a width of 3 gives 9 bytes rounded up to
  // 12.
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const uint32_t imageBytes = rowBytes * height;
  const uint32_t fileBytes = 54 + imageBytes;
  std::vector<uint8_t> bytes(fileBytes, 0);
  // Writes value little-endian at offset at.
  auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, fileBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  bytes[26] = 1;   // planes
  bytes[28] = 24;  // bits per pixel
  put32(34, imageBytes);
  put32(38, 2835);
  put32(42, 2835);
  for (int y = 0; y < height; ++y) {
    const size_t row = 54 + static_cast<size_t>(height - 1 - y) * rowBytes;  // stored bottom row first
    for (int x = 0; x < width; ++x) {
      const Rgb& c = pixels[y * width + x];
      // Pixels are stored blue first, so red c[0] goes into the third byte.
      bytes[row + x * 3 + 0] = static_cast<uint8_t>(c[2]);
      bytes[row + x * 3 + 1] = static_cast<uint8_t>(c[1]);
      bytes[row + x * 3 + 2] = static_cast<uint8_t>(c[0]);
    }
  }
  return bytes;
}

// Each test starts from reset drawing settings, applied drawing state and a cleared window, and
// graphics log lines are collected into log_.
class Draw2D : public testing::Test {
 protected:
  void SetUp() override {
    QV_REQUIRE_GL();
    // The lambda captures this, so TearDown removes it before the fixture is destroyed; otherwise
    // later log lines would reach a dead vector.
    SetGraphicsLog([this](const std::string& line) { log_.push_back(line); });
    ResetDrawingSettings();
    ApplyDrawingState();
    Cls();
  }
  void TearDown() override {
    SetGraphicsLog(nullptr);
    ResetDrawingSettings();
  }
  // Every pixel of the rectangle has the colour (within the tolerance).
  void ExpectRect(int x, int y, int width, int height, const Rgb& colour, int tolerance = 0) {
    // ASSERT_TRUE inside a void helper returns only from the helper at the first wrong pixel, so
    // one bad rectangle reports one failure instead of one per pixel.
    for (int row = y; row < y + height; ++row) {
      for (int column = x; column < x + width; ++column) {
        const Rgb seen = PixelAt(column, row);
        ASSERT_TRUE(Near(seen, colour, tolerance))
            << "at " << column << "," << row << ": " << Text(seen) << " instead of " << Text(colour);
      }
    }
  }
  // Every pixel that touches the rectangle from outside is background (black).
  void ExpectBlackAround(int x, int y, int width, int height) {
    // Checks a one-pixel ring including its corners: columns x-1 to x+width on the rows just above
    // and below, then the rows between on both sides.
    for (int column = x - 1; column <= x + width; ++column) {
      EXPECT_EQ(PixelAt(column, y - 1), (Rgb{0, 0, 0})) << column << "," << y - 1;
      EXPECT_EQ(PixelAt(column, y + height), (Rgb{0, 0, 0})) << column << "," << y + height;
    }
    for (int row = y; row < y + height; ++row) {
      EXPECT_EQ(PixelAt(x - 1, row), (Rgb{0, 0, 0})) << x - 1 << "," << row;
      EXPECT_EQ(PixelAt(x + width, row), (Rgb{0, 0, 0})) << x + width << "," << row;
    }
  }

  std::vector<std::string> log_;
};

TEST_F(Draw2D, ImagePixelsLandAtTheirWindowPixels) {
  const std::vector<Texel> texels = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255}, {255, 255, 0, 255},
                                     {0, 255, 255, 255}, {255, 0, 255, 255}, {128, 64, 32, 255}};
  ImageRef image = Image::FromPixmap(MakePixmap(5, 3, texels));
  ASSERT_NE(image, nullptr);
  DrawImage(image, 50, 40);
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(ReadPixels(50, 40, 5, 3, rgba));
  // The read is indexed row-major from (50, 40), so the test expects ReadPixels to return rows in
  // the same top-to-bottom order as the pixmap; a flipped or shifted image would change colours,
  // because rows do not repeat.
  for (int i = 0; i < 15; ++i) {
    const Texel& t = texels[i % texels.size()];
    EXPECT_EQ((Rgb{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]}), (Rgb{t.r, t.g, t.b})) << "pixel " << i;
  }
  ExpectBlackAround(50, 40, 5, 3);
}

TEST_F(Draw2D, HandleAndScalePlaceTheImage) {
  struct Case {
    const char* name;
    float handleX, handleY;
    float scaleX, scaleY;
    float x, y;
    int left, top, width, height;  // where it must appear
  };
  // Placement is position minus handle times scale, with size times scale: in the scaled-handle
  // case handle (2, 3) becomes (4, 6), giving top-left (36, 34) and size 8x12; the mirrored 4-wide
  // image placed at 60 covers columns 56 to 59.
  const Case cases[] = {
      {"plain", 0, 0, 1, 1, 20, 30, 20, 30, 4, 6},
      {"handle moves it up and left", 2, 3, 1, 1, 20, 30, 18, 27, 4, 6},
      {"mid handle", 2, 3, 1, 1, 100, 100, 98, 97, 4, 6},
      {"scale stretches from the place", 0, 0, 3, 2, 20, 30, 20, 30, 12, 12},
      {"handle is scaled too", 2, 3, 2, 2, 40, 40, 36, 34, 8, 12},
      {"negative scale mirrors to the left", 0, 0, -1, 1, 60, 30, 56, 30, 4, 6},
  };
  ImageRef image = Image::FromPixmap(MakePixmap(4, 6, {{250, 200, 100, 255}}));
  ASSERT_NE(image, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing per case keeps pixels from the previous placement out of the ring check.
    Cls();
    image->SetHandle(c.handleX, c.handleY);
    SetScale(c.scaleX, c.scaleY);
    DrawImage(image, c.x, c.y);
    ExpectRect(c.left, c.top, c.width, c.height, {250, 200, 100});
    ExpectBlackAround(c.left, c.top, c.width, c.height);
  }
  // For the 4x6 image the middle handle is (2, 3), the handle used in the middle-handle case.
  image->MidHandle();
  EXPECT_FLOAT_EQ(image->HandleX(), 2.0f);
  EXPECT_FLOAT_EQ(image->HandleY(), 3.0f);
}

TEST_F(Draw2D, BlendModesCombineWithWhatIsOnScreen) {
  // Left pixel opaque, right pixel fully transparent, over a grey-brown background.
  const Rgb background{100, 60, 20};
  const Rgb source{200, 40, 80};
  ImageRef image = Image::FromPixmap(MakePixmap(2, 1, {{200, 40, 80, 255}, {200, 40, 80, 0}}));
  ASSERT_NE(image, nullptr);
  struct Case {
    const char* name;
    BlendMode mode;
    float alpha;
    Rgb colour;
    Rgb left, right;
  };
  // Expected values from the numbers: half alpha gives 200*0.5+100*0.5=150, 40*0.5+60*0.5=50 and
  // 80*0.5+20*0.5=50; light adds 100+200, clamped to 255, 60+40=100 and 20+80=100; shade
  // multiplies 100*200/255≈78, 60*40/255≈9 and 20*80/255≈6, and applies even where alpha is zero;
  // the tint 128 turns blue 80 into about 40.
  const Case cases[] = {
      {"solid ignores alpha", BlendMode::Solid, 0.5f, {255, 255, 255}, source, source},
      {"solid tinted by the colour", BlendMode::Solid, 1.0f, {255, 0, 128}, {200, 0, 40}, {200, 0, 40}},
      {"mask drops transparent pixels", BlendMode::Mask, 1.0f, {255, 255, 255}, source, background},
      {"alpha blends by pixel alpha", BlendMode::Alpha, 1.0f, {255, 255, 255}, source, background},
      {"alpha blends by the set alpha", BlendMode::Alpha, 0.5f, {255, 255, 255}, {150, 50, 50}, background},
      {"light adds", BlendMode::Light, 1.0f, {255, 255, 255}, {255, 100, 100}, background},
      {"shade multiplies", BlendMode::Shade, 1.0f, {255, 255, 255}, {78, 9, 6}, {78, 9, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetClsColor(background[0], background[1], background[2]);
    Cls();
    SetBlend(c.mode);
    SetAlpha(c.alpha);
    SetColor(c.colour[0], c.colour[1], c.colour[2]);
    DrawImage(image, 10, 10);
    // A tolerance of 2 absorbs rounding in the blend arithmetic.
    EXPECT_PRED3(Near, PixelAt(10, 10), c.left, 2) << Text(PixelAt(10, 10));
    EXPECT_PRED3(Near, PixelAt(11, 10), c.right, 2) << Text(PixelAt(11, 10));
  }
}

TEST_F(Draw2D, TextIsDrawnInTheColourAndStaysWithinFifteenPixels) {
  SetColor(255, 0, 0);
  // The descenders g, j, p, q, y and the _ and | glyphs probe the bottom of the 15-pixel limit.
  const std::string text = "Elements: Pictures/gjpqy_|";
  DrawText(text, 30, 60);
  const int width = TextWidth(text);
  const int height = TextHeight(text);
  EXPECT_LE(height, 15);
  EXPECT_GT(width, 0);
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(ReadPixels(0, 45, 320, 45, rgba));  // rows 45 .. 89
  int red = 0;
  for (int row = 0; row < 45; ++row) {
    for (int column = 0; column < 320; ++column) {
      const uint8_t* p = &rgba[(row * 320 + column) * 4];
      // Any non-black pixel counts as text and must be exactly red, so glyph edges must not be
      // blended with the background.
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      EXPECT_EQ((Rgb{p[0], p[1], p[2]}), (Rgb{255, 0, 0}));
      const int y = 45 + row;
      ASSERT_GE(y, 60);
      ASSERT_LT(y, 60 + 15) << "text reaches below 15 pixels";
      ASSERT_GE(column, 30);
      ASSERT_LT(column, 30 + width);
      ++red;
    }
  }
  // Requiring more than 100 red pixels keeps the test from passing when nothing is drawn.
  EXPECT_GT(red, 100);
}

TEST_F(Draw2D, BytesOutsidePrintableAsciiDrawAsQuestionMarks) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {{"UTF-8 letter", "\xC3\xA4"}, {"DEL and a control byte", std::string("\x7F\x01")},
                        {"high bytes", "\xFF\x80"}};
  std::vector<uint8_t> expected;
  DrawText("??", 10, 10);
  ASSERT_TRUE(ReadPixels(10, 10, 30, 15, expected));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cls();
    DrawText(c.text, 10, 10);
    std::vector<uint8_t> seen;
    ASSERT_TRUE(ReadPixels(10, 10, 30, 15, seen));
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(TextWidth(c.text), TextWidth("??"));
  }
}

// Width follows the widest line, height grows by line, and empty text measures zero both ways.
TEST_F(Draw2D, TextMeasures) {
  EXPECT_EQ(TextWidth(""), 0);
  EXPECT_EQ(TextHeight(""), 0);
  EXPECT_GT(TextWidth("WW"), TextWidth("W"));
  EXPECT_EQ(TextWidth("ab\nabcd"), TextWidth("abcd"));
  EXPECT_GT(TextHeight("a\nb"), TextHeight("a"));
}

TEST_F(Draw2D, ClsClearsTheWholeWindowWhateverMasksAndScissorTheFrameLeft) {
  // The scissor box, colour mask and depth mask would each restrict a plain clear; Cls must clear
  // the whole window anyway and then put these settings back.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 4, 4);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  SetClsColor(10, 20, 30);
  Cls();
  // The frame's own settings are back.
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  GLboolean colourMask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  EXPECT_FALSE(colourMask[0]);
  // The test restores the masks and scissor itself, so the rest of the test and later tests start
  // from normal state.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  EXPECT_EQ(PixelAt(300, 200), (Rgb{10, 20, 30}));
  // (0, 0) lies inside the 4x4 scissor box and (300, 200) outside it, so both regions were
  // cleared.
  EXPECT_EQ(PixelAt(0, 0), (Rgb{10, 20, 30}));
  // The depth buffer was cleared too: a far depth test passes everywhere.
  float depth = 0;
  glReadPixels(300, 20, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_FLOAT_EQ(depth, 1.0f);
}

TEST_F(Draw2D, DrawingWorksInsideA3DStateAndLeavesItAsItWas) {
  // What a rendered frame may leave: lighting, fog, depth test, culling of everything, a small
  // viewport and scissor, a perspective projection, wire frame, and a black texture on unit 1.
  GLuint black = 0;
  glGenTextures(1, &black);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, black);
  // With the default modulate texture environment, this black texture would darken anything drawn
  // while unit 1 stays active.
  const uint8_t blackTexel[4] = {0, 0, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blackTexel);
  // A NEAREST minification filter makes the single-level texture complete; with the default
  // mipmapping filter it would count as incomplete and have no effect.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glEnable(GL_FOG);
  glEnable(GL_DEPTH_TEST);
  // GL_NEVER, culling both faces, the 8x8 viewport and scissor, and line mode would each hide or
  // distort ordinary drawing, so the pixel checks show that drawing overrides them, and the
  // queries after drawing show they are restored.
  glDepthFunc(GL_NEVER);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT_AND_BACK);
  glViewport(0, 0, 8, 8);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 8, 8);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(0, 0, -5);

  ImageRef image = Image::FromPixmap(MakePixmap(6, 4, {{40, 160, 220, 255}}));
  SetClsColor(0, 0, 0);
  Cls();
  DrawImage(image, 200, 150);
  SetColor(255, 255, 0);
  DrawText("Hi", 20, 180);

  std::array<GLint, 4> viewport{};
  glGetIntegerv(GL_VIEWPORT, viewport.data());
  EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 8, 8}));
  GLint activeUnit = 0, matrixMode = 0, polygonMode[2] = {0, 0};
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  EXPECT_EQ(activeUnit, GL_TEXTURE1);
  EXPECT_EQ(matrixMode, GL_MODELVIEW);
  EXPECT_EQ(polygonMode[0], GL_LINE);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));  // of unit 1
  std::array<GLfloat, 16> modelView{};
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
  EXPECT_FLOAT_EQ(modelView[14], -5.0f);
  // Neither drawing nor restoring the frame's state may leave a GL error.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Back to a plain state to look at the result.
  glDeleteTextures(1, &black);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_SCISSOR_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // Reapplies the 2D settings before reading, as SetUp does.
  ApplyDrawingState();
  ExpectRect(200, 150, 6, 4, {40, 160, 220});
  int yellow = 0;
  for (int y = 180; y < 195; ++y) {
    // Counts exactly yellow pixels in the 15 rows below the text origin across the measured width.
    for (int x = 20; x < 20 + TextWidth("Hi"); ++x) yellow += PixelAt(x, y) == Rgb{255, 255, 0} ? 1 : 0;
  }
  EXPECT_GT(yellow, 10);
}

TEST_F(Draw2D, AnImageSurvivesClosingAndReopeningTheGraphics) {
  // Colours alternate along the rows: A B A / B A B.
  const Rgb a{10, 220, 30}, b{240, 5, 90};
  ImageRef image = Image::FromPixmap(MakePixmap(3, 2, {{10, 220, 30, 255}, {240, 5, 90, 255}}));
  auto expectImageAt = [&](int x, int y) {
    // i % 3 is the column and i / 3 the row, and even i is colour a.
    for (int i = 0; i < 6; ++i) ExpectRect(x + i % 3, y + i / 3, 1, 1, i % 2 == 0 ? a : b);
  };
  DrawImage(image, 7, 9);
  expectImageAt(7, 9);
  EXPECT_NE(image->Texture(), 0u);

  // The generation must change across the reopen; the texture reads 0 after closing, and the same
  // pixels appear after reopening, so the image keeps what it needs to rebuild its texture in the
  // new context.
  const uint64_t generation = GraphicsContextGeneration();
  CloseGraphics();
  EXPECT_EQ(image->Texture(), 0u);  // nothing to draw into
  ASSERT_TRUE(testsupport::OpenGlTestWindow());
  ASSERT_NE(GraphicsContextGeneration(), generation);
  Cls();
  DrawImage(image, 7, 9);
  expectImageAt(7, 9);
}

TEST_F(Draw2D, ReleasingAnImageFreesItsTexture) {
  ImageRef image = Image::FromPixmap(MakePixmap(2, 2, {{1, 2, 3, 255}}));
  const GLuint texture = image->Texture();
  ASSERT_NE(texture, 0u);
  EXPECT_TRUE(glIsTexture(texture));
  // This drops the only reference held here, and the texture name must then no longer be a
  // texture.
  image.reset();
  EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(Draw2D, ImagesWiderThanTheLargestTextureAreShrunkNotLost) {
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  ASSERT_GT(maxSide, 0);
  // One pixel wider than GL_MAX_TEXTURE_SIZE: Width still reports the pixmap width, a texture is
  // still made, and a tolerance of 1 allows for resampling when the first 320 columns are
  // compared.
  ImageRef image = Image::FromPixmap(MakePixmap(maxSide + 1, 1, {{90, 180, 45, 255}}));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), maxSide + 1);
  DrawImage(image, 0, 20);
  EXPECT_NE(image->Texture(), 0u);
  ExpectRect(0, 20, 320, 1, {90, 180, 45}, 1);
}

TEST_F(Draw2D, LoadImageReadsFilesAndEmbeddedFiles) {
  const std::vector<Rgb> pixels = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {9, 99, 199}, {0, 0, 0}};
  const std::vector<uint8_t> bytes = BmpBytes(3, 2, pixels);
  const testsupport::TempFolder folder;
  const std::string path = folder.Write("image.bmp", bytes);
  // Static, so the registered bytes stay alive for the rest of the program; the assignment
  // refreshes them on each run.
  static std::vector<uint8_t> embeddedBytes;
  embeddedBytes = bytes;
  RegisterEmbedded("Test/draw2d_image.bmp", embeddedBytes.data(), embeddedBytes.size());

  // The same checks run for the file path and for the "incbin::" name of the registered copy.
  for (const std::string& source : {path, std::string("incbin::Test/draw2d_image.bmp")}) {
    SCOPED_TRACE(source);
    Cls();
    ImageRef image = LoadImage(source);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 3);
    EXPECT_EQ(image->Height(), 2);
    DrawImage(image, 100, 50);
    // Pixels were listed top row first, so pixel i sits at column i % 3 and row i / 3, which shows
    // the BMP's bottom-up row order is undone.
    for (int i = 0; i < 6; ++i) ExpectRect(100 + i % 3, 50 + i / 3, 1, 1, pixels[i]);
  }
}

// Each bad input must draw nothing, so the final check finds the whole 320x240 area still black; a
// NaN handle is ignored and leaves the handle at 0.
TEST_F(Draw2D, BadInputDrawsNothingAndLogs) {
  log_.clear();
  EXPECT_EQ(LoadImage("no/such/picture.png"), nullptr);
  EXPECT_FALSE(log_.empty());
  EXPECT_EQ(Image::FromPixmap(nullptr), nullptr);

  ImageRef image = Image::FromPixmap(MakePixmap(2, 2, {{255, 255, 255, 255}}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  DrawImage(nullptr, 10, 10);
  DrawImage(image, nan, 10);
  DrawImage(image, 10, inf);
  DrawText("x", nan, 0);
  image->SetHandle(nan, 0);
  EXPECT_FLOAT_EQ(image->HandleX(), 0.0f);
  ExpectRect(0, 0, 320, 240, {0, 0, 0});
}

// Runs without the fixture, since it only reads settings back.
TEST(DrawSettings, OutOfRangeValuesAreClampedAndNonFiniteOnesIgnored) {
  ResetDrawingSettings();
  SetAlpha(2.0f);
  EXPECT_FLOAT_EQ(GetAlpha(), 1.0f);
  SetAlpha(-0.5f);
  EXPECT_FLOAT_EQ(GetAlpha(), 0.0f);
  SetAlpha(0.25f);
  SetAlpha(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(GetAlpha(), 0.25f);

  SetColor(300, -5, 128);
  EXPECT_EQ(GetColorRed(), 255);
  EXPECT_EQ(GetColorGreen(), 0);
  EXPECT_EQ(GetColorBlue(), 128);

  SetScale(2.0f, 0.5f);
  // The infinite value is ignored for both axes, not only x.
  SetScale(std::numeric_limits<float>::infinity(), 1.0f);
  EXPECT_FLOAT_EQ(GetScaleX(), 2.0f);
  EXPECT_FLOAT_EQ(GetScaleY(), 0.5f);

  SetBlend(BlendMode::Light);
  EXPECT_EQ(GetBlend(), BlendMode::Light);
  // Both 9 and 0 end as Solid.
  SetBlend(static_cast<BlendMode>(9));
  EXPECT_EQ(GetBlend(), BlendMode::Solid);
  SetBlend(static_cast<BlendMode>(0));
  EXPECT_EQ(GetBlend(), BlendMode::Solid);

  // Reset brings back alpha 1, colour white and scale 1.
  ResetDrawingSettings();
  EXPECT_FLOAT_EQ(GetAlpha(), 1.0f);
  EXPECT_EQ(GetColorGreen(), 255);
  EXPECT_FLOAT_EQ(GetScaleX(), 1.0f);
}

}  // namespace
}  // namespace platform
