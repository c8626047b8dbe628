// Camera pick cost: one pick through a rendered camera over 1,000 box-mode sprite cards, with the
// broad phase and without it (every card handed to the exact test).
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/allocation_count.h"
#include "bench/machine_figures.h"
#include "engine/camera.h"
#include "engine/engine_state.h"
#include "engine/global.h"
#include "engine/pick.h"
#include "engine/sprite.h"
#include "platform/graphics.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kCards = 1000;

// The camera, the cards and 1,024 window points, made once and kept for every benchmark.
struct Scene {
  std::shared_ptr<TCamera> camera;
  std::vector<std::shared_ptr<TSprite>> cards;
  std::vector<std::pair<float, float>> points;
};

const Scene* TheScene() {
  static Scene scene;
  static bool tried = false;
  if (tried) return scene.camera ? &scene : nullptr;
  tried = true;
  InitEngineModule();
  if (!platform::GraphicsOpen() &&
      !platform::OpenGraphics(kWidth, kHeight, 0, 60, platform::kGraphicsBackBuffer | platform::kGraphicsDepthBuffer)) {
    return nullptr;
  }
  TGlobal::screen_width = kWidth;
  TGlobal::screen_height = kHeight;
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraRange(1, 200);
  if (camera->Update() != 0) return nullptr;

  // A 10 x 10 x 10 block of cards from 10 to 100 units ahead, each turned a little, as a picture
  // wall seen at a slant would be; the block fills most of the view.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> turn(-40.0f, 40.0f);
  for (int n = 0; n < kCards; ++n) {
    auto card = TSprite::CreateSprite(nullptr);
    const float z = 10.0f + static_cast<float>(n / 100) * 10.0f;
    const float spread = z / 10.0f;
    const float column = static_cast<float>(n % 10) - 4.5f, row = static_cast<float>(n / 10 % 10) - 4.5f;
    card->PositionEntity(column * spread, row * spread * 0.7f, z, 1);
    card->TurnEntity(0, turn(rng), 0, 1);
    card->EntityBox(-1, -1, -0.05f, 2, 2, 0.1f);
    card->EntityPickMode(3, 0);
    scene.cards.push_back(std::move(card));
  }
  std::uniform_real_distribution<float> px(0.0f, kWidth), py(0.0f, kHeight);
  for (int n = 0; n < 1024; ++n) scene.points.emplace_back(px(rng), py(rng));
  scene.camera = std::move(camera);
  // Builds each card's collider and pick sphere once, outside the timing.
  TPick::CameraPick(scene.camera.get(), scene.points[0].first, scene.points[0].second);
  return &scene;
}

// Arg 1: with the broad phase; 0: every card tested exactly.
void BM_CameraPickOverThousandCards(benchmark::State& state) {
  const Scene* scene = TheScene();
  if (scene == nullptr) {
    state.SkipWithError("no OpenGL (run under xvfb-run)");
    return;
  }
  TPick::broad_phase = state.range(0) != 0;
  size_t next = 0;
  int64_t hits = 0;
  const int64_t allocations_before = allocation_count.load();
  for (auto _ : state) {
    const auto& point = scene->points[next];
    TEntity* picked = TPick::CameraPick(scene->camera.get(), point.first, point.second);
    hits += picked != nullptr ? 1 : 0;
    next = (next + 1) % scene->points.size();
    benchmark::DoNotOptimize(picked);
  }
  TPick::broad_phase = true;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["hit_ratio"] = static_cast<double>(hits) / iterations;
  state.counters["allocations_per_pick"] =
      static_cast<double>(allocation_count.load() - allocations_before) / iterations;
  state.counters["load_avg"] = bench::LoadAverage();
}
BENCHMARK(BM_CameraPickOverThousandCards)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Both ways over the same 1,024 points in alternating rounds, so that load from other work falls
// on both alike: the ratio (broad phase / exhaustive, main-thread CPU) is the figure to compare
// across runs; the microseconds are per pick with the broad phase.
void BM_BroadPhaseOverExhaustive(benchmark::State& state) {
  const Scene* scene = TheScene();
  if (scene == nullptr) {
    state.SkipWithError("no OpenGL (run under xvfb-run)");
    return;
  }
  const auto round = [&](bool broad) {
    TPick::broad_phase = broad;
    const double start = bench::ThreadCpuSeconds();
    for (const auto& point : scene->points) {
      benchmark::DoNotOptimize(TPick::CameraPick(scene->camera.get(), point.first, point.second));
    }
    return bench::ThreadCpuSeconds() - start;
  };
  std::vector<double> ratios;
  double broad_seconds = 0.0;
  for (auto _ : state) {
    const double exhaustive = round(false);
    const double broad = round(true);
    broad_seconds += broad;
    if (exhaustive > 0.0) ratios.push_back(broad / exhaustive);
  }
  TPick::broad_phase = true;
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_median"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
  state.counters["broad_us_per_pick"] =
      broad_seconds * 1e6 / (static_cast<double>(state.iterations()) * static_cast<double>(scene->points.size()));
  state.counters["load_avg"] = bench::LoadAverage();
}
BENCHMARK(BM_BroadPhaseOverExhaustive)->Unit(benchmark::kMillisecond);

}  // namespace
