// The demo folder that scripts/make-demo-folder.sh lays out: every picture it puts into the pools shows
// something when the show draws it over its black clear colour, so no backdrop leaves the screen black.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "support/picture_fixtures.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPackagePhotos = "/usr/share/backgrounds/mate";
const std::vector<std::string> kPools = {"Nature", "Abstract", "Backdrops"};

// The share of the picture's pixels that show a channel of 32 or more once the alpha has laid them onto
// black; -1 when the file is no picture.
double VisibleShare(const std::string& path) {
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) return -1.0;
  FIBITMAP* loaded = FreeImage_Load(format, path.c_str(), 0);
  if (!loaded) return -1.0;
  FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(loaded);
  FreeImage_Unload(loaded);
  if (!bitmap) return -1.0;
  const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
  uint64_t visible = 0;
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* pixel = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
    for (unsigned x = 0; x < width; ++x, pixel += 4) {
      const unsigned brightest = std::max({pixel[FI_RGBA_RED], pixel[FI_RGBA_GREEN], pixel[FI_RGBA_BLUE]});
      if (brightest * pixel[FI_RGBA_ALPHA] >= 32u * 255u) ++visible;
    }
  }
  FreeImage_Unload(bitmap);
  return width * height == 0 ? 0.0 : static_cast<double>(visible) / (static_cast<double>(width) * height);
}

// A PNG with an alpha channel: the colour where mask(x, y) holds, and alpha 255 there, 0 elsewhere.
std::vector<uint8_t> MaskedPng(int side, testsupport::Rgb colour, bool (*mask)(int x, int y)) {
  FIBITMAP* bitmap = FreeImage_Allocate(side, side, 32);
  for (int y = 0; y < side; ++y) {
    BYTE* pixel = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < side; ++x, pixel += 4) {
      pixel[FI_RGBA_RED] = colour.r;
      pixel[FI_RGBA_GREEN] = colour.g;
      pixel[FI_RGBA_BLUE] = colour.b;
      // Noise in the low bits keeps the file above the pools' 2048-byte floor.
      pixel[FI_RGBA_ALPHA] = mask(x, y) ? static_cast<BYTE>(255 - (x * 7 + y * 13) % 5) : 0;
    }
  }
  return testsupport::EncodeBitmap(bitmap, FIF_PNG);
}

bool Stripes(int x, int) { return x / 8 % 2 == 0; }

// The demo folder laid out in folder/demo from the photographs in photos; the script's output.
std::string MakeDemo(const testsupport::TempFolder& folder, const std::string& photos) {
  const std::string output = folder.Path("script output.txt");
  const std::string command = "bash \"" MAKE_DEMO_SCRIPT "\" \"" + folder.Path("demo") + "\" \"" QVKIOSK_FOLDER
                              "\" \"" + photos + "\" >\"" + output + "\" 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::string text;
  if (FILE* file = std::fopen(output.c_str(), "rb")) {
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
  }
  return text;
}

std::vector<std::string> PoolFiles(const testsupport::TempFolder& folder, const std::string& pool) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder.Path("demo/Pictures/" + pool))) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(DemoFolder, APictureThatShowsNothingOverBlackIsLeftOutOfItsPoolAlsoFromAnEarlierDemo) {
  testsupport::TempFolder folder;
  for (const char* sub : {"photos/desktop", "photos/nature", "photos/abstract", "demo/Pictures/Backdrops"})
    fs::create_directories(folder.Path(sub));
  // The overlay is black wherever it is opaque; the light one lays grey stripes onto black.
  folder.Write("photos/desktop/Overlay.png", MaskedPng(64, {0, 0, 0}, Stripes));
  folder.Write("photos/desktop/Light.png", MaskedPng(64, {200, 200, 200}, Stripes));
  folder.Write("photos/nature/Noise.jpg", testsupport::NoisePng(64, 64, 1));
  folder.Write("photos/abstract/Noise.png", testsupport::NoisePng(64, 64, 2));
  ASSERT_EQ(VisibleShare(folder.Path("photos/desktop/Overlay.png")), 0.0);
  ASSERT_GT(VisibleShare(folder.Path("photos/desktop/Light.png")), 0.4);
  // A demo folder made before this rule holds the overlay already.
  folder.Write("demo/Pictures/Backdrops/Overlay.png", MaskedPng(64, {0, 0, 0}, Stripes));

  const std::string output = MakeDemo(folder, folder.Path("photos"));
  EXPECT_EQ(PoolFiles(folder, "Backdrops"), std::vector<std::string>{folder.Path("demo/Pictures/Backdrops/Light.png")});
  EXPECT_NE(output.find("left out " + folder.Path("photos/desktop/Overlay.png") + ": it shows nothing drawn over black"),
            std::string::npos)
      << output;
  EXPECT_EQ(PoolFiles(folder, "Nature").size(), 1u);
  EXPECT_EQ(PoolFiles(folder, "Abstract").size(), 1u);
}

TEST(DemoFolder, EveryPictureInThePoolsOfTheDemoShowsColourOverBlack) {
  ASSERT_TRUE(fs::is_directory(kPackagePhotos)) << "mate-backgrounds is missing (scripts/install-deps.sh)";
  testsupport::TempFolder folder;
  MakeDemo(folder, kPackagePhotos);
  for (const std::string& pool : kPools) {
    SCOPED_TRACE(pool);
    const std::vector<std::string> files = PoolFiles(folder, pool);
    EXPECT_GE(files.size(), 5u);
    for (const std::string& file : files) EXPECT_GE(VisibleShare(file), 0.01) << file;
  }
}

}  // namespace
