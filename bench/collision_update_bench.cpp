// Collision update cost: 100 moving spheres among 100 sphere targets above a polygon floor, against
// the same scene standing still, with the heap allocations of each update counted.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/allocation_count.h"
#include "engine/collision_update.h"
#include "engine/engine_state.h"
#include "engine/global.h"
#include "engine/mesh.h"
#include "engine/pivot.h"
#include "engine/primitives.h"

namespace {

constexpr int kMovers = 100;
constexpr int kTargets = 100;

struct Scene {
  std::vector<std::shared_ptr<TEntity>> movers;
  std::vector<std::shared_ptr<TEntity>> others;

  Scene() {
    InitEngineModule();
    TGlobal::Collisions(1, 2, 1, 2);
    TGlobal::Collisions(1, 3, 2, 2);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
    auto floor = CreateCube(nullptr);
    floor->ScaleEntity(30, 1, 30, 1);
    floor->PositionEntity(0, -1, 0, 1);
    floor->EntityType(3, 0);
    others.push_back(floor);
    for (int n = 0; n < kTargets; ++n) {
      auto target = TPivot::CreatePivot(nullptr);
      target->PositionEntity(spread(rng), 1, spread(rng), 1);
      target->EntityType(2, 0);
      others.push_back(target);
    }
    for (int n = 0; n < kMovers; ++n) {
      auto mover = TPivot::CreatePivot(nullptr);
      mover->EntityRadius(0.5f, 0.0f);
      mover->PositionEntity(spread(rng), 0.6f, spread(rng), 1);
      mover->EntityType(1, 0);
      movers.push_back(mover);
    }
  }
  ~Scene() {
    for (const auto& entity : movers) entity->FreeEntity();
    for (const auto& entity : others) entity->FreeEntity();
    TGlobal::ClearCollisions();
  }
};

double LoadAverage() {
  double load = 0.0;
  return getloadavg(&load, 1) == 1 ? load : -1.0;
}

// Moved: every mover steps diagonally down into the floor (and sometimes into a target) and slides.
void BM_CollisionUpdate(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  Scene scene;
  int64_t step = 0;
  const auto move_all = [&scene, &step] {
    const float dx = (step++ / 50) % 2 == 0 ? 0.2f : -0.2f;
    for (const auto& mover : scene.movers) mover->TranslateEntity(dx, -0.05f, 0.1f * dx, 1);
  };
  // One back-and-forth first: builds the floor's collider and grows each impact array to the most
  // hits its mover meets, after which an update has nothing left to allocate.
  for (int n = 0; n < 100; ++n) {
    move_all();
    UpdateCollisions();
  }
  int64_t impacts = 0;
  const int64_t allocations_before = allocation_count.load();
  for (auto _ : state) {
    if (moving) move_all();
    UpdateCollisions();
    for (const auto& mover : scene.movers) impacts += mover->no_collisions;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["allocations_per_update"] =
      static_cast<double>(allocation_count.load() - allocations_before) / iterations;
  state.counters["impacts_per_update"] = static_cast<double>(impacts) / iterations;
  state.counters["load_average"] = LoadAverage();
}
BENCHMARK(BM_CollisionUpdate)->Arg(1)->Arg(0)->ArgName("moving")->Unit(benchmark::kMicrosecond);

}  // namespace
