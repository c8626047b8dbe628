// Tests of the core's start and end: the random seed, the log file and the frame timer reset.
#include "core/core_module.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/frame_timer.h"
#include "core/log.h"
#include "platform/clock.h"

namespace {

namespace fs = std::filesystem;

class CoreStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the zone fixed to UTC, the log file name expected below does not depend on the
    // machine's local zone.
    setenv("TZ", "UTC", 1);
    tzset();
    // The millisecond clock stands still: whatever differs between runs must come from the wall clock.
    platform::SetClockSource([] { return int64_t{5000}; });
    platform::SetWallClockSource([this] { return wallMs_; });
    home_ = fs::current_path();
    // A folder per process, with a Logs subfolder, becomes the working directory so the log lands
    // there and goes with it.
    folder_ = fs::temp_directory_path() / ("qv_core_module_test_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "Logs");
    fs::current_path(folder_);
  }
  void TearDown() override {
    // Also runs after tests that already stopped the core, so StopCore may be called twice in a
    // row.
    StopCore();
    platform::SetClockSource(nullptr);
    platform::SetWallClockSource(nullptr);
    fs::current_path(home_);
    fs::remove_all(folder_);
  }

  // Sets the wall time, starts the core, draws eight numbers and stops, so two calls with equal
  // times should draw equal lists.
  std::vector<int> StartAndDraw(int64_t wallMs) {
    wallMs_ = wallMs;
    StartCore();
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(platform::Rand(0, 1000000));
    StopCore();
    return draws;
  }

  int64_t wallMs_ = 0;
  fs::path home_, folder_;
};

TEST_F(CoreStart, SeedsFromTheWallClockSoRunsDiffer) {
  const int64_t noon = 1242302400000;  // 2009-05-14 12:00:00 UTC
  const std::vector<int> first = StartAndDraw(noon);
  EXPECT_EQ(StartAndDraw(noon), first);
  // Only the wall clock moved, by one millisecond, so a changed sequence shows the seed depends on
  // it.
  EXPECT_NE(StartAndDraw(noon + 1), first);
}

TEST_F(CoreStart, OpensTheLogAndResetsTheFrameTimerThenStopClosesIt) {
  wallMs_ = 1242308710250;  // 2009-05-14 13:45:10 UTC
  LastFrameTime = 0;
  EXPECT_EQ(StartCore(), 0);
  ASSERT_NE(LogStream, nullptr);
  EXPECT_TRUE(fs::exists("Logs/2009-05-14 13-45-10.txt"));
  // Starting the core resets the frame timer to the millisecond clock, held at 5000.
  EXPECT_EQ(LastFrameTime, 5000);
  EXPECT_EQ(StopCore(), 0);
  EXPECT_EQ(LogStream, nullptr);
}

TEST(InitCoreModule, ReturnsZeroEveryTime) {
  EXPECT_EQ(InitCoreModule(), 0);
  EXPECT_EQ(InitCoreModule(), 0);
}

}  // namespace
