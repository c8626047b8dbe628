// Tests of decoding ahead: results in order, the bound on waiting work, dropped and abandoned jobs.
#include "core/decode_ahead.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A result that counts how many of its kind are alive, so that a dropped one that is never freed
// shows up.
struct Counted {
  explicit Counted(size_t index, std::atomic<int>& live) : index(index), live(&live) { ++live; }
  Counted(Counted&& other) noexcept : index(other.index), live(other.live) { other.live = nullptr; }
  Counted& operator=(Counted&& other) noexcept {
    std::swap(index, other.index);
    std::swap(live, other.live);
    return *this;
  }
  ~Counted() {
    if (live) --*live;
  }
  size_t index;
  std::atomic<int>* live;
};

TEST(DecodeAhead, GivesEveryResultInOrderWithAndWithoutWorkers) {
  for (int workers : {0, 1, 3, 8}) {
    DecodeAhead<std::string> ahead(
        20, [](size_t index) { return "picture " + std::to_string(index); }, workers, 4);
    for (size_t i = 0; i < 20; ++i) {
      std::optional<std::string> result = ahead.Take(i);
      ASSERT_TRUE(result) << workers << " workers, job " << i;
      EXPECT_EQ(*result, "picture " + std::to_string(i));
    }
    EXPECT_FALSE(ahead.Take(20));
    EXPECT_FALSE(ahead.Take(3)) << "an index already passed gives nothing";
  }
}

TEST(DecodeAhead, NeverStartsMoreThanTheBoundAheadOfTheTaker) {
  std::atomic<int> live{0};
  std::atomic<int> mostLive{0};
  {
    DecodeAhead<Counted> ahead(
        40,
        [&](size_t index) {
          Counted result(index, live);
          const int seen = live.load();
          int most = mostLive.load();
          while (seen > most && !mostLive.compare_exchange_weak(most, seen)) {
          }
          return result;
        },
        6, 3);
    for (size_t i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a slow taker lets the workers fill the bound
      std::optional<Counted> result = ahead.Take(i);
      ASSERT_TRUE(result);
      EXPECT_EQ(result->index, i);
    }
    EXPECT_EQ(ahead.MostWaiting(), 3u);
    EXPECT_EQ(ahead.Started(), 40u);
  }
  EXPECT_LE(mostLive.load(), 3 + 1) << "bounded results plus the one the taker holds";
  EXPECT_EQ(live.load(), 0);
}

TEST(DecodeAhead, SkippedJobsAreDroppedAndNothingOutlivesTheQueue) {
  for (int workers : {0, 2, 5}) {
    std::atomic<int> live{0};
    std::atomic<int> ran{0};
    {
      DecodeAhead<Counted> ahead(
          100,
          [&](size_t index) {
            ++ran;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return Counted(index, live);
          },
          workers, 4);
      ASSERT_TRUE(ahead.Take(0));
      std::optional<Counted> later = ahead.Take(50);  // as when Esc leaves the rest of a folder
      ASSERT_TRUE(later);
      EXPECT_EQ(later->index, 50u);
      later.reset();
      ASSERT_TRUE(ahead.Take(51));
      // The queue goes with work still running and results waiting.
    }
    EXPECT_EQ(live.load(), 0) << workers << " workers";
    // Jobs 1 .. 49 are never all started: at most the bound was running when the taker skipped.
    EXPECT_LE(ran.load(), 2 + 4 + 2 + 4) << workers << " workers";
  }
}

TEST(DecodeAhead, StartsTheNextJobThenTheCostliestWithinReach) {
  std::mutex mutex;
  std::vector<size_t> order;
  DecodeAhead<size_t> ahead(
      6,
      [&](size_t index) {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(index);
        return index;
      },
      1, 5, {0, 0, 5, 0, 9, 100});
  while (ahead.Started() < 5) std::this_thread::yield();
  // Job 5 is beyond the reach of 5 jobs until job 0 is taken.
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(order, (std::vector<size_t>{0, 4, 2, 1, 3}));
  }
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(ahead.Take(i), i);
}

TEST(DecodeAhead, AJobThatThrowsGivesNothingAndTheRestGoOn) {
  for (int workers : {0, 2}) {
    DecodeAhead<int> ahead(
        5,
        [](size_t index) -> int {
          if (index == 2) throw std::runtime_error("broken picture");
          return static_cast<int>(index) * 10;
        },
        workers, 2);
    EXPECT_EQ(ahead.Take(1), 10);
    EXPECT_FALSE(ahead.Take(2));
    EXPECT_EQ(ahead.Take(4), 40);
  }
}

}  // namespace
