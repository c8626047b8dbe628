// Decoding ahead: a few worker threads run a numbered list of jobs in order, never more than a set
// number ahead of the thread that takes the results, which takes them in the same order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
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
  // the jobs started but not yet taken: running ones and finished results together.
  DecodeAhead(size_t jobCount, Work work, int workers, size_t maxWaiting)
      : work_(std::move(work)),
        results_(jobCount),
        finished_(jobCount, 0),
        maxWaiting_(std::max<size_t>(maxWaiting, 1)) {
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
      if (results_[i]) dropped.push_back(std::move(results_[i]));
      results_[i].reset();
    }
    nextToTake_ = index;
    if (nextToStart_ < index) nextToStart_ = index;
    std::optional<Result> result;
    if (threads_.empty()) {
      ++nextToStart_;
      ++started_;
      mostWaiting_ = std::max<size_t>(mostWaiting_, 1);
      lock.unlock();
      dropped.clear();
      result = RunJob(index);
      lock.lock();
    } else {
      workReady_.notify_all();
      resultReady_.wait(lock, [&] { return finished_[index] != 0; });
      result = std::move(results_[index]);
      results_[index].reset();
    }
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

 private:
  std::optional<Result> RunJob(size_t index) {
    try {
      return work_(index);
    } catch (...) {
      return std::nullopt;
    }
  }

  void RunWorker() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      workReady_.wait(lock, [&] {
        return stopping_ || nextToStart_ >= results_.size() || nextToStart_ < nextToTake_ + maxWaiting_;
      });
      if (stopping_ || nextToStart_ >= results_.size()) return;
      const size_t index = nextToStart_++;
      ++started_;
      mostWaiting_ = std::max(mostWaiting_, nextToStart_ - nextToTake_);
      lock.unlock();
      std::optional<Result> result = RunJob(index);
      lock.lock();
      if (index >= nextToTake_ && !stopping_) {
        results_[index] = std::move(result);
        result.reset();
      }
      finished_[index] = 1;
      resultReady_.notify_all();
      if (result) {
        // A dropped picture is freed outside the lock, so the taker is not held up by it.
        lock.unlock();
        result.reset();
        lock.lock();
      }
    }
  }

  Work work_;
  mutable std::mutex mutex_;
  std::condition_variable workReady_, resultReady_;
  std::vector<std::optional<Result>> results_;
  std::vector<char> finished_;
  size_t maxWaiting_;
  size_t nextToStart_ = 0;  // the next job a worker starts
  size_t nextToTake_ = 0;   // the next job the taker may ask for
  size_t started_ = 0;
  size_t mostWaiting_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
