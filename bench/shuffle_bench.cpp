// ShuffleList on the lists that sets and set generation shuffle: many distinct cards, and a few cards
// listed again and again (a set that names the same pictures many times).
#include <list>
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
BENCHMARK(BM_ShuffleList)
    ->Args({20000, 20000})
    ->Args({200000, 200000})
    ->Args({200000, 1000})
    ->Args({200000, 10})
    ->Unit(benchmark::kMillisecond);

}  // namespace
