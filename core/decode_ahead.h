// Decoding ahead: a few worker threads run a numbered list of jobs, never more than a set number
// ahead of the thread that takes the results, which takes them in order. Within that reach the
// costliest jobs start first, so that one slow picture does not hold up the pictures after it, and
// the jobs running at once stay within a budget of working memory, so that several large pictures
// do not all hold their decoding buffers at the same time.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The work function runs on the workers and must touch nothing that the taking thread uses without
// a lock (no GL, no engine, no log). A job that throws gives no result.
template <typename Result>
class DecodeAhead {
 public:
  using Work = std::function<Result(size_t index)>;

  // workers 0 runs each job on the taking thread when it is taken. maxWaiting (at least 1) bounds
  // the jobs started and not yet taken (running ones and finished results together), and how far
  // past the next job to take a worker may reach. cost (may be empty) orders the jobs within that
  // reach, highest first. The next job to take always goes first, even past the bound (by one at
  // most), so the taker is never left waiting on a full queue.
  // memory (may be empty: none) is each job's working memory while it runs, in any unit, and
  // memoryBudget (0: no limit) the most that the running jobs may hold together. A job that does
  // not fit waits for running ones to end, except that a job always starts when nothing runs, so a
  // job larger than the whole budget runs alone. While the first job not yet started waits for
  // memory, no other starts, so that smaller jobs never keep passing it.
  DecodeAhead(size_t jobCount, Work work, int workers, size_t maxWaiting, std::vector<int64_t> cost = {},
              std::vector<int64_t> memory = {}, int64_t memoryBudget = 0)
      : work_(std::move(work)),
        cost_(std::move(cost)),
        memory_(std::move(memory)),
        memoryBudget_(memoryBudget),
        results_(jobCount),
        state_(jobCount, kWaiting),
        maxWaiting_(std::max<size_t>(maxWaiting, 1)) {
    cost_.resize(jobCount, 0);
    memory_.resize(jobCount, 0);
    const size_t threads = std::min<size_t>(static_cast<size_t>(std::max(workers, 0)), jobCount);
    threads_.reserve(threads);
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { RunWorker(); });
  }

  // Drops every result not taken and waits for the running jobs.
  ~DecodeAhead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // The result of job index, waiting for it. Jobs below index that were not taken are dropped
  // (never started, or their result discarded). Indices must grow from call to call; an index
  // already passed, past the end, or a job that threw gives nothing.
  std::optional<Result> Take(size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (index < nextToTake_ || index >= results_.size()) return std::nullopt;
    std::vector<std::optional<Result>> dropped;
    for (size_t i = nextToTake_; i < index; ++i) {
      if (state_[i] == kFinished) {
        dropped.push_back(std::move(results_[i]));
        --started_not_taken_;
      }
      if (state_[i] != kRunning) state_[i] = kGone;  // a running one is discarded when it ends
    }
    nextToTake_ = index;
    std::optional<Result> result;
    if (threads_.empty()) {
      state_[index] = kRunning;
      ++started_;
      mostWaiting_ = std::max<size_t>(mostWaiting_, 1);
      lock.unlock();
      dropped.clear();
      result = RunJob(index);
      lock.lock();
    } else {
      workReady_.notify_all();
      resultReady_.wait(lock, [&] { return state_[index] == kFinished; });
      result = std::move(results_[index]);
      results_[index].reset();
      --started_not_taken_;
    }
    state_[index] = kGone;
    nextToTake_ = index + 1;
    lock.unlock();
    workReady_.notify_all();
    return result;
  }

  // The most jobs that were ever started but not taken at once.
  size_t MostWaiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mostWaiting_;
  }
  // Jobs that were started (by a worker or by Take).
  size_t Started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  // The most working memory that the workers' running jobs held at once.
  int64_t MostMemoryRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mostMemoryRunning_;
  }

 private:
  enum State : char { kWaiting, kRunning, kFinished, kGone };

  std::optional<Result> RunJob(size_t index) {
    try {
      return work_(index);
    } catch (...) {
      return std::nullopt;
    }
  }

  // Called under the lock, as are the two below.
  bool FitsMemory(size_t index) const {
    return memoryBudget_ <= 0 || running_ == 0 || memoryRunning_ + memory_[index] <= memoryBudget_;
  }

  // The job a worker should start now, or the job count when there is none.
  size_t NextJob() const {
    const size_t count = results_.size();
    size_t first = nextToTake_;
    while (first < count && state_[first] != kWaiting) ++first;
    if (first == count || !FitsMemory(first)) return count;
    if (first == nextToTake_) return first;
    if (started_not_taken_ >= maxWaiting_) return count;
    const size_t reach = std::min(count, nextToTake_ + maxWaiting_);
    size_t best = count;
    for (size_t i = nextToTake_; i < reach; ++i) {
      if (state_[i] == kWaiting && FitsMemory(i) && (best == count || cost_[i] > cost_[best])) best = i;
    }
    return best;
  }

  bool AllStarted() const {
    for (size_t i = nextToTake_; i < state_.size(); ++i) {
      if (state_[i] == kWaiting) return false;
    }
    return true;
  }

  void RunWorker() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      size_t index = results_.size();
      workReady_.wait(lock, [&] {
        if (stopping_) return true;
        index = NextJob();
        return index < results_.size() || AllStarted();
      });
      if (stopping_ || index >= results_.size()) return;
      state_[index] = kRunning;
      ++started_;
      ++started_not_taken_;
      mostWaiting_ = std::max(mostWaiting_, started_not_taken_);
      ++running_;
      memoryRunning_ += memory_[index];
      mostMemoryRunning_ = std::max(mostMemoryRunning_, memoryRunning_);
      lock.unlock();
      std::optional<Result> result = RunJob(index);
      lock.lock();
      --running_;
      memoryRunning_ -= memory_[index];
      if (index >= nextToTake_ && !stopping_) {
        results_[index] = std::move(result);
        result.reset();
        state_[index] = kFinished;
      } else {
        state_[index] = kGone;
        --started_not_taken_;
      }
      resultReady_.notify_all();
      workReady_.notify_all();  // a slot or memory came free, or the taker moved on
      if (result) {
        // A dropped picture is freed outside the lock, so the taker is not held up by it.
        lock.unlock();
        result.reset();
        lock.lock();
      }
    }
  }

  Work work_;
  std::vector<int64_t> cost_;
  std::vector<int64_t> memory_;
  int64_t memoryBudget_;
  mutable std::mutex mutex_;
  std::condition_variable workReady_, resultReady_;
  std::vector<std::optional<Result>> results_;
  std::vector<State> state_;
  size_t maxWaiting_;
  size_t nextToTake_ = 0;         // the next job the taker may ask for
  size_t started_not_taken_ = 0;  // running or finished, not yet taken or dropped
  size_t started_ = 0;
  size_t mostWaiting_ = 0;
  size_t running_ = 0;  // on the workers
  int64_t memoryRunning_ = 0;
  int64_t mostMemoryRunning_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
