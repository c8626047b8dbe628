// Camera pick cost: one pick through a rendered camera over 1,000 box-mode sprite cards.
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/allocation_count.h"
#include "engine/camera.h"
#include "engine/engine_state.h"
#include "engine/global.h"
#include "engine/pick.h"
#include "engine/sprite.h"
#include "platform/graphics.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kCards = 1000;

void BM_CameraPickOverThousandCards(benchmark::State& state) {
  InitEngineModule();
  if (!platform::GraphicsOpen() &&
      !platform::OpenGraphics(kWidth, kHeight, 0, 60, platform::kGraphicsBackBuffer | platform::kGraphicsDepthBuffer)) {
    state.SkipWithError("no OpenGL (run under xvfb-run)");
    return;
  }
  TGlobal::screen_width = kWidth;
  TGlobal::screen_height = kHeight;
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraRange(1, 200);
  if (camera->Update() != 0) {
    state.SkipWithError("camera cannot render");
    return;
  }

  // A 10 x 10 x 10 block of cards from 10 to 100 units ahead, each turned a little, as a picture
  // wall seen at a slant would be; the block fills most of the view.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> turn(-40.0f, 40.0f);
  std::vector<std::shared_ptr<TSprite>> cards;
  for (int n = 0; n < kCards; ++n) {
    auto card = TSprite::CreateSprite(nullptr);
    const float z = 10.0f + static_cast<float>(n / 100) * 10.0f;
    const float spread = z / 10.0f;
    const float column = static_cast<float>(n % 10) - 4.5f, row = static_cast<float>(n / 10 % 10) - 4.5f;
    card->PositionEntity(column * spread, row * spread * 0.7f, z, 1);
    card->TurnEntity(0, turn(rng), 0, 1);
    card->EntityBox(-1, -1, -0.05f, 2, 2, 0.1f);
    card->EntityPickMode(3, 0);
    cards.push_back(std::move(card));
  }

  std::uniform_real_distribution<float> px(0.0f, kWidth), py(0.0f, kHeight);
  std::vector<std::pair<float, float>> points;
  for (int n = 0; n < 1024; ++n) points.emplace_back(px(rng), py(rng));
  TPick::CameraPick(camera.get(), points[0].first, points[0].second);  // builds each card's collider once

  size_t next = 0;
  int64_t hits = 0;
  const int64_t allocations_before = allocation_count.load();
  for (auto _ : state) {
    TEntity* picked = TPick::CameraPick(camera.get(), points[next].first, points[next].second);
    hits += picked != nullptr ? 1 : 0;
    next = (next + 1) % points.size();
    benchmark::DoNotOptimize(picked);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["hit_ratio"] = static_cast<double>(hits) / iterations;
  state.counters["allocations_per_pick"] =
      static_cast<double>(allocation_count.load() - allocations_before) / iterations;

  TPick::picked_ent.reset();
  TPick::picked_surf.reset();
  for (const auto& card : cards) card->FreeEntity();
  camera->FreeEntity();
}
BENCHMARK(BM_CameraPickOverThousandCards)->Unit(benchmark::kMicrosecond);

}  // namespace
