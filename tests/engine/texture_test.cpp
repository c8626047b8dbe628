// Tests of TTexture: loading from picture files made here, flags, filters, the cache, frames, mip
// chains, power-of-two sizes, cube maps, freeing and bad input.
#include "engine/texture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <FreeImage.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/brush.h"
#include "engine/engine_state.h"
#include "engine/global.h"
#include "platform/files.h"
#include "platform/pixmap.h"
#include "tests/support/gl_test_window.h"

namespace {

namespace fs = std::filesystem;

// Four bytes in GL_RGBA / GL_UNSIGNED_BYTE order, so a vector of Rgba can take glGetTexImage
// output directly; the defaulted == lets EXPECT_EQ compare pixels.
struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

// Prints the channels as numbers rather than as raw characters in test failure messages.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

using ColourAt = std::function<Rgba(int x, int y)>;  // y = 0 is the picture's top row

// Writes a picture with FreeImage; `alpha` picks 32-bit over 24-bit pixels.
bool WritePicture(const std::string& path, int width, int height, const ColourAt& colour,
                  bool alpha = false, FREE_IMAGE_FORMAT format = FIF_PNG) {
  // 24-bit pixels have no alpha byte, so the callback's `a` is dropped for them.
  const int bpp = alpha ? 32 : 24;
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                        FI_RGBA_BLUE_MASK);
  if (!bitmap) return false;
  for (int y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);  // FreeImage stores bottom-up
    for (int x = 0; x < width; ++x) {
      const Rgba c = colour(x, y);
      // Pixels are packed at bpp / 8 bytes, and FI_RGBA_* give the channel offsets FreeImage uses
      // on this platform.
      BYTE* pixel = line + x * (bpp / 8);
      pixel[FI_RGBA_RED] = c.r;
      pixel[FI_RGBA_GREEN] = c.g;
      pixel[FI_RGBA_BLUE] = c.b;
      if (alpha) pixel[FI_RGBA_ALPHA] = c.a;
    }
  }
  const bool saved = FreeImage_Save(format, bitmap, path.c_str(), 0) != 0;
  // The bitmap is unloaded whether or not the save succeeded.
  FreeImage_Unload(bitmap);
  return saved;
}

bool WriteSolid(const std::string& path, int width, int height, Rgba colour = {200, 100, 50, 255}) {
  return WritePicture(path, width, height, [colour](int, int) { return colour; });
}

// Level `level` of a 2D texture name (or of a cube face target bound to `name`), top row first.
std::vector<Rgba> ReadTexture(GLenum bind_target, GLenum image_target, GLuint name, int level,
                              int& width, int& height) {
  // The texture is left bound after the read.
  glBindTexture(bind_target, name);
  glGetTexLevelParameteriv(image_target, level, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(image_target, level, GL_TEXTURE_HEIGHT, &height);
  std::vector<Rgba> pixels(static_cast<size_t>(width) * height);
  // Pack alignment 1 makes GL write rows with no padding, matching the tightly packed vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // An empty level (width or height 0) skips the read, so no pointer into an empty vector is
  // handed to GL.
  if (!pixels.empty()) glGetTexImage(image_target, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

std::vector<Rgba> ReadTexture2D(GLuint name, int level, int& width, int& height) {
  return ReadTexture(GL_TEXTURE_2D, GL_TEXTURE_2D, name, level, width, height);
}

Rgba PixmapAt(const platform::PixmapRef& pixmap, int x, int y) {
  // Four bytes are read, so callers use this only on RGBA8888 pixmaps.
  const uint8_t* p = pixmap->PixelPtr(x, y);
  return {p[0], p[1], p[2], p[3]};
}

bool Cached(const std::shared_ptr<TTexture>& texture) {
  // Linear search of the global texture cache by pointer identity.
  for (const auto& t : texture_list) {
    if (t == texture) return true;
  }
  return false;
}

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitEngineModule();
    QV_REQUIRE_GL();
    // Emptying the shared cache and filter list first keeps each test independent of the ones
    // before it.
    FreeAllTextures();
    TTexture::ClearTextureFilters();
    saved_folder_ = platform::CurrentFolder();
    // One folder per process and test name keeps runs and tests apart; tests then write and load
    // pictures by relative names inside it.
    folder_ = fs::temp_directory_path() /
              ("qv_texture_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_TRUE(platform::ChangeFolder(folder_.string()));
  }

  void TearDown() override {
    FreeAllTextures();
    TTexture::ClearTextureFilters();
    platform::ChangeFolder(saved_folder_);
    // remove_all with an error code cannot throw, so TearDown finishes even if removal fails.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  static void FreeAllTextures() {
    TList<TTexture> all = texture_list;  // FreeTexture edits the list
    for (const auto& texture : all) texture->FreeTexture();
  }

  std::string saved_folder_;
  fs::path folder_;
};

// ---- pure helpers ----

TEST(TexturePow2, SmallestPowerOfTwoNotBelow) {
  // Every result is a power of two not below n; any input of 0 or below gives 1.
  struct Case {
    int n, expected;
  } cases[] = {{1, 1}, {3, 4}, {256, 256}, {257, 512}, {0, 1}, {-5, 1}, {2, 2}, {1000, 1024}};
  for (const Case& c : cases) EXPECT_EQ(TTexture::Pow2Size(c.n), c.expected) << "n = " << c.n;
}

TEST(TextureApplyAlpha, AlphaIsTheTruncatedMeanOfTheColour) {
  auto source = platform::Pixmap::Create(3, 1, platform::PixelFormat::RGB888);
  // Alpha becomes (r + g + b) / 3 with truncation: (30 + 60 + 91) / 3 = 60.33 gives 60, 765 / 3
  // gives 255 and 2 / 3 gives 0.
  const uint8_t bytes[] = {30, 60, 91, 255, 255, 255, 0, 0, 2};
  std::copy(std::begin(bytes), std::end(bytes), source->Row(0));
  platform::PixmapRef result = TTexture::ApplyAlpha(source);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->Format(), platform::PixelFormat::RGBA8888);
  EXPECT_EQ(PixmapAt(result, 0, 0), (Rgba{30, 60, 91, 60}));
  EXPECT_EQ(PixmapAt(result, 1, 0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(PixmapAt(result, 2, 0), (Rgba{0, 0, 2, 0}));
  EXPECT_EQ(TTexture::ApplyAlpha(nullptr), nullptr);
}

TEST(TextureAdjust, OnlyNonPowerOfTwoSidesAreResized) {
  auto square = platform::Pixmap::Create(64, 16, platform::PixelFormat::RGBA8888);
  // 64 x 16 already has power-of-two sides, so the same pixmap object comes back.
  EXPECT_EQ(TTexture::AdjustPixmap(square), square);
  auto odd = platform::Pixmap::Create(300, 200, platform::PixelFormat::RGBA8888);
  platform::PixmapRef adjusted = TTexture::AdjustPixmap(odd);
  ASSERT_NE(adjusted, nullptr);
  // 300 x 200 becomes 512 x 256, with each side rounded up on its own.
  EXPECT_EQ(adjusted->Width(), 512);
  EXPECT_EQ(adjusted->Height(), 256);
  EXPECT_EQ(TTexture::AdjustPixmap(nullptr), nullptr);
}

TEST(TextureFileAbs, RelativeNamesJoinTheCurrentFolder) {
  const std::string here = platform::CurrentFolder();
  // CurrentFolder may or may not end in a slash, so the expected prefix adds one only when needed.
  const std::string prefix = here.back() == '/' ? here : here + "/";
  // Backslashes become forward slashes, and names starting with a drive letter, a slash or
  // incbin:: are kept as they are instead of being joined.
  struct Case {
    std::string name, expected;
  } cases[] = {
      {"pic.png", prefix + "pic.png"},
      {"a\\b\\pic.png", prefix + "a/b/pic.png"},
      {"C:\\pics\\pic.png", "C:/pics/pic.png"},
      {"/srv/pics/pic.png", "/srv/pics/pic.png"},
      {"incbin::Data/spark.png", "incbin::Data/spark.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(TTexture::FileAbs(c.name), c.expected) << c.name;
}

TEST(TextureSettings, TransformSettersStoreWhatDrawingUses) {
  TTexture texture;
  // ScaleTexture stores reciprocals, so 2 and 4 become 0.5 and 0.25.
  texture.ScaleTexture(2, 4);
  EXPECT_EQ(texture.u_scale, 0.5f);
  EXPECT_EQ(texture.v_scale, 0.25f);
  // PositionTexture stores the offset negated.
  texture.PositionTexture(0.1f, 0);
  EXPECT_EQ(texture.u_pos, -0.1f);
  EXPECT_EQ(texture.v_pos, 0.0f);
  texture.RotateTexture(30);
  texture.TextureBlend(3);
  texture.TextureCoords(1);
  texture.SetCubeFace(4);
  texture.SetCubeMode(2);
  EXPECT_EQ(texture.angle, 30.0f);
  EXPECT_EQ(texture.blend, 3);
  EXPECT_EQ(texture.coords, 1);
  EXPECT_EQ(texture.cube_face, 4);
  EXPECT_EQ(texture.cube_mode, 2);
}

TEST(TextureSettings, ZeroScaleKeepsTheMatrixFinite) {
  TTexture texture;
  texture.ScaleTexture(2, 4);
  // A zero scale leaves that axis as it was, while the other axis still takes 1 / 0.5 = 2.
  texture.ScaleTexture(0, 0.5f);
  EXPECT_EQ(texture.u_scale, 0.5f);  // unchanged rather than infinite
  EXPECT_EQ(texture.v_scale, 2.0f);
}

TEST(TextureSettings, MipmapSizesHalveDownToOne) {
  TTexture texture;
  texture.width = 256;
  texture.height = 64;
  // Each level halves both sides but never below 1: level 6 is 256 >> 6 = 4 by 64 >> 6 = 1, and
  // level 7 is 2 by 1. Levels above no_mipmaps or below 0 read 0.
  texture.no_mipmaps = 8;
  struct Case {
    int level, width, height;
  } cases[] = {{0, 256, 64}, {2, 64, 16}, {6, 4, 1}, {7, 2, 1}, {8, 1, 1}, {9, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(texture.MipmapWidth(c.level), c.width) << "level " << c.level;
    EXPECT_EQ(texture.MipmapHeight(c.level), c.height) << "level " << c.level;
  }
}

TEST(TextureBrush, GetBrushTextureReadsALayer) {
  auto texture = std::make_shared<TTexture>();
  TBrush brush;
  // The texture goes in layer 6, so layer 0 reads null, as do 8, -1 and a null brush.
  brush.BrushTexture(texture, 0, 6);
  EXPECT_EQ(TTexture::GetBrushTexture(&brush, 6), texture);
  EXPECT_EQ(TTexture::GetBrushTexture(&brush, 0), nullptr);
  EXPECT_EQ(TTexture::GetBrushTexture(&brush, 8), nullptr);
  EXPECT_EQ(TTexture::GetBrushTexture(&brush, -1), nullptr);
  EXPECT_EQ(TTexture::GetBrushTexture(nullptr, 0), nullptr);
}

// ---- files ----

TEST_F(TextureTest, FileFindFallsBackToTheBareName) {
  // FileFind tries the name as given, then its last path part split on either slash, and rewrites
  // the name to what it tried last.
  ASSERT_TRUE(WriteSolid("pic.png", 4, 4));
  fs::create_directory("folder");
  struct Case {
    std::string name;
    bool found;
    std::string left;
  } cases[] = {
      {"pic.png", true, "pic.png"},
      {"a/b/pic.png", true, "pic.png"},
      {"a\\b\\pic.png", true, "pic.png"},
      {"x\\y/z\\pic.png", true, "pic.png"},
      {"a/b/missing.png", false, "missing.png"},
      {"folder", true, "folder"},  // a folder counts as found; loading it must still fail
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(TTexture::FileFind(name), c.found) << c.name;
    EXPECT_EQ(name, c.left) << c.name;
  }
}

TEST_F(TextureTest, LoadedSizesArePowersOfTwo) {
  struct Case {
    int width, height, expected_width, expected_height;
  } cases[] = {{300, 200, 512, 256}, {256, 64, 256, 64}, {1, 1, 1, 1}, {3, 5, 4, 8}, {17, 2, 32, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const std::string name = "size_" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
    ASSERT_TRUE(WriteSolid(name, c.width, c.height));
    std::shared_ptr<TTexture> texture = TTexture::LoadTexture(name, 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->TextureWidth(), c.expected_width);
    EXPECT_EQ(texture->TextureHeight(), c.expected_height);
    EXPECT_EQ(texture->pixmap->Width(), c.width);  // the source is kept as it was
    int w = 0, h = 0;
    // The GL level-0 image has the padded size, so the upload is resized from the kept source.
    ReadTexture2D(texture->gltex[0], 0, w, h);
    EXPECT_EQ(w, c.expected_width);
    EXPECT_EQ(h, c.expected_height);
    // Without flag 8 no mip chain is built.
    EXPECT_EQ(texture->CountMipmaps(), 0);
  }
}

TEST_F(TextureTest, LoadFillsNamesFlagsAndDefaults) {
  ASSERT_TRUE(WriteSolid("pic.png", 8, 8));
  // FileFind drops the folders, so `file` keeps the bare name while TextureName is the absolute
  // path in the current folder.
  std::shared_ptr<TTexture> texture = TTexture::LoadTexture("sub/dir/pic.png", 1);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->file, "pic.png");
  EXPECT_EQ(texture->TextureName(), (folder_ / "pic.png").string());
  EXPECT_EQ(texture->flags, 1);
  // A loaded texture's default blend is 2.
  EXPECT_EQ(texture->blend, 2);
  EXPECT_EQ(texture->no_frames, 1);
  ASSERT_EQ(texture->gltex.size(), 1u);
  EXPECT_EQ(glIsTexture(texture->gltex[0]), GL_TRUE);
  EXPECT_TRUE(texture->HasGLNames());
  EXPECT_TRUE(Cached(texture));
}

TEST_F(TextureTest, UploadKeepsThePicturesTopRowFirst) {
  // Top half red, bottom half blue, in a picture with alpha and one without.
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "32-bit" : "24-bit");
    const std::string name = alpha ? "halves32.png" : "halves24.png";
    ASSERT_TRUE(WritePicture(name, 4, 4, [](int, int y) {
      return y < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    }, alpha));
    std::shared_ptr<TTexture> texture = TTexture::LoadTexture(name, 1);
    ASSERT_NE(texture, nullptr);
    int w = 0, h = 0;
    std::vector<Rgba> pixels = ReadTexture2D(texture->gltex[0], 0, w, h);
    ASSERT_EQ(pixels.size(), 16u);
    // glGetTexImage returns row 0 of the upload first: that must be the picture's top.
    EXPECT_EQ(pixels[0], (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixels[15], (Rgba{0, 0, 255, 255}));
  }
}

TEST_F(TextureTest, AlphaAndMaskFlagsChangeTheSource) {
  // Columns: black, grey (30, 60, 91), white; the picture has no alpha channel.
  const Rgba colours[] = {{0, 0, 0, 255}, {30, 60, 91, 255}, {255, 255, 255, 255}};
  ASSERT_TRUE(WritePicture("cols.png", 3, 1, [&](int x, int) { return colours[x]; }));
  ASSERT_TRUE(WritePicture("cols_alpha.png", 3, 1, [&](int x, int) {
    Rgba c = colours[x];
    c.a = 77;
    return c;
  }, true));
  // Flag 2 takes alpha from the colour mean (0, 60, 255, as ApplyAlpha gives), flag 4 makes only
  // pure black transparent, and a picture with its own alpha keeps it under either flag.
  struct Case {
    const char* file;
    int flags;
    uint8_t alpha[3];
  } cases[] = {
      {"cols.png", 1, {255, 255, 255}},
      {"cols.png", 2, {0, 60, 255}},              // alpha from the colour
      {"cols.png", 4, {0, 255, 255}},             // black is transparent
      {"cols_alpha.png", 2, {77, 77, 77}},        // a picture with alpha keeps it
      {"cols_alpha.png", 1, {77, 77, 77}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " flags " << c.flags);
    std::shared_ptr<TTexture> texture = TTexture::LoadTexture(c.file, c.flags);
    ASSERT_NE(texture, nullptr);
    // Every load ends in RGBA8888, whether or not the source had an alpha channel.
    ASSERT_EQ(texture->pixmap->Format(), platform::PixelFormat::RGBA8888);
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(PixmapAt(texture->pixmap, x, 0).a, c.alpha[x]) << "x " << x;
      // None of the flags change the colour bytes.
      EXPECT_EQ(PixmapAt(texture->pixmap, x, 0).r, colours[x].r) << "x " << x;
    }
  }
}

// ---- cache and filters ----

TEST_F(TextureTest, CacheGivesTheSameTextureForTheSameFileAndSettings) {
  ASSERT_TRUE(WriteSolid("pic.png", 8, 8));
  std::shared_ptr<TTexture> first = TTexture::LoadTexture("pic.png", 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TTexture::LoadTexture("pic.png", 1), first);
  EXPECT_EQ(TTexture::LoadTexture("elsewhere/pic.png", 1), first);  // found by its bare name
  // Frame layout is not part of the key.
  EXPECT_EQ(TTexture::LoadAnimTexture("pic.png", 1, 4, 4, 0, 4), first);
  EXPECT_EQ(texture_list.size(), 1u);

  // Flags are part of the key: 3 differs from 1, so a second entry is made.
  std::shared_ptr<TTexture> alpha = TTexture::LoadTexture("pic.png", 3);
  ASSERT_NE(alpha, nullptr);
  EXPECT_NE(alpha, first);
  EXPECT_EQ(texture_list.size(), 2u);

  // A texture with another blend to fill is not the cached one.
  auto blended = std::make_shared<TTexture>();
  blended->TextureBlend(3);
  EXPECT_EQ(TTexture::LoadTexture("pic.png", 1, blended), blended);
  // The filled texture joins the cache as a third entry.
  EXPECT_EQ(texture_list.size(), 3u);
}

TEST_F(TextureTest, TwoBrushesFromOneFileCompareEqual) {
  ASSERT_TRUE(WriteSolid("pic.png", 8, 8));
  std::shared_ptr<TBrush> a = TBrush::LoadBrush("pic.png", 1, 1, 1);
  std::shared_ptr<TBrush> b = TBrush::LoadBrush("pic.png", 1, 1, 1);
  ASSERT_NE(a->tex[0], nullptr);
  EXPECT_EQ(a->no_texs, 1);
  // CompareBrushes gives 1 for matching brushes; both of these hold the one cached texture for
  // flags 1.
  EXPECT_EQ(TBrush::CompareBrushes(a.get(), b.get()), 1);
  std::shared_ptr<TBrush> masked = TBrush::LoadBrush("pic.png", 5, 1, 1);
  // Flags 5 make a different cached texture, so these brushes compare unequal with 0.
  EXPECT_EQ(TBrush::CompareBrushes(a.get(), masked.get()), 0);
}

TEST_F(TextureTest, DefaultFilterAddsColourAndMipmaps) {
  ASSERT_TRUE(WriteSolid("pic.png", 16, 4));
  // An empty filter text matches every name, so its flags 9 are added to the requested 0.
  TTexture::TextureFilter("", 9);
  std::shared_ptr<TTexture> texture = TTexture::LoadTexture("pic.png", 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->flags, 9);
  EXPECT_EQ(texture->CountMipmaps(), 4);  // 16x4, 8x2, 4x1, 2x1, 1x1

  TTexture::ClearTextureFilters();
  EXPECT_TRUE(filter_list.empty());
  // With the filters cleared, flags 0 is a different key from 9, so a new texture is made.
  std::shared_ptr<TTexture> plain = TTexture::LoadTexture("pic.png", 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->flags, 0);
  EXPECT_NE(plain, texture);
}

TEST_F(TextureTest, FiltersMatchNamesBeforeTheCacheIsAsked) {
  ASSERT_TRUE(WriteSolid("pic.png", 4, 4));
  ASSERT_TRUE(WritePicture("pic.bmp", 4, 4, [](int, int) { return Rgba{1, 2, 3, 255}; }, false,
                           FIF_BMP));
  std::shared_ptr<TTexture> with_alpha = TTexture::LoadTexture("pic.png", 3);
  // ".png" matches by substring and adds 2, and 1 | 2 = 3, so the next load finds the entry made
  // with flags 3.
  TTexture::TextureFilter(".png", 2);
  TTexture::TextureFilter("PIC", 64);  // case-sensitive: matches nothing here
  EXPECT_EQ(TTexture::LoadTexture("pic.png", 1), with_alpha);
  // The .bmp name matches neither filter, so its flags stay 1.
  std::shared_ptr<TTexture> bitmap = TTexture::LoadTexture("pic.bmp", 1);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->flags, 1);
}

// ---- frames ----

TEST_F(TextureTest, FramesAreCutRowByRowFromTheFirstFrame) {
  // A 4 x 2 grid of 8 x 8 cells, each cell a colour that names it.
  const auto cell_colour = [](int column, int row) {
    // Column times 60 and row times 200 make all eight cells distinct.
    return Rgba{static_cast<uint8_t>(column * 60), static_cast<uint8_t>(row * 200), 7, 255};
  };
  ASSERT_TRUE(WritePicture("grid.png", 32, 16,
                           [&](int x, int y) { return cell_colour(x / 8, y / 8); }));
  // Frame n is cell (n mod 4, n div 4), read row by row from the top, so frame 5 is column 1 of
  // row 1. The first frame wraps modulo the 8 cells, so 11 is frame 3.
  struct Case {
    int first, count;
    std::vector<std::pair<int, int>> cells;
  } cases[] = {
      {5, 3, {{1, 1}, {2, 1}, {3, 1}}},
      {2, 4, {{2, 0}, {3, 0}, {0, 1}, {1, 1}}},
      {0, 8, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}}},
      {11, 1, {{3, 0}}},  // the first frame wraps around the grid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count);
    // Because frame layout is not part of the cache key, the cache is emptied each round so that a
    // previous case's frames cannot be returned.
    FreeAllTextures();
    std::shared_ptr<TTexture> texture = TTexture::LoadAnimTexture("grid.png", 1, 8, 8, c.first, c.count);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->no_frames, static_cast<int>(c.cells.size()));
    ASSERT_EQ(texture->gltex.size(), c.cells.size());
    // Each frame is a texture of its own, one cell in size.
    EXPECT_EQ(texture->TextureWidth(), 8);
    for (size_t i = 0; i < c.cells.size(); ++i) {
      int w = 0, h = 0;
      std::vector<Rgba> pixels = ReadTexture2D(texture->gltex[i], 0, w, h);
      ASSERT_EQ(pixels.size(), 64u);
      const Rgba expected = cell_colour(c.cells[i].first, c.cells[i].second);
      // The first and last pixels both having the cell colour show that the frame covers one whole
      // cell rather than parts of two.
      EXPECT_EQ(pixels[0], expected) << "frame " << i;
      EXPECT_EQ(pixels[63], expected) << "frame " << i;
    }
  }
}

TEST_F(TextureTest, BadFrameArgumentsGiveNullOrClamp) {
  ASSERT_TRUE(WriteSolid("grid.png", 32, 16));
  struct Refused {
    const char* what;
    int frame_width, frame_height;
  } refused[] = {
      {"wider than the image", 64, 8},
      {"taller than the image", 8, 32},
      {"zero width only", 0, 8},
      {"zero height only", 8, 0},
      {"negative width", -8, 8},
  };
  // Frames that do not fit the 32 x 16 picture, or that have a zero or negative side, give null
  // and leave no cache entry.
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TTexture::LoadAnimTexture("grid.png", 1, c.frame_width, c.frame_height, 0, 1),
              nullptr);
    EXPECT_TRUE(texture_list.empty());
  }

  // Counts are clamped to the grid: first 6 asking for 5 leaves frames 6 and 7, a zero or negative
  // count gives one frame, and first -3 asking for 8 gives all 8.
  struct Clamped {
    const char* what;
    int first, count, frames;
  } clamped[] = {
      {"count past the grid", 6, 5, 2},
      {"count of zero", 0, 0, 1},
      {"negative count", 3, -4, 1},
      {"negative first frame", -3, 8, 8},
  };
  for (const Clamped& c : clamped) {
    SCOPED_TRACE(c.what);
    FreeAllTextures();
    std::shared_ptr<TTexture> texture = TTexture::LoadAnimTexture("grid.png", 1, 8, 8, c.first, c.count);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->no_frames, c.frames);
    ASSERT_EQ(texture->gltex.size(), static_cast<size_t>(c.frames));
    for (GLuint name : texture->gltex) EXPECT_EQ(glIsTexture(name), GL_TRUE);
  }
}

// ---- mip chain ----

TEST_F(TextureTest, MipmappedUploadHalvesEachLevel) {
  // 256 x 64 with flag 8 builds a chain down to 1 x 1, 8 levels below the base because the longer
  // side is 2^8.
  ASSERT_TRUE(WriteSolid("wide.png", 256, 64, {10, 20, 30, 255}));
  std::shared_ptr<TTexture> texture = TTexture::LoadTexture("wide.png", 8);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->CountMipmaps(), 8);
  const int sizes[][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4},
                          {8, 2},    {4, 1},    {2, 1},   {1, 1}};
  for (int level = 0; level <= 8; ++level) {
    int w = 0, h = 0;
    std::vector<Rgba> pixels = ReadTexture2D(texture->gltex[0], level, w, h);
    EXPECT_EQ(w, sizes[level][0]) << "level " << level;
    EXPECT_EQ(h, sizes[level][1]) << "level " << level;
    EXPECT_EQ(texture->MipmapWidth(level), sizes[level][0]);
    EXPECT_EQ(texture->MipmapHeight(level), sizes[level][1]);
    ASSERT_FALSE(pixels.empty());
    // A solid colour survives averaging, so the last pixel of every level keeps it.
    EXPECT_EQ(pixels.back(), (Rgba{10, 20, 30, 255})) << "level " << level;
  }
  EXPECT_EQ(texture->MipmapWidth(9), 0);
  // Row length must be back at 0 after the upload; any other value would apply to every later
  // pixel upload in this context.
  GLint row_length = -1;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
  EXPECT_EQ(row_length, 0);
}

// ---- failures ----

TEST_F(TextureTest, MissingCorruptAndFolderFilesGiveNullAndLeaveNoEntry) {
  ASSERT_TRUE(WriteSolid("good.png", 4, 4));
  std::shared_ptr<TTexture> good = TTexture::LoadTexture("good.png", 1);
  ASSERT_NE(good, nullptr);
  {
    std::ofstream garbage("corrupt.png", std::ios::binary);
    // The file starts like a PNG but holds no picture.
    garbage << "\x89PNG\r\n\x1a\n this is not a picture at all";
  }
  std::ofstream("empty.png").close();
  fs::create_directory("folder.png");
  std::vector<std::string> lines;
  // The hook collects debug lines, and the missing file is reported by the bare name FileFind
  // leaves.
  TTexture::SetDebugHook([&lines](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(TTexture::LoadTexture("some/folder/missing.png", 1), nullptr);
  TTexture::SetDebugHook(nullptr);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "ERROR: Cannot find texture: missing.png");

  for (const char* name : {"missing.png", "corrupt.png", "empty.png", "folder.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TTexture::LoadTexture(name, 1), nullptr);
    EXPECT_EQ(TTexture::LoadTexture(name, 1), nullptr);  // and again: no broken cache entry
    // Cube map loading refuses each bad file the same way.
    EXPECT_EQ(TTexture::LoadCubeMapTexture(name, 1), nullptr);
    // Only the good texture stays in the cache after every failure.
    ASSERT_EQ(texture_list.size(), 1u);
    EXPECT_EQ(texture_list.front(), good);
  }
  // Once the file is mended it loads.
  ASSERT_TRUE(WriteSolid("corrupt.png", 4, 4));
  // No entry was kept for the failed loads, so once the file is rewritten a fresh load succeeds.
  std::shared_ptr<TTexture> mended = TTexture::LoadTexture("corrupt.png", 1);
  ASSERT_NE(mended, nullptr);
  EXPECT_TRUE(mended->HasGLNames());
}

TEST_F(TextureTest, FailedReloadLeavesAGivenTextureAsItWas) {
  ASSERT_TRUE(WriteSolid("pic.png", 4, 4));
  std::shared_ptr<TTexture> texture = TTexture::LoadTexture("pic.png", 1);
  ASSERT_NE(texture, nullptr);
  const GLuint name = texture->gltex[0];
  // 64 x 64 frames cannot fit the 4 x 4 picture, so refilling the given texture fails with null
  // while the texture keeps its cache entry, GL name and pixmap.
  EXPECT_EQ(TTexture::LoadAnimTexture("pic.png", 1, 64, 64, 0, 1, texture), nullptr);
  EXPECT_TRUE(Cached(texture));
  EXPECT_EQ(texture->gltex[0], name);
  EXPECT_EQ(glIsTexture(name), GL_TRUE);
  EXPECT_NE(texture->pixmap, nullptr);
}

// ---- freeing ----

TEST_F(TextureTest, FreeTextureReleasesEveryName) {
  // 16 x 16 cut into 8 x 8 frames gives four frames, each with its own GL name.
  ASSERT_TRUE(WriteSolid("grid.png", 16, 16));
  std::shared_ptr<TTexture> texture = TTexture::LoadAnimTexture("grid.png", 1, 8, 8, 0, 4);
  ASSERT_NE(texture, nullptr);
  const std::vector<unsigned int> names = texture->gltex;
  ASSERT_EQ(names.size(), 4u);
  for (GLuint name : names) ASSERT_EQ(glIsTexture(name), GL_TRUE);

  TBrush brush;
  // The brush holds a shared pointer in layer 0, which keeps the object alive after FreeTexture.
  brush.BrushTexture(texture, 3, 0);
  // FreeTexture returns 0, deletes every name, leaves the cache and drops both kinds of pixmap.
  EXPECT_EQ(texture->FreeTexture(), 0);
  for (GLuint name : names) EXPECT_EQ(glIsTexture(name), GL_FALSE);
  EXPECT_FALSE(Cached(texture));
  EXPECT_EQ(texture->pixmap, nullptr);
  EXPECT_TRUE(texture->cube_pixmap.empty());

  // The brush still holds a valid object that says it has nothing to draw.
  ASSERT_EQ(brush.tex[0], texture);
  EXPECT_FALSE(brush.tex[0]->HasGLNames());
  // Once its names are gone, FrameName gives 0, OpenGL's name for no texture.
  EXPECT_EQ(brush.tex[0]->FrameName(brush.tex_frame), 0u);
  EXPECT_EQ(brush.tex[0]->BackBufferToTex(0, 3), 0);  // nothing to copy into; no GL error
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  texture->FreeTexture();  // twice is harmless

  // A new load of the file makes a fresh texture.
  std::shared_ptr<TTexture> again = TTexture::LoadTexture("grid.png", 1);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, texture);
}

// ---- empty textures and cube maps ----

TEST_F(TextureTest, CreateTextureMakesZeroedFrames) {
  // 8 x 4 with three frames keeps one pixmap with the frames side by side (24 x 4) and one GL name
  // per frame.
  std::shared_ptr<TTexture> texture = TTexture::CreateTexture(8, 4, 1, 3);
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(Cached(texture));
  EXPECT_EQ(texture->no_frames, 3);
  EXPECT_EQ(texture->pixmap->Width(), 24);
  EXPECT_EQ(texture->pixmap->Height(), 4);
  ASSERT_EQ(texture->gltex.size(), 3u);
  EXPECT_NE(texture->gltex[0], texture->gltex[1]);
  int w = 0, h = 0;
  std::vector<Rgba> pixels = ReadTexture2D(texture->gltex[2], 0, w, h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  ASSERT_EQ(pixels.size(), 32u);
  // New frames are zero in every channel, alpha included.
  EXPECT_EQ(pixels[31], (Rgba{0, 0, 0, 0}));

  // Refilling a texture replaces its names instead of losing them.
  const std::vector<unsigned int> old_names = texture->gltex;
  // Passing the texture refills it in place: its old names are deleted and no new cache entry
  // appears.
  EXPECT_EQ(TTexture::CreateTexture(4, 4, 1, 1, texture), texture);
  for (GLuint name : old_names) EXPECT_EQ(glIsTexture(name), GL_FALSE);
  EXPECT_EQ(texture->no_frames, 1);
  EXPECT_EQ(texture_list.size(), 1u);
}

TEST_F(TextureTest, CreateTextureRefusesBadSizes) {
  struct Case {
    int width, height, frames;
  } cases[] = {{0, 8, 1}, {8, 0, 1}, {-4, 8, 1}, {1 << 30, 1 << 30, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(TTexture::CreateTexture(c.width, c.height, 1, c.frames), nullptr)
        << c.width << " x " << c.height;
    // Cube creation applies the same size checks.
    EXPECT_EQ(TTexture::CreateCubeMapTexture(c.width, c.height, 128), nullptr);
  }
  EXPECT_TRUE(texture_list.empty());
  // A frame count below 1 still gives one frame.
  std::shared_ptr<TTexture> one = TTexture::CreateTexture(4, 4, 1, 0);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->no_frames, 1);
}

TEST_F(TextureTest, CubeMapStripFacesGoToTheirTargets) {
  const Rgba faces[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                         {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  // A 48 x 8 strip of six 8 x 8 faces, each a distinct colour.
  ASSERT_TRUE(WritePicture("cube.png", 48, 8, [&](int x, int) { return faces[x / 8]; }));
  // Flag 128 asks for a cube map, and each face comes out 8 x 8.
  std::shared_ptr<TTexture> cube = TTexture::LoadCubeMapTexture("cube.png", 128 | 8);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->no_frames, 1);
  ASSERT_EQ(cube->gltex.size(), 1u);
  EXPECT_EQ(cube->width, 8);
  EXPECT_EQ(cube->height, 8);
  EXPECT_EQ(cube->CountMipmaps(), 0);  // never a mip chain for cube maps
  // LoadTexture with the cube flag takes the same road and finds the cached cube.
  EXPECT_EQ(TTexture::LoadTexture("cube.png", 128 | 8), cube);

  // Strip order maps to targets as -X, +Z, +X, -Z, +Y, -Y.
  const GLenum targets[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y};
  for (int face = 0; face < 6; ++face) {
    int w = 0, h = 0;
    std::vector<Rgba> pixels = ReadTexture(GL_TEXTURE_CUBE_MAP, targets[face], cube->gltex[0], 0, w, h);
    ASSERT_EQ(pixels.size(), 64u) << "face " << face;
    EXPECT_EQ(pixels[0], faces[face]) << "face " << face;
    EXPECT_EQ(pixels[63], faces[face]) << "face " << face;
  }

  ASSERT_TRUE(WriteSolid("thin.png", 5, 8));
  // A 5 x 8 picture is not six square faces wide, so no cube is made and the cache keeps only the
  // first cube.
  EXPECT_EQ(TTexture::LoadCubeMapTexture("thin.png", 128), nullptr);
  EXPECT_EQ(texture_list.size(), 1u);
}

TEST_F(TextureTest, BackBufferIsCopiedIntoTheTexture) {
  // The copy uses screen_height, which is set to the test window's height.
  TGlobal::screen_height = testsupport::kGlTestWindowHeight;
  std::shared_ptr<TTexture> texture = TTexture::CreateTexture(16, 16, 1, 2);
  ASSERT_NE(texture, nullptr);
  glDisable(GL_SCISSOR_TEST);
  // Clearing the back buffer to opaque green gives a known colour to copy.
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glReadBuffer(GL_BACK);
  // Only frame 1 is filled, so frame 0 stays zero.
  texture->BackBufferToTex(0, 1);
  int w = 0, h = 0;
  std::vector<Rgba> copied = ReadTexture2D(texture->gltex[1], 0, w, h);
  ASSERT_EQ(copied.size(), 256u);
  EXPECT_EQ(copied[0], (Rgba{0, 255, 0, 255}));
  std::vector<Rgba> untouched = ReadTexture2D(texture->gltex[0], 0, w, h);
  EXPECT_EQ(untouched[0], (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(texture->BackBufferToTex(0, 5), 0);  // no such frame: nothing happens
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  std::shared_ptr<TTexture> cube = TTexture::CreateCubeMapTexture(16, 16, 128);
  ASSERT_NE(cube, nullptr);
  cube->SetCubeFace(4);  // copies into negative y
  cube->BackBufferToTex(0, 0);
  std::vector<Rgba> face = ReadTexture(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                       cube->gltex[0], 0, w, h);
  ASSERT_EQ(face.size(), 256u);
  EXPECT_EQ(face[0], (Rgba{0, 255, 0, 255}));
  // Face 9 names no target, so the copy is skipped and 0 is returned without a GL error.
  cube->SetCubeFace(9);
  EXPECT_EQ(cube->BackBufferToTex(0, 0), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
