// Counting and collecting a chosen folder's pictures, as the Home's settings window and its set
// generation do, over a generated tree of 20,000 picture files four levels deep, against a plain
// recursive walk that reads every entry and every file's size (the least the count must read). The
// walk and the count alternate in one run, so the machine's load hits both alike: the figure that
// matters is their ratio, printed with the load average beside it. The goal is a count within 1.5x
// of the walk.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include "home/picture_scan.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFanOut = 5;           // sub-folders per folder, four levels down: 625 leaf folders
constexpr int kFilesPerLeaf = 32;    // 625 x 32 = 20,000 files
constexpr int kRounds = 15;          // walk and count this many times each, alternating
constexpr double kGoal = 1.5;

// The tree's folder, removed again when the program ends.
struct TreeFolder {
  fs::path path = fs::temp_directory_path() / "qv_home_scan_bench";
  ~TreeFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// The tree, made once per run under the temporary folder. Files are sparse: only sizes are read.
const std::string& Tree() {
  static TreeFolder folder;
  static std::string root;
  if (!root.empty()) return root;
  const fs::path& base = folder.path;
  fs::remove_all(base);
  int made = 0;
  for (int a = 0; a < kFanOut; ++a)
    for (int b = 0; b < kFanOut; ++b)
      for (int c = 0; c < kFanOut; ++c)
        for (int d = 0; d < kFanOut; ++d) {
          const fs::path leaf = base / ("album " + std::to_string(a)) / ("year " + std::to_string(b)) /
                                ("month " + std::to_string(c)) / ("day " + std::to_string(d));
          fs::create_directories(leaf);
          for (int f = 0; f < kFilesPerLeaf; ++f) {
            const std::string file = (leaf / ("photo " + std::to_string(made++) + ".jpg")).string();
            const int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (descriptor < 0 || ftruncate(descriptor, 4096 + f) != 0) std::abort();
            close(descriptor);
          }
        }
  root = base.string();
  return root;
}

// Every entry, and every regular file's size.
int64_t PlainWalk(const std::string& root) {
  int64_t bytes = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) bytes += static_cast<int64_t>(entry.file_size());
  return bytes;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void LoadAverage(benchmark::State& state) {
  double load = 0.0;
  state.counters["load_average"] = getloadavg(&load, 1) == 1 ? load : -1.0;
}

void BM_CountAgainstPlainWalk(benchmark::State& state) {
  const std::string& root = Tree();
  PlainWalk(root);  // both start from a warm cache
  int counted = 0;
  double ratio = 0.0, walkMs = 0.0, countMs = 0.0;
  for (auto _ : state) {
    std::vector<double> walks, counts;
    for (int round = 0; round < kRounds; ++round) {
      auto start = Clock::now();
      benchmark::DoNotOptimize(PlainWalk(root));
      walks.push_back(Seconds(Clock::now() - start));
      start = Clock::now();
      counted = CountPictures(root, 1, 0, 0);
      counts.push_back(Seconds(Clock::now() - start));
    }
    walkMs = Median(walks) * 1000.0;
    countMs = Median(counts) * 1000.0;
    ratio = countMs / walkMs;
  }
  state.counters["pictures"] = counted;
  state.counters["walk_ms"] = walkMs;
  state.counters["count_ms"] = countMs;
  state.counters["count_vs_walk"] = ratio;
  state.counters["within_goal"] = ratio <= kGoal ? 1 : 0;
  LoadAverage(state);
  if (counted != kFanOut * kFanOut * kFanOut * kFanOut * kFilesPerLeaf) state.SkipWithError("wrong count");
}

void BM_CollectOnce(benchmark::State& state) {
  const std::string& root = Tree();
  size_t collected = 0;
  for (auto _ : state) collected = CollectPictures(root, 1, 0, 0).size();
  state.counters["pictures"] = static_cast<double>(collected);
  LoadAverage(state);
  if (collected != static_cast<size_t>(kFanOut * kFanOut * kFanOut * kFanOut * kFilesPerLeaf))
    state.SkipWithError("wrong collection");
}

}  // namespace

BENCHMARK(BM_CountAgainstPlainWalk)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CollectOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
