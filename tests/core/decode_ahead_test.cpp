// Tests of decoding ahead: results in order, the bound on waiting work, dropped and abandoned jobs,
// and the budget of working memory for the jobs running at once.
#include "core/decode_ahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

// Watches the jobs from inside the work function: how much memory and how many jobs run at once.
struct RunningWatch {
  std::mutex mutex;
  std::condition_variable changed;
  int64_t memory = 0;
  int running = 0;
  int mostRunning = 0;
  std::vector<std::string> faults;

  void Enter(size_t index, int64_t jobMemory, int64_t budget) {
    std::lock_guard<std::mutex> lock(mutex);
    memory += jobMemory;
    ++running;
    mostRunning = std::max(mostRunning, running);
    if (memory > budget && running > 1) {
      faults.push_back("job " + std::to_string(index) + " made " + std::to_string(memory) + " with " +
                       std::to_string(running) + " running");
    }
    changed.notify_all();
  }
  void Leave(int64_t jobMemory) {
    std::lock_guard<std::mutex> lock(mutex);
    memory -= jobMemory;
    --running;
    changed.notify_all();
  }
};

TEST(DecodeAhead, RunningJobsStayWithinTheMemoryBudgetAndALargerJobRunsAlone) {
  // Jobs above the budget (150, 400) must still run, alone; the rest must never add up past it.
  const std::vector<int64_t> memory = {30, 60, 150, 10, 45, 400, 5, 90, 20, 70, 35, 100, 15, 55, 80, 25};
  const int64_t budget = 100;
  for (int workers : {2, 4}) {
    for (size_t reach : {3, 8}) {
      RunningWatch watch;
      DecodeAhead<size_t> ahead(
          memory.size(),
          [&](size_t index) {
            watch.Enter(index, memory[index], budget);
            std::this_thread::sleep_for(std::chrono::microseconds(300));  // gives the others time to overlap
            watch.Leave(memory[index]);
            return index;
          },
          workers, reach, memory, memory, budget);
      for (size_t i = 0; i < memory.size(); ++i) ASSERT_EQ(ahead.Take(i), i);
      EXPECT_TRUE(watch.faults.empty()) << workers << " workers, reach " << reach << ": " << watch.faults.front();
      EXPECT_LE(ahead.MostMemoryRunning(), 400) << "the largest job was not alone";
      EXPECT_GE(ahead.MostMemoryRunning(), 400);
    }
  }
}

TEST(DecodeAhead, JobsThatFitTogetherRunSideBySide) {
  RunningWatch watch;
  bool metAPartner = false;
  DecodeAhead<int> ahead(
      4,
      [&](size_t index) {
        watch.Enter(index, 40, 100);
        {
          // Each waits until two have run at once; a budget that let only one run would stop here.
          std::unique_lock<std::mutex> lock(watch.mutex);
          metAPartner = watch.changed.wait_for(lock, std::chrono::seconds(20), [&] { return watch.mostRunning >= 2; });
        }
        watch.Leave(40);
        return static_cast<int>(index);
      },
      3, 4, {}, {40, 40, 40, 40}, 100);
  for (size_t i = 0; i < 4; ++i) ASSERT_EQ(ahead.Take(i), static_cast<int>(i));
  EXPECT_TRUE(metAPartner);
  EXPECT_EQ(watch.mostRunning, 2) << "two of 40 fit in 100, three do not";
  EXPECT_TRUE(watch.faults.empty());
}

TEST(DecodeAhead, NothingPassesTheFirstJobNotStartedWhileItWaitsForMemory) {
  // Job 0 and job 2 (the costliest) start first and hold until released. Once job 0 is done, job 1
  // is the first not started but does not fit beside job 2; job 3 would fit, but must wait.
  std::mutex mutex;
  std::condition_variable released;
  bool releaseFirst = false, releaseCostliest = false, costliestReleased = false;
  bool lastStartedEarly = false;
  DecodeAhead<int> ahead(
      4,
      [&](size_t index) {
        std::unique_lock<std::mutex> lock(mutex);
        if (index == 0) released.wait(lock, [&] { return releaseFirst; });
        if (index == 2) released.wait(lock, [&] { return releaseCostliest; });
        if (index == 3) lastStartedEarly = !costliestReleased;
        return static_cast<int>(index);
      },
      2, 4, {0, 0, 100, 0}, {5, 80, 30, 5}, 100);
  while (ahead.Started() < 2) std::this_thread::yield();
  {
    std::lock_guard<std::mutex> lock(mutex);
    releaseFirst = true;
  }
  released.notify_all();
  ASSERT_EQ(ahead.Take(0), 0);
  // A free worker that broke the rule would start job 3 now; give it the chance.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    std::lock_guard<std::mutex> lock(mutex);
    releaseCostliest = true;
    costliestReleased = true;
  }
  released.notify_all();
  for (size_t i = 1; i < 4; ++i) ASSERT_EQ(ahead.Take(i), static_cast<int>(i));
  EXPECT_FALSE(lastStartedEarly);
}

}  // namespace
