// Tests of "Settings.txt": each line's conversion, how the values reach the core's globals and the log,
// the graphics the file asks for, and a missing, CR LF or absurd file.
#include "core/settings.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core_globals.h"
#include "core/display.h"
#include "platform/displays.h"
#include "platform/files.h"
#include "platform/input.h"
#include "support/temp_folder.h"

namespace {

// One 1920 x 1080 monitor on a 32-bit, 75 Hz desktop.
class OneMonitor : public platform::DisplayProvider {
 public:
  // The one fake monitor is 1920 x 1080. Together with the 32-bit, 75 Hz desktop mode, this is
  // what every full-screen request in these tests carries.
  std::vector<platform::MonitorInfo> Monitors() override { return {{7, 0, 0, 1920, 1080}}; }
  bool DesktopMode(int& depthBits, int& refreshHz) override {
    depthBits = 32;
    refreshHz = 75;
    return true;
  }
  bool VirtualScreenSize(int& width, int& height) override {
    width = 1920;
    height = 1080;
    return true;
  }
  int MonitorCount() override { return 1; }
  bool CursorPosition(int& x, int& y) override {
    x = y = 0;
    return true;
  }
};

// Each test starts from the globals' initial values, with the fake monitor listed and the log's
// console lines captured.
class SettingsFile : public ::testing::Test {
 protected:
  // The provider is installed before InitDisplayModule so that the module sees the fake monitor.
  // It stays for every test in the suite and is removed at the end.
  static void SetUpTestSuite() {
    platform::SetDisplayProvider(std::make_shared<OneMonitor>());
    InitDisplayModule();
  }
  static void TearDownTestSuite() { platform::SetDisplayProvider(nullptr); }

  // The tests share one process, so the globals that ApplySettings writes are reset to the values
  // the missing-file test expects. ShowPointer undoes a hide line left by an earlier test.
  void SetUp() override {
    TextureQuality = 3;
    VerboseLoading = 0;
    VramScope = 67108864;
    PicLimit = 1000;
    MemLimit = 2621440;
    platform::ShowPointer();
  }

  // Applies the file (none: a missing one) and returns what was logged, one message per line.
  std::vector<std::string> Apply(const std::optional<TSettingsFile>& file) {
    ::testing::internal::CaptureStdout();
    // LogPoolLimits runs after ApplySettings, so the "Pic Limit" and "Mem Limit" messages always
    // come last in the result.
    request_ = ApplySettings(file);
    LogPoolLimits();
    const std::string console = ::testing::internal::GetCapturedStdout();
    std::vector<std::string> messages;
    size_t start = 0;
    while (start < console.size()) {
      size_t end = console.find('\n', start);
      if (end == std::string::npos) end = console.size();
      const std::string line = console.substr(start, end - start);
      // Each console line begins with a memory figure ending in "kB ::: ". Only the text after
      // that 7-character marker is kept, and lines without the marker are skipped.
      const size_t marker = line.find("kB ::: ");
      if (marker != std::string::npos) messages.push_back(line.substr(marker + 7));
      start = end + 1;
    }
    return messages;
  }

  TGraphicsRequest request_;
};

// Nine lines, in order: quality, hide pointer, width, height, refresh, VRAM in MB, verbose,
// picture limit and memory in MB. Only the last is a real number.
TEST(SettingsParse, ReadsEachLineWithTheTextFileNumberRules) {
  const TSettingsFile file = ParseSettings("4\n1\n800\n600\n60\n128\n1\n250\n1.5\n");
  EXPECT_EQ(file.textureQuality, 4);
  EXPECT_EQ(file.hidePointer, 1);
  EXPECT_EQ(file.width, 800);
  EXPECT_EQ(file.height, 600);
  EXPECT_EQ(file.refreshHz, 60);
  EXPECT_EQ(file.vramMB, 128);
  EXPECT_EQ(file.verboseLoading, 1);
  EXPECT_EQ(file.picLimit, 250);
  EXPECT_FLOAT_EQ(file.memoryMB, 1.5f);
}

// An int line stops at the first non-digit, so "2.75" gives 2, and it stops at INT_MAX for
// "99999999999". The real line has no "$" or "%" forms, so "$10" and "%101" give 0 there.
TEST(SettingsParse, LineTextsReadAsTheirNumbers) {
  // Every case puts its text on line 8 (an int line) and on line 9 (the real line).
  const struct {
    std::string text;
    int asInt;
    float asReal;
  } cases[] = {
      {"", 0, 0.0f},
      {"12abc", 12, 12.0f},
      {"  7", 7, 7.0f},
      {"$10", 16, 0.0f},  // hex is an integer form only
      {"%101", 5, 0.0f},
      {"-3", -3, -3.0f},
      {"abc", 0, 0.0f},
      {"2.75", 2, 2.75f},
      {"99999999999", std::numeric_limits<int>::max(), 99999999999.0f},
  };
  for (const auto& c : cases) {
    const TSettingsFile file = ParseSettings("\n\n\n\n\n\n\n" + c.text + "\n" + c.text + "\n");
    EXPECT_EQ(file.picLimit, c.asInt) << '"' << c.text << '"';
    EXPECT_FLOAT_EQ(file.memoryMB, c.asReal) << '"' << c.text << '"';
  }
}

TEST(SettingsParse, LineEndsAndMissingLinesFollowTheTextFileRules) {
  const struct {
    const char* what;
    std::string text;
    int width, height, picLimit;
  } cases[] = {
      {"CR LF", "0\r\n0\r\n640\r\n480\r\n60\r\n0\r\n0\r\n33\r\n", 640, 480, 33},
      {"CR inside a line", "0\n0\n6\r40\n480\n", 640, 480, 0},
      {"no final LF", "0\n0\n640\n480", 640, 480, 0},
      {"NUL ends a line", std::string("0\n0\n640\0junk\n480\n", 17), 640, 0, 0},
      {"short file", "5", 0, 0, 0},
      {"empty file", "", 0, 0, 0},
      {"a tenth line is ignored", "0\n0\n1\n2\n3\n4\n5\n6\n7\n8\n", 1, 2, 6},
  };
  for (const auto& c : cases) {
    const TSettingsFile file = ParseSettings(c.text);
    EXPECT_EQ(file.width, c.width) << c.what;
    EXPECT_EQ(file.height, c.height) << c.what;
    EXPECT_EQ(file.picLimit, c.picLimit) << c.what;
  }
}

// With no file only the VRAM scope is set: 64 MB is 64 × 1048576 = 67108864. Quality, verbose and
// picture limit keep their values, and the request is full screen (mode 1) at the desktop mode.
TEST_F(SettingsFile, MissingFileDefaultsTheVramScopeAndKeepsTheRest) {
  TextureQuality = 5;
  VerboseLoading = 1;
  PicLimit = 77;
  const std::vector<std::string> log = Apply(std::nullopt);
  EXPECT_EQ(log, (std::vector<std::string>{"VRAM Scope defaulted to: 67108864", "Pic Limit: 77",
                                            "Mem Limit: 2621440"}));
  EXPECT_EQ(TextureQuality, 5);
  EXPECT_EQ(VerboseLoading, 1);
  EXPECT_EQ(VramScope, 67108864);
  EXPECT_TRUE(platform::PointerShown());
  EXPECT_EQ(request_.mode, 1);
  EXPECT_EQ(request_.width, 1920);
  EXPECT_EQ(request_.height, 1080);
  EXPECT_EQ(request_.depth, 32);
  EXPECT_EQ(request_.hertz, 75);
}

// An existing empty file reads every line as 0. Quality and verbose take that 0, while the picture
// and memory limits stay, because 0 does not change them.
TEST_F(SettingsFile, AnExistingFileSetsQualityAndVerboseEvenFromEmptyLines) {
  VerboseLoading = 1;
  Apply(ParseSettings(""));
  EXPECT_EQ(TextureQuality, 0);
  EXPECT_EQ(VerboseLoading, 0);
  EXPECT_EQ(PicLimit, 1000);
  EXPECT_EQ(MemLimit, 2621440);

  Apply(ParseSettings("5"));
  EXPECT_EQ(TextureQuality, 5);
  EXPECT_EQ(request_.mode, 1);
}

TEST_F(SettingsFile, TextureQualityIsKeptAsWrittenHoweverLarge) {
  // Picture loading bounds the shift when it makes a texture; the setting itself is not changed.
  Apply(ParseSettings("40\n"));
  EXPECT_EQ(TextureQuality, 40);
  Apply(ParseSettings("-2\n"));
  EXPECT_EQ(TextureQuality, -2);
}

// A window (mode 2) is asked for only when width, height and refresh are all above 0 and each side
// is at most 16384. Every other case asks for full screen with the monitor's size and the
// desktop's depth and refresh.
TEST_F(SettingsFile, WindowOnlyWithWidthHeightAndRefresh) {
  const struct {
    std::string lines;  // lines 3 to 5
    int mode, width, height, depth, hertz;
  } cases[] = {
      {"640\n480\n60", 2, 640, 480, 32, 60},
      {"1024\n768\n", 1, 1920, 1080, 32, 75},  // no refresh: the size is ignored
      {"1024\n\n60", 1, 1920, 1080, 32, 75},
      {"-640\n480\n60", 1, 1920, 1080, 32, 75},  // a negative side counts as 0
      {"640\n-480\n60", 1, 1920, 1080, 32, 75},
      {"640\n480\n-60", 1, 1920, 1080, 32, 75},
      {"16384\n16384\n60", 2, 16384, 16384, 32, 60},  // the largest window that can open
      {"16385\n480\n60", 1, 1920, 1080, 32, 75},     // larger ones give full screen
      {"640\n16385\n60", 1, 1920, 1080, 32, 75},
      {"30000\n30000\n60", 1, 1920, 1080, 32, 75},
      {"99999\n99999\n60", 1, 1920, 1080, 32, 75},
  };
  for (const auto& c : cases) {
    Apply(ParseSettings("3\n0\n" + c.lines + "\n"));
    EXPECT_EQ(request_.mode, c.mode) << c.lines;
    EXPECT_EQ(request_.width, c.width) << c.lines;
    EXPECT_EQ(request_.height, c.height) << c.lines;
    EXPECT_EQ(request_.depth, c.depth) << c.lines;
    EXPECT_EQ(request_.hertz, c.hertz) << c.lines;
  }
}

// A width of 30000 is above 16384 while height and refresh are valid, so the fallback is explained
// between the VRAM line and the limit lines.
TEST_F(SettingsFile, AWindowTooLargeToOpenIsLoggedWithItsSize) {
  const std::vector<std::string> log = Apply(ParseSettings("3\n0\n30000\n480\n60\n"));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "VRAM Scope defaulted to: 67108864",
                     "Settings: a window of 30000 x 480 is larger than the graphics can open (at most 16384 "
                     "pixels a side): opening full screen instead",
                     "Pic Limit: 1000",
                     "Mem Limit: 2621440",
                 }));
  // Without a refresh rate no window was asked for, so there is nothing to explain.
  const std::vector<std::string> noWindow = Apply(ParseSettings("3\n0\n30000\n30000\n0\n"));
  // Only the VRAM line and the two limit lines are logged here.
  EXPECT_EQ(noWindow.size(), 3u);
}

// The negative lines are logged in file order, before the VRAM line. A limit counted as 0 leaves
// the current limit unchanged.
TEST_F(SettingsFile, NegativeLinesAreLoggedAsCountingZero) {
  const std::vector<std::string> log = Apply(ParseSettings("3\n0\n-640\n480\n60\n-8\n0\n-5\n-128\n"));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Settings: width of -640 counts as 0",
                     "Settings: VRAM scope of -8 counts as 0",
                     "Settings: picture limit of -5 counts as 0",
                     "Settings: memory limit of -128 counts as 0",
                     "VRAM Scope defaulted to: 67108864",
                     "Pic Limit: 1000",
                     "Mem Limit: 2621440",
                 }));
  EXPECT_EQ(PicLimit, 1000);
  EXPECT_EQ(MemLimit, 2621440);
  // The memory limit is a real number and is logged as written.
  const struct {
    const char* line;
    const char* message;
  } memory[] = {
      {"-0.5", "Settings: memory limit of -0.5 counts as 0"},
      {"-1e30", "Settings: memory limit of -1e+30 counts as 0"},
  };
  for (const auto& c : memory) {
    const std::vector<std::string> lines = Apply(ParseSettings(std::string("3\n0\n0\n0\n0\n0\n0\n0\n") + c.line));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.message) << c.line;
  }
  // Not below zero: the three usual lines and nothing more.
  for (const char* line : {"0", "0.05", "128"}) {
    const std::vector<std::string> lines = Apply(ParseSettings(std::string("3\n0\n0\n0\n0\n0\n0\n0\n") + line));
    EXPECT_EQ(lines.size(), 3u) << line;
  }
}

// Megabytes are multiplied by 1048576 in 64 bits: 4096 gives 4294967296, past the 32-bit range.
// "$1000" is 4096. "99999999999" first stops at 2147483647 and then gives 2147483647 × 1048576. An
// empty line or 0 uses the default.
TEST_F(SettingsFile, VramScopeInMegabytesIsCountedIn64Bits) {
  const struct {
    std::string line;
    int64_t bytes;
    std::string message;
  } cases[] = {
      {"", 67108864, "VRAM Scope defaulted to: 67108864"},
      {"0", 67108864, "VRAM Scope defaulted to: 67108864"},
      {"128", 134217728, "VRAM Scope loaded to: 134217728"},
      {"2048", 2147483648, "VRAM Scope loaded to: 2147483648"},
      {"3072", 3221225472, "VRAM Scope loaded to: 3221225472"},
      {"4096", 4294967296, "VRAM Scope loaded to: 4294967296"},
      {"$1000", 4294967296, "VRAM Scope loaded to: 4294967296"},
      {"99999999999", int64_t{2147483647} * 1048576, "VRAM Scope loaded to: 2251799812636672"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> log = Apply(ParseSettings("3\n0\n0\n0\n0\n" + c.line + "\n"));
    EXPECT_EQ(VramScope, c.bytes) << c.line;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), c.message);
  }
}

TEST_F(SettingsFile, PictureLimitChangesOnlyWithAValue) {
  Apply(ParseSettings("3\n0\n0\n0\n0\n0\n0\n250\n"));
  EXPECT_EQ(PicLimit, 250);
  // A later file without the line keeps the earlier value.
  const std::vector<std::string> log = Apply(ParseSettings("3\n"));
  EXPECT_EQ(PicLimit, 250);
  EXPECT_EQ(log.at(1), "Pic Limit: 250");
}

// 0.1 × 1048576 = 104857.6, stored as 104857, and 1.5 × 1048576 = 1572864. Values below 0.1, and
// negative or missing lines, keep the limit as it was.
TEST_F(SettingsFile, MemoryLimitInMegabytesFromOneTenthUp) {
  const struct {
    std::string line;
    int64_t bytes;
  } cases[] = {
      {"0.05", 2621440},  // below 0.1 keeps the current value
      {"-4", 2621440},
      {"", 2621440},
      {"0.1", 104857},    // the float 0.1 itself counts, truncated
      {"1.5", 1572864},
      {"2048", int64_t{2048} * 1048576},  // beyond the 32-bit range: no overflow
      {"1e30", std::numeric_limits<int64_t>::max()},  // clamped before the conversion
      {"1e39", std::numeric_limits<int64_t>::max()},  // beyond the float range
  };
  for (const auto& c : cases) {
    // The reset is needed because cases that keep the current value would otherwise see the result
    // of the case before.
    MemLimit = 2621440;
    const std::vector<std::string> log = Apply(ParseSettings("3\n0\n0\n0\n0\n0\n0\n0\n" + c.line));
    EXPECT_EQ(MemLimit, c.bytes) << c.line;
    EXPECT_EQ(log.back(), "Mem Limit: " + std::to_string(c.bytes)) << c.line;
  }
}

TEST_F(SettingsFile, HidePointerLineHidesItEachTimeTheFileIsRead) {
  Apply(ParseSettings("3\n0\n"));
  EXPECT_TRUE(platform::PointerShown());
  Apply(ParseSettings("3\n1\n"));
  EXPECT_FALSE(platform::PointerShown());
}

// LoadSettingsFile reads "Settings.txt" from the current folder. With no such file it returns no
// value, and with one written in CR LF it reads the lines as usual.
TEST_F(SettingsFile, LoadsSettingsTxtFromTheCurrentFolder) {
  testsupport::TempFolder folder;
  const std::string home = platform::CurrentFolder();
  ASSERT_TRUE(platform::ChangeFolder(folder.Path()));
  EXPECT_FALSE(LoadSettingsFile().has_value());

  folder.Write("Settings.txt", "2\r\n0\r\n640\r\n480\r\n60\r\n");
  const std::optional<TSettingsFile> file = LoadSettingsFile();
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->textureQuality, 2);
  EXPECT_EQ(file->width, 640);
  EXPECT_EQ(file->refreshHz, 60);
  EXPECT_TRUE(platform::ChangeFolder(home));
}

}  // namespace
