// Tests for embedded files: the build's asset table, run-time registration, the embedding script and
// the spark glow that the show uses.
#include "platform/embedded.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/pixmap.h"

namespace {

namespace fs = std::filesystem;

// The compiler is given absolute source paths, so the repository is found from this file.
const fs::path kRepository = fs::path(__FILE__).parent_path().parent_path().parent_path();

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector rather
// than an error, so callers must check for emptiness themselves.
std::vector<uint8_t> ReadDisk(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(Embedded, SparkIsCompiledInByteForByte) {
  // The lookup takes the "incbin::" prefix, but the stored entry's path is kept without it, as the
  // next check shows.
  const platform::EmbeddedFile* spark = platform::FindEmbedded("incbin::Data/spark.png");
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(spark->path, "Data/spark.png");
  std::vector<uint8_t> on_disk = ReadDisk(kRepository / "assets" / "Data" / "spark.png");
  // Without this check, a missing asset file would fail only as a byte mismatch; the empty-vector
  // case gets its own clear failure.
  ASSERT_FALSE(on_disk.empty());
  // Comparing the full byte ranges checks both size and content against the copy under
  // assets/Data.
  EXPECT_EQ(std::vector<uint8_t>(spark->data, spark->data + spark->size), on_disk);
}

TEST(Embedded, LookupRules) {
  // The prefix-free lookup gives the reference pointer. Every accepted spelling below must return
  // this same entry, not just equal bytes.
  const platform::EmbeddedFile* spark = platform::FindEmbedded("Data/spark.png");
  ASSERT_NE(spark, nullptr);
  struct Case {
    const char* path;
    bool found;
  } cases[] = {
      {"incbin::Data/spark.png", true},
      {"Data/spark.png", true},
      {"incbin::Data\\spark.png", true},
      {"incbin::./Data/spark.png", true},
      {"incbin::data/spark.png", false},  // names compare case-sensitively
      {"incbin::Data/Spark.png", false},
      {"incbin::spark.png", false},
      {"incbin::Data", false},
      {"incbin::", false},
      {"", false},
      {"INCBIN::Data/spark.png", false},
  };
  // Backslashes and a leading "./" resolve to the same entry. Lower-case letters, a bare file
  // name, the folder alone, the bare prefix, an empty string and an upper-case prefix all miss.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.path);
    const platform::EmbeddedFile* found = platform::FindEmbedded(test.path);
    EXPECT_EQ(found, test.found ? spark : nullptr);
  }
  // Only the exact "incbin::" at the start marks an embedded path. A single colon does not, and
  // neither does the prefix in the middle of a path.
  EXPECT_TRUE(platform::IsEmbeddedPath("incbin::x"));
  EXPECT_FALSE(platform::IsEmbeddedPath("incbin:x"));
  EXPECT_FALSE(platform::IsEmbeddedPath("x/incbin::y"));
}

TEST(Embedded, RegisteredFilesReadLikeCompiledOnes) {
  // Static storage keeps these bytes alive for the whole run, whatever the table keeps of them.
  static const uint8_t first[] = {1, 2, 3};
  static const uint8_t second[] = {7, 8};
  // The name is registered with a backslash and no prefix, and looked up with a slash and the
  // prefix. Registration and lookup must normalise names the same way.
  platform::RegisterEmbedded("Bin\\Test Button.png", first, sizeof first);
  const platform::EmbeddedFile* file = platform::FindEmbedded("incbin::Bin/Test Button.png");
  ASSERT_NE(file, nullptr);
  // The general file functions route prefixed paths to the table, so a registered entry reports as
  // a three-byte file.
  EXPECT_EQ(platform::FileType("incbin::Bin/Test Button.png"), platform::FileKind::File);
  EXPECT_EQ(platform::FileSize("incbin::Bin/Test Button.png"), 3);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::ReadFileBytes("incbin::Bin/Test Button.png", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));

  // Registering again replaces the bytes; a pointer handed out earlier stays valid and sees them.
  platform::RegisterEmbedded("incbin::Bin/Test Button.png", second, sizeof second);
  // Re-registering under another spelling of the same name updates the existing entry. The pointer
  // from the first lookup is still the one returned.
  EXPECT_EQ(platform::FindEmbedded("Bin/Test Button.png"), file);
  EXPECT_EQ(file->size, 2u);
  EXPECT_EQ(file->data[0], 7);

  // The list holds registered and compiled-in names together, stored without the prefix and in
  // sorted order.
  std::vector<std::string> paths = platform::EmbeddedPaths();
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  EXPECT_NE(std::find(paths.begin(), paths.end(), "Bin/Test Button.png"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "Data/spark.png"), paths.end());

  platform::RegisterEmbedded("incbin::", first, sizeof first);  // no name: ignored
  // After the nameless registration, the bare prefix still finds nothing.
  EXPECT_EQ(platform::FindEmbedded("incbin::"), nullptr);
}

// Loads through the normal pixmap path, so this also tests decoding of the embedded PNG.
TEST(Embedded, SparkIsASoftWhiteRadialGlow) {
  platform::PixmapRef spark = platform::LoadPixmap("incbin::Data/spark.png");
  ASSERT_NE(spark, nullptr);
  ASSERT_EQ(spark->Width(), 64);
  ASSERT_EQ(spark->Height(), 64);
  ASSERT_EQ(spark->Format(), platform::PixelFormat::RGBA8888);
  auto alpha = [&](int x, int y) { return spark->PixelPtr(x, y)[3]; };
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint8_t* p = spark->PixelPtr(x, y);
      // Each channel is at most 255, so a sum of 765 forces all three to 255. The glow's shape
      // lives in alpha alone.
      ASSERT_EQ(p[0] + p[1] + p[2], 3 * 255) << x << "," << y;
      ASSERT_EQ(alpha(x, y), alpha(63 - x, y)) << x << "," << y;  // round: mirror-symmetric both ways
      // Symmetry under swapping x and y, together with the left-right mirror, makes the shape
      // round rather than just wide.
      ASSERT_EQ(alpha(x, y), alpha(y, x)) << x << "," << y;
    }
  }
  // The centre pixel (31, 31) is nearly opaque. The corners and the left-edge midpoint are fully
  // transparent.
  EXPECT_GE(alpha(31, 31), 240);
  for (int corner : {0, 63}) EXPECT_EQ(alpha(corner, corner), 0);
  EXPECT_EQ(alpha(0, 31), 0);
  // Falls off steadily from the centre to the rim, with something in between (soft, not a disc).
  for (int x = 32; x < 63; ++x) EXPECT_GE(alpha(x, 31), alpha(x + 1, 31)) << x;
  // At x = 44, 13 pixels from the centre, alpha must lie strictly between 30 and 200. That rules
  // out a hard-edged disc.
  EXPECT_GT(alpha(44, 31), 30);
  EXPECT_LT(alpha(44, 31), 200);
}

// The embedding step itself, run on a small folder: nested and spaced names, an empty file, and a
// hidden file that must stay out.
TEST(EmbedAssetsScript, WritesEveryVisibleFileWithItsSize) {
  // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer. It is a POSIX
  // call.
  std::string pattern = (fs::temp_directory_path() / "qv_embed_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  fs::path root = pattern;
  fs::create_directories(root / "assets" / "Bin");
  // The explicit length of 3 keeps the leading NUL. The generator is expected to write these bytes
  // as lower-case hex.
  std::ofstream(root / "assets" / "Bin" / "Exit Button.png", std::ios::binary) << std::string("\x00\xFF\x10", 3);
  // The temporary stream creates the file and closes it at the end of the statement, leaving it
  // empty.
  std::ofstream(root / "assets" / "empty.txt", std::ios::binary);
  // A dot-file that must not be embedded; the count of 2 below depends on its absence.
  std::ofstream(root / "assets" / ".gitkeep", std::ios::binary) << "x";
  fs::path output = root / "generated.cpp";
  // Runs the script in CMake's script mode (-P), with the inputs as -D variables. Each path is
  // quoted because the names contain spaces.
  std::string command = "cmake -DASSETS_DIR=\"" + (root / "assets").string() + "\" -DOUTPUT=\"" + output.string() +
                        "\" -P \"" + (kRepository / "cmake" / "embed_assets.cmake").string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(output);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The whole output is already in text, so the folder can be removed before the expectations run.
  fs::remove_all(root);

  // The expected indices put "Bin/Exit Button.png" as kAsset0 and "empty.txt" as kAsset1, each
  // with its byte size.
  EXPECT_NE(text.find("{\"Bin/Exit Button.png\", kAsset0, 3}"), std::string::npos) << text;
  EXPECT_NE(text.find("0x00,0xff,0x10,"), std::string::npos);
  EXPECT_NE(text.find("{\"empty.txt\", kAsset1, 0}"), std::string::npos);
  EXPECT_EQ(text.find("gitkeep"), std::string::npos);
  EXPECT_NE(text.find("kGeneratedAssetCount = 2;"), std::string::npos);
}

}  // namespace
