// The "Settings.txt" the build puts beside qvhome: written only where none is, and with a VRAM scope in
// which every batch of the Home's shapes shows all its pictures at full texture size.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "core/core_globals.h"
#include "core/display.h"
#include "core/element.h"
#include "core/image_set.h"
#include "core/picture_loading.h"
#include "core/set_list.h"
#include "core/settings.h"
#include "core/shapes.h"
#include "engine/global.h"
#include "home/set_generation.h"
#include "home/show_loop.h"
#include "platform/files.h"
#include "support/gl_test_window.h"
#include "support/log_lines.h"
#include "support/picture_fixtures.h"
#include "support/program_runs.h"
#include "tests/home/home_show_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCircle = 1;
// The largest full screen the build's file is made for: its reserve comes off the scope.
constexpr int64_t kLargestScreenWidth = 3840, kLargestScreenHeight = 2160;

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!platform::ReadFileBytes(path, bytes)) return "";
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The shape the Home offers whose batches are largest.
int LargestHomeShape() {
  int largest = 0;
  for (size_t shape = 1; shape < ShapeMaxPics.size(); ++shape) {
    if (ShapeHomeUsable[shape] == 1 && ShapeMaxPics[shape] > ShapeMaxPics[static_cast<size_t>(largest)])
      largest = static_cast<int>(shape);
  }
  return largest;
}

TEST(DefaultSettings, AreWrittenBesideTheProgramOnlyWhereNoneIs) {
  // What the build made beside qvhome, and the script that makes it, run on folders of our own.
  EXPECT_TRUE(fs::is_regular_file(QVHOME_FOLDER "/Settings.txt"));
  EXPECT_TRUE(fs::is_directory(QVHOME_FOLDER "/Logs"));
  const std::string defaults = ReadText(QVHOME_DEFAULT_SETTINGS);
  ASSERT_FALSE(defaults.empty());

  testsupport::TempFolder folder;
  fs::create_directories(folder.Path("kept"));
  folder.Write("kept/Settings.txt", "1\n0\n640\n480\n60\n");
  fs::create_directories(folder.Path("fresh"));
  for (const std::string& name : std::vector<std::string>{"fresh", "kept"}) {
    const std::string command = std::string("\"") + CMAKE_PROGRAM + "\" \"-DFOLDER=" + folder.Path(name) +
                                "\" -P \"" + DEFAULT_SETTINGS_SCRIPT + "\" >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(fs::is_directory(folder.Path(name + "/Logs"))) << name;
  }
  EXPECT_EQ(ReadText(folder.Path("fresh/Settings.txt")), defaults);
  EXPECT_EQ(ReadText(folder.Path("kept/Settings.txt")), "1\n0\n640\n480\n60\n");

  // Full screen, the program's texture quality, limits and loading screen; only the scope is set.
  const TSettingsFile file = ParseSettings(defaults);
  EXPECT_EQ(file.textureQuality, 3);
  EXPECT_EQ(file.hidePointer, 0);
  EXPECT_EQ(file.width + file.height + file.refreshHz, 0);
  EXPECT_GT(VramScopeBytes(file.vramMB), kDefaultVramScope);
  EXPECT_EQ(file.verboseLoading, 0);
  EXPECT_EQ(file.picLimit, 0);
  EXPECT_EQ(file.memoryMB, 0.0f);
}

// Building the qvhome target alone, as a developer does, must leave the program what a full build
// does: "Settings.txt" where there was none, an existing one untouched, and "Logs/". Runs the real
// build on the real build folder; whatever was beside qvhome is put back afterwards.
TEST(DefaultSettings, AreMadeBesideTheProgramWhenOnlyQvhomeIsBuilt) {
  const fs::path settings = QVHOME_FOLDER "/Settings.txt";
  const fs::path logs = QVHOME_FOLDER "/Logs";
  const fs::path keptLogs = QVHOME_FOLDER "/Logs.kept-by-test";
  const std::string before = ReadText(settings.string());
  const bool hadSettings = fs::exists(settings);
  const bool hadLogs = fs::exists(logs);
  fs::remove_all(keptLogs);
  if (hadLogs) fs::rename(logs, keptLogs);
  fs::remove(settings);

  const std::string build = std::string("\"") + CMAKE_PROGRAM + "\" --build \"" + QV_BUILD_DIR +
                            "\" --target qvhome >/dev/null 2>&1";
  EXPECT_EQ(std::system(build.c_str()), 0) << build;
  EXPECT_EQ(ReadText(settings.string()), ReadText(QVHOME_DEFAULT_SETTINGS));
  EXPECT_TRUE(fs::is_directory(logs));

  // A file of the user's own stays as it is.
  WriteText(settings, "1\n0\n640\n480\n60\n");
  EXPECT_EQ(std::system(build.c_str()), 0) << build;
  EXPECT_EQ(ReadText(settings.string()), "1\n0\n640\n480\n60\n");

  fs::remove(settings);
  if (hadSettings) WriteText(settings, before);
  if (hadLogs) {
    fs::remove_all(logs);
    fs::rename(keptLogs, logs);
  }
}

class DefaultSettingsShow : public HomeShow {
 protected:
  // The build's file asks for full screen: on the display that the other GL tests share, a window over
  // the whole screen would move their pointer and take their keyboard, so these run on their own.
  static void SetUpTestSuite() {
    display_ = new testsupport::PrivateDisplay(1920, 1080);
    display_->MakeCurrent();
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (display_->Name().empty()) QV_SKIP_NO_GRAPHICS() << "Xvfb did not start (scripts/install-deps.sh)";
    HomeShow::SetUp();
  }
  void TearDown() override {
    HomeShow::TearDown();
    // As the Home does after a show: nothing may hold the server that goes with the test suite.
    ReleaseDisplays();
  }

  static inline testsupport::PrivateDisplay* display_ = nullptr;

  // Opens the show as "Start" does, under the build's file, with the reserve of the largest screen.
  void OpenShow() {
    ReadSettings(1, "");
    ASSERT_TRUE(platform::GraphicsOpen());
    const int64_t largestReserve = kLargestScreenWidth * kLargestScreenHeight * 8;
    const int64_t openedReserve = static_cast<int64_t>(TGlobal::screen_width) * TGlobal::screen_height * 8;
    ReservedVram += std::max<int64_t>(0, largestReserve - openedReserve);
  }

  // count pictures whose texture takes the largest side there is at the file's texture quality: a
  // power-of-two square of that side is kept as it is. One picture's bytes serve for all of them, as
  // only the textures count against the scope.
  void WriteFullSizePictures(int count) {
    const int side = MaxTextureSide(-1);
    const std::vector<uint8_t> png = testsupport::EncodeBitmap(
        testsupport::MakeBitmap(side, side,
                                [](int x, int y) {
                                  const auto ring = static_cast<uint8_t>((x * x + y * y) >> 6);
                                  return testsupport::Rgb{ring, static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
                                }),
        FIF_PNG);
    ASSERT_GT(png.size(), 2048u) << "a picture too small to count";
    for (int i = 0; i < count; ++i) folder_.Write("my pictures/picture " + std::to_string(1000 + i) + ".png", png);
  }

  // The current set shows every picture of its batch, each at the full texture size.
  void ExpectAllShown(size_t batch) {
    ASSERT_NE(CurrentSet, nullptr);
    SCOPED_TRACE(CurrentSet->name);
    EXPECT_EQ(CurrentSet->sprites.size(), batch);
    EXPECT_TRUE(CurrentSet->pictures.empty());
    const int64_t side = MaxTextureSide(-1);
    for (const auto& element : CurrentSet->sprites) {
      ASSERT_NE(element, nullptr);
      EXPECT_EQ(element->vramsize, side * side * 4);
    }
  }
};

TEST_F(DefaultSettingsShow, EveryBatchShowsAllItsPicturesOnTheLargestScreen) {
  fs::copy_file(QVHOME_DEFAULT_SETTINGS, Program() + "/Settings.txt", fs::copy_options::overwrite_existing);
  InitDisplayModule();
  InitShapes();
  const int largest = LargestHomeShape();
  ASSERT_NE(largest, 0);
  ::testing::internal::CaptureStdout();
  ReadSettings(0, "");
  ASSERT_EQ(TextureQuality, 3);
  WriteFullSizePictures(250);

  // 250 pictures with "Circle": batches of 100, 100 and 50, each loaded in turn.
  ASSERT_NO_FATAL_FAILURE(OpenShow());
  GenerateSets(Pictures(), kCircle, 60);
  CreateShowButtons();
  ExpectAllShown(100);
  for (const size_t batch : {100u, 50u}) {
    ASSERT_NE(CurrentSet, nullptr);
    CurrentSet->SwitchToNextSet();
    ExpectAllShown(batch);
  }
  StopGraphics();

  // The largest batch of all.
  ASSERT_NO_FATAL_FAILURE(OpenShow());
  GenerateSets(Pictures(), largest, 60);
  CreateShowButtons();
  ExpectAllShown(static_cast<size_t>(ShapeMaxPics[static_cast<size_t>(largest)]));
  StopGraphics();

  const std::vector<std::string> log = testsupport::LoggedMessages(::testing::internal::GetCapturedStdout());
  ASSERT_EQ(testsupport::CountOf(log, "VRAM Scope loaded to: " + std::to_string(VramScope)), 3);
  EXPECT_EQ(testsupport::CountOf(log, "Loading set display for: Generated set #1"), 2);
  EXPECT_EQ(testsupport::CountOf(log, "Loading set display for: Generated Set #3"), 1);
  for (const std::string& line : log) EXPECT_EQ(line.rfind("Held back ", 0), std::string::npos) << line;
}

}  // namespace
