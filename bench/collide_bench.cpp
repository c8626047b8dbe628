// Picking cost: a ray against a 10,000-triangle mesh collider and against 1,000 boxes.
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/collide/geometry.h"
#include "engine/collide/mesh_collider.h"
#include "engine/collide/swept_tests.h"

namespace {

// A 50 x 100 grid of quads (10,000 triangles) in the plane z = 0, one unit per quad, facing -z.
std::unique_ptr<MeshCollider, void (*)(MeshCollider*)> GridCollider() {
  // The 51 x 101 = 5,151 vertices keep every corner index below 65,536, as the uint16_t indices
  // need.
  constexpr int kColumns = 50, kRows = 100;
  std::vector<float> coordinates;
  for (int y = 0; y <= kRows; ++y) {
    for (int x = 0; x <= kColumns; ++x) {
      coordinates.insert(coordinates.end(), {static_cast<float>(x), static_cast<float>(y), 0.0f});
    }
  }
  std::vector<uint16_t> corners;
  auto at = [](int x, int y) { return static_cast<uint16_t>(y * (kColumns + 1) + x); };
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      // Both triangles of a quad share the diagonal from (x, y+1) to (x+1, y) and wind the same
      // way, so their normals agree.
      corners.insert(corners.end(), {at(x, y), at(x, y + 1), at(x + 1, y)});
      corners.insert(corners.end(), {at(x + 1, y + 1), at(x + 1, y), at(x, y + 1)});
    }
  }
  MeshInfo info;
  // The triangle count is 30,000 / 3 = 10,000 and the vertex count 15,453 / 3 = 5,151, both taken
  // from the filled arrays.
  MeshInfoAddSurface(info, static_cast<int>(corners.size() / 3), static_cast<int>(coordinates.size() / 3),
                     corners.data(), coordinates.data(), 1);
  // FreeMeshCollider is the deleter, so the collider is released when the benchmark returns.
  return {CreateMeshCollider(info), FreeMeshCollider};
}

// Rays from in front of the grid, each aimed at a random point of it (or just beside it).
std::vector<Line> Rays(int count, unsigned seed) {
  std::mt19937 rng(seed);
  // Targets reach five units past the 50 x 100 grid, so some rays miss, and wobble moves each
  // origin sideways by up to three units.
  std::uniform_real_distribution<float> x(-5.0f, 55.0f), y(-5.0f, 105.0f), wobble(-3.0f, 3.0f);
  std::vector<Line> rays;
  for (int n = 0; n < count; ++n) {
    const float tx = x(rng), ty = y(rng);
    const float ox = tx + wobble(rng), oy = ty + wobble(rng);
    // From z = -20, the direction's z of 40 crosses z = 0 at its middle, where x is ox + (tx - ox)
    // = tx, so the aim point lies halfway along.
    rays.push_back({ox, oy, -20.0f, (tx - ox) * 2.0f, (ty - oy) * 2.0f, 40.0f});
  }
  return rays;
}

void BM_RayAgainstMeshCollider(benchmark::State& state) {
  const auto collider = GridCollider();
  const std::vector<Line> rays = Rays(1024, 7);
  // Arg 5 gives a radius of 0.5, and Arg 0 gives a radius of zero.
  const float radius = static_cast<float>(state.range(0)) / 10.0f;
  // Rotated a little and scaled, as a picture card's mesh would be.
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  const Transform transform{{{c, 0, -s}, {0, 1.5f, 0}, {s, 0, c}}, {0, 0, 0}};
  size_t next = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    Collision collision;
    hits += MeshColliderCollide(*collider, rays[next], radius, transform, collision) ? 1 : 0;
    // Cycling through the 1,024 rays puts each iteration on a different ray, so the hit ratio is
    // an average over all of them.
    next = (next + 1) % rays.size();
    benchmark::DoNotOptimize(collision);
  }
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayAgainstMeshCollider)->Arg(0)->Arg(5)->ArgName("radius_tenths");

// One pick over 1,000 box-mode entities, each a unit card turned about y, in a 10 x 10 x 10 block.
void BM_RayAgainstThousandBoxes(benchmark::State& state) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
  std::vector<Transform> transforms;
  for (int n = 0; n < 1000; ++n) {
    const float a = angle(rng), c = std::cos(a), s = std::sin(a);
    // Entities sit three units apart over the 10 x 10 x 10 block, so n = 437 lands at (21, 9, 12).
    const Vector position{static_cast<float>(n % 10) * 3.0f, static_cast<float>(n / 10 % 10) * 3.0f,
                          static_cast<float>(n / 100) * 3.0f};
    transforms.push_back({{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}, position});
  }
  CollisionInfo info;
  UpdateCollisionInfo(info, 1.0f, -1, -1, -0.1f, 1, 1, 0.1f);
  const float radius = static_cast<float>(state.range(0)) / 10.0f;
  std::vector<Line> rays;
  std::uniform_real_distribution<float> across(0.0f, 27.0f);
  // Rays start at z = -10 and reach z = 50, past the block's far layer at z = 27.
  for (int n = 0; n < 256; ++n) rays.push_back({across(rng), across(rng), -10.0f, 0.5f, 0.25f, 60.0f});
  size_t next = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    Collision collision;
    bool hit = false;
    for (const Transform& transform : transforms) {
      // The call comes before || hit, so it is never skipped: every one of the 1,000 entities is
      // tested for each ray.
      hit = CollideEntity(rays[next], radius, transform, nullptr, 3, collision, info) || hit;
    }
    hits += hit ? 1 : 0;
    next = (next + 1) % rays.size();
    benchmark::DoNotOptimize(collision);
  }
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  // Items are entity tests, so the throughput reads per entity rather than per pick.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(transforms.size()));
}
BENCHMARK(BM_RayAgainstThousandBoxes)->Arg(0)->Arg(5)->ArgName("radius_tenths");

}  // namespace
