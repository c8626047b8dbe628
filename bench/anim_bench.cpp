// Animation and model reading: one skinning step of a 6,000-vertex mesh on 32 bones (its time and its
// heap allocations, which must be none), and the reading time of hostile model files at two sizes,
// whose ratio shows that the time grows with the file and no faster.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/allocation_count.h"
#include "engine/anim/animation.h"
#include "engine/anim/bone.h"
#include "engine/engine_state.h"
#include "engine/mesh.h"
#include "engine/model/model.h"
#include "engine/surface.h"
#include "tests/engine/model/b3d_writer.h"

namespace {

using testsupport::B3dWriter;

constexpr int kVertices = 6000;
constexpr int kBones = 32;
constexpr int kFrames = 100;

double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// A model with a chain of bones, each keyed every ten frames, and every vertex weighted to two of them.
std::vector<uint8_t> SkinnedModel() {
  B3dWriter w;
  w.Header().Node("body").Mesh().VrtsRow(kVertices);
  w.Begin("TRIS").Int(-1);
  for (int v = 0; v + 2 < kVertices; v += 3) w.Int(v).Int(v + 1).Int(v + 2);
  w.End().End().Anim(kFrames);
  for (int b = 0; b < kBones; ++b) {
    // Each bone's node stays open, so the next one is its child.
    w.Node("bone", {1, 0, 0}, {1, 1, 1}, {1, 0, 0, 0}).Begin("BONE");
    for (int v = b; v < kVertices; v += kBones) w.Int(v).Float(0.7f).Int((v + 1) % kVertices).Float(0.3f);
    w.End().Begin("KEYS").Int(5);
    for (int frame = 0; frame <= kFrames; frame += 10) {
      w.Int(frame).Vec3({1, 0.01f * static_cast<float>(frame), 0}).Quat({0.9f, 0.1f * static_cast<float>(frame % 3), 0.2f, 0});
    }
    w.End();
  }
  return w.Finish();
}

std::shared_ptr<TMesh> Read(const std::vector<uint8_t>& bytes) {
  auto stream = platform::LittleEndianStream::FromBytes(bytes);
  return TModel::ReadB3D(*stream, nullptr);
}

void BM_SkinningStep(benchmark::State& state) {
  InitEngineModule();
  TModel::SetTextureLoader([](const auto&, int, const auto&) { return std::shared_ptr<TTexture>(); });
  std::shared_ptr<TMesh> mesh = Read(SkinnedModel());
  if (!mesh || mesh->bones.size() != kBones) {
    state.SkipWithError("the model did not load");
    return;
  }
  mesh->Animate(1, 0.37f, 0, 0);
  TAnimation::UpdateAnimations(1);
  const int64_t allocations_before = allocation_count.load();
  for (auto _ : state) {
    TAnimation::UpdateAnimations(1);
    benchmark::DoNotOptimize(mesh->anim_surf_list.front()->vert_coords.data());
  }
  state.counters["allocations_per_step"] =
      static_cast<double>(allocation_count.load() - allocations_before) / static_cast<double>(state.iterations());
  state.counters["vertices"] = kVertices;
  state.counters["load_average"] = LoadAverage();
  mesh->FreeEntity();
}
BENCHMARK(BM_SkinningStep)->Unit(benchmark::kMicrosecond);

// A hostile file of about `bytes` bytes: tens of thousands of surfaces, each with its animation
// surface, then bone weights that would each be walked over all of them.
std::vector<uint8_t> HostileModel(int bytes) {
  const int surfaces = bytes / 24, weights = bytes / 16;
  B3dWriter w;
  w.Header().Brus(0, {{"a"}, {"b"}}).Node("a").Mesh().VrtsRow(3);
  for (int i = 0; i < surfaces; ++i) w.Tris(i % 2, {});
  w.End().Anim(0).Node("b").Begin("BONE");
  for (int i = 0; i < weights; ++i) w.Int(i % 3).Float(0.5f);
  return w.Finish();
}

// Seconds to read (and refuse or free) a file, the fastest of a few reads.
double ReadSeconds(const std::vector<uint8_t>& bytes) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    try {
      if (auto mesh = Read(bytes)) mesh->FreeEntity();
    } catch (const std::runtime_error&) {
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_HostileReadScaling(benchmark::State& state) {
  InitEngineModule();
  TModel::SetTextureLoader([](const auto&, int, const auto&) { return std::shared_ptr<TTexture>(); });
  const std::vector<uint8_t> small = HostileModel(1 << 20), large = HostileModel(4 << 20);
  double ratio = 0, small_seconds = 0;
  for (auto _ : state) {
    small_seconds = ReadSeconds(small);
    ratio = ReadSeconds(large) / small_seconds;
  }
  state.counters["small_ms"] = small_seconds * 1000;
  state.counters["large_over_small"] = ratio;  // 4 for time linear in the size
  state.counters["load_average"] = LoadAverage();
}
BENCHMARK(BM_HostileReadScaling)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
