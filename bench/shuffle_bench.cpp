// ShuffleList on the lists that sets and set generation shuffle: many distinct cards, and a few cards
// listed again and again (a set that names the same pictures many times). A plain Fisher-Yates shuffle
// of the same list is the control, run in turn in the same process: the ratio of the two is the
// figure to compare across runs on a shared machine.
#include <algorithm>
#include <list>
#include <random>
#include <vector>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "core/set_list.h"
#include "platform/clock.h"

namespace {

// range(0) objects drawn from range(1) distinct ones.
void BM_ShuffleList(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int distinct = static_cast<int>(state.range(1));
  std::list<std::string> list;
  for (int i = 0; i < count; ++i) list.push_back("Pictures/Nature/" + std::to_string(i % distinct) + ".jpg");
  platform::SeedRnd(1);
  for (auto _ : state) {
    ShuffleList(list);
    benchmark::DoNotOptimize(list.front());
  }
  state.SetComplexityN(count);
}
// The control: the list copied out, shuffled in place and copied back.
void BM_PlainShuffle(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int distinct = static_cast<int>(state.range(1));
  std::list<std::string> list;
  for (int i = 0; i < count; ++i) list.push_back("Pictures/Nature/" + std::to_string(i % distinct) + ".jpg");
  std::mt19937 random(1);
  for (auto _ : state) {
    std::vector<std::string> values(list.begin(), list.end());
    std::shuffle(values.begin(), values.end(), random);
    std::copy(values.begin(), values.end(), list.begin());
    benchmark::DoNotOptimize(list.front());
  }
}

#define QV_SHUFFLE_CASES(bench) \
  BENCHMARK(bench)              \
      ->Args({20000, 20000})    \
      ->Args({200000, 200000})  \
      ->Args({200000, 1000})    \
      ->Args({200000, 10})      \
      ->Unit(benchmark::kMillisecond)
QV_SHUFFLE_CASES(BM_ShuffleList);
QV_SHUFFLE_CASES(BM_PlainShuffle);

}  // namespace
