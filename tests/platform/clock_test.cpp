// Tests of the millisecond clock, the date text and the seeded random generator.
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// 2009-05-14 13:45:10.250 UTC.
constexpr int64_t kMay14th2009 = 1242308710250;

// Fixture for tests that need a fixed wall-clock time: each test runs with TZ set to UTC, and
// TearDown clears the replaced wall-clock source so a pinned time cannot leak into the next test.
class PinnedWallClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // tzset makes the C library reread TZ, so the local-time conversion used for the date text
    // follows the new zone; FollowsTheTimeZone repeats the pair to switch zones within a test.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override { platform::SetWallClockSource(nullptr); }
  // The lambda captures ms by value, so the source still returns the pinned count after Pin
  // returns.
  void Pin(int64_t ms) {
    platform::SetWallClockSource([ms] { return ms; });
  }
};

// Sleeps 25 ms and expects the clock to have moved at least that far; the 60000 ms upper bound
// only rejects a grossly wrong difference and leaves room for a slow scheduler.
TEST(MilliSecs, RunsForwardWithRealTime) {
  const int64_t before = platform::MilliSecs();
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  const int64_t after = platform::MilliSecs();
  EXPECT_GE(after - before, 25);
  EXPECT_LT(after - before, 60000);
}

TEST(MilliSecs, SourceCanBeReplacedAndRestored) {
  int64_t fake = int64_t{1} << 40;  // far past where a 32-bit clock wraps
  // The source captures fake by reference, so advancing fake moves the clock without installing
  // the source again.
  platform::SetClockSource([&fake] { return fake; });
  EXPECT_EQ(platform::MilliSecs(), int64_t{1} << 40);
  fake += 120;
  EXPECT_EQ(platform::MilliSecs(), (int64_t{1} << 40) + 120);
  // Passing nullptr restores the real source, which the test only requires to read below the fake
  // value.
  platform::SetClockSource(nullptr);
  EXPECT_LT(platform::MilliSecs(), int64_t{1} << 40);
}

TEST_F(PinnedWallClock, FormatsTheLocalTimeInTheCLocale) {
  Pin(kMay14th2009);
  const struct {
    const char* format;
    const char* expected;
  } cases[] = {
      {"%Y-%m-%d", "2009-05-14"},
      {"%H:%M:%S", "13:45:10"},
      {"%d %b %Y", "14 May 2009"},
      {"%A %B", "Thursday May"},
      {"no fields", "no fields"},
      {"", ""},
  };
  // Streaming the format names the failing case; the last two cases require text without fields,
  // and empty text, to come back unchanged.
  for (const auto& c : cases) EXPECT_EQ(platform::CurrentDate(c.format), c.expected) << c.format;
}

TEST_F(PinnedWallClock, FollowsTheTimeZone) {
  Pin(kMay14th2009);
  // EST5 is five hours behind UTC with no summer shift, so 13:45 UTC on the pinned day gives 08:45
  // on the same day.
  setenv("TZ", "EST5", 1);  // a fixed offset without daylight saving
  tzset();
  EXPECT_EQ(platform::CurrentDate("%Y-%m-%d %H:%M"), "2009-05-14 08:45");
}

TEST_F(PinnedWallClock, MillisecondsBeforeTheEpochRoundDown) {
  // One millisecond before the epoch: truncating toward zero would give second 0, that is
  // 1970-01-01 00:00:00, while rounding down gives second -1, the last second of the previous day.
  Pin(-1);
  EXPECT_EQ(platform::CurrentDate("%Y-%m-%d %H:%M:%S"), "1969-12-31 23:59:59");
}

// The limit applies to the formatted result, not the format: 251 x's plus %Y expands to 255
// characters and is kept, while 252 x's plus %Y expands to 256 and gives empty text.
TEST_F(PinnedWallClock, ResultsLongerThan255CharactersGiveEmptyText) {
  Pin(kMay14th2009);
  EXPECT_EQ(platform::CurrentDate(std::string(255, 'x')), std::string(255, 'x'));
  EXPECT_EQ(platform::CurrentDate(std::string(256, 'x')), "");
  EXPECT_EQ(platform::CurrentDate(std::string(251, 'x') + "%Y"), std::string(251, 'x') + "2009");
  EXPECT_EQ(platform::CurrentDate(std::string(252, 'x') + "%Y"), "");
}

TEST(WallClock, IsNearTheSystemTime) {
  const int64_t seconds = static_cast<int64_t>(std::time(nullptr));
  // The milliseconds are integer-divided to whole seconds before the comparison, and the 2-second
  // margin covers a second boundary falling between the two reads.
  EXPECT_NEAR(static_cast<double>(platform::WallClockMilliSecs() / 1000), static_cast<double>(seconds), 2.0);
}

// Reseeds and then returns count draws, so two calls with the same arguments must give equal
// vectors.
std::vector<int> Draws(int64_t seed, int count, int low, int high) {
  platform::SeedRnd(seed);
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) draws.push_back(platform::Rand(low, high));
  return draws;
}

TEST(Rand, SameSeedGivesTheSameSequence) {
  EXPECT_EQ(Draws(42, 50, 0, 1000000), Draws(42, 50, 0, 1000000));
  // A neighbouring seed must already differ within 50 draws.
  EXPECT_NE(Draws(42, 50, 0, 1000000), Draws(43, 50, 0, 1000000));
}

TEST(Rand, CoversTheWholeInclusiveRangeEvenly) {
  const struct {
    int low, high;
  } ranges[] = {{1, 3}, {3, 1}, {-2, 2}, {0, 9}, {7, 7}};
  platform::SeedRnd(7);
  for (const auto& range : ranges) {
    // The bounds are ordered only for the checks; Rand still receives them in their original
    // order.
    const int low = std::min(range.low, range.high), high = std::max(range.low, range.high);
    const int values = high - low + 1;
    // 2000 draws per possible value; for {-2, 2} that is 5 values and 10000 draws, each value
    // expected about 2000 times within ±250.
    const int draws = 2000 * values;
    std::map<int, int> seen;
    for (int i = 0; i < draws; ++i) ++seen[platform::Rand(range.low, range.high)];
    // The map is sorted, so its first and last keys show that both ends are reached and nothing
    // outside them; the size check then rules out gaps.
    EXPECT_EQ(seen.begin()->first, low) << range.low << ".." << range.high;
    EXPECT_EQ(seen.rbegin()->first, high) << range.low << ".." << range.high;
    EXPECT_EQ(static_cast<int>(seen.size()), values);
    for (const auto& [value, count] : seen) {
      EXPECT_NEAR(count, 2000, 250) << "value " << value << " of " << range.low << ".." << range.high;
    }
  }
}

// The span INT_MIN..INT_MAX holds 2^32 values, which does not fit in an int, so this range
// exercises the widest width Rand can be given.
TEST(Rand, TheFullIntRangeStaysInRange) {
  platform::SeedRnd(1);
  bool negative = false, positive = false;
  for (int i = 0; i < 1000; ++i) {
    const int value = platform::Rand(INT_MIN, INT_MAX);
    negative |= value < 0;
    positive |= value > 0;
  }
  EXPECT_TRUE(negative);
  EXPECT_TRUE(positive);
  // Single-value ranges at either extreme must return exactly that value.
  EXPECT_EQ(platform::Rand(INT_MAX, INT_MAX), INT_MAX);
  EXPECT_EQ(platform::Rand(INT_MIN, INT_MIN), INT_MIN);
}

TEST(Rnd, StaysWithinItsBoundsAndFillsThem) {
  platform::SeedRnd(3);
  const struct {
    float low, high;
  } ranges[] = {{0.0f, 1.0f}, {-5.0f, 5.0f}, {10.0f, 2.0f}, {0.25f, 0.25f}};
  for (const auto& range : ranges) {
    const float low = std::min(range.low, range.high), high = std::max(range.low, range.high);
    // Starting each tracker at the opposite bound means the first draw updates both.
    float smallest = high, largest = low;
    for (int i = 0; i < 5000; ++i) {
      const float value = platform::Rnd(range.low, range.high);
      ASSERT_GE(value, low);
      ASSERT_LE(value, high);
      smallest = std::min(smallest, value);
      largest = std::max(largest, value);
    }
    // 5000 uniform draws come within 1% of both ends.
    EXPECT_LE(smallest - low, (high - low) * 0.01f) << range.low << ".." << range.high;
    // For {0.25, 0.25} the span is zero, so both 1% checks require every draw to be exactly 0.25.
    EXPECT_LE(high - largest, (high - low) * 0.01f) << range.low << ".." << range.high;
  }
}

// A NaN in either bound must give 0.
TEST(Rnd, NotANumberGivesZero) {
  EXPECT_EQ(platform::Rnd(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.0f);
  EXPECT_EQ(platform::Rnd(0.0f, std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(Rnd, InfiniteBoundsGiveZeroNotInfinityOrNaN) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float low, high;
  } ranges[] = {{-kInf, kInf}, {0.0f, kInf}, {-kInf, 0.0f}, {kInf, kInf}, {kInf, 1.0f}};
  platform::SeedRnd(5);
  for (const auto& range : ranges) {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(platform::Rnd(range.low, range.high), 0.0f) << range.low << ".." << range.high;
  }
  // The largest finite bounds still draw finite values between them.
  const float most = std::numeric_limits<float>::max();
  for (int i = 0; i < 100; ++i) {
    // max minus -max overflows float to infinity, so this checks the widest finite span still
    // yields finite values.
    const float value = platform::Rnd(-most, most);
    ASSERT_TRUE(std::isfinite(value));
  }
}

TEST(Rnd, SameSeedGivesTheSameSequence) {
  platform::SeedRnd(99);
  const float first = platform::Rnd(0.0f, 100.0f), second = platform::Rnd(0.0f, 100.0f);
  platform::SeedRnd(99);
  EXPECT_EQ(platform::Rnd(0.0f, 100.0f), first);
  EXPECT_EQ(platform::Rnd(0.0f, 100.0f), second);
  // Because the two draws differ, matching both after reseeding shows that the sequence restarts,
  // rather than Rnd returning a constant.
  EXPECT_NE(first, second);
}

}  // namespace
