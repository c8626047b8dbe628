// Tests for the mesh collider: tree shape, queries, a linear-scan oracle and mesh-against-mesh.
#include "engine/collide/mesh_collider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/collide/record_math.h"
#include "engine/collide/swept_tests.h"

namespace {

using ColliderPtr = std::unique_ptr<MeshCollider, void (*)(MeshCollider*)>;

// One surface of separate triangles: every triangle has its own three vertices.
struct Soup {
  std::vector<Vector> corners;  // 3 per triangle

  void Add(const Vector& a, const Vector& b, const Vector& c) {
    corners.push_back(a);
    corners.push_back(b);
    corners.push_back(c);
  }
  int Count() const { return static_cast<int>(corners.size() / 3); }
};

void AddSoup(MeshInfo& info, const Soup& soup, int surface) {
  std::vector<uint16_t> indices(soup.corners.size());
  std::vector<float> coordinates;
  for (size_t v = 0; v < soup.corners.size(); ++v) {
    indices[v] = static_cast<uint16_t>(v);
    coordinates.insert(coordinates.end(), {soup.corners[v].x, soup.corners[v].y, soup.corners[v].z});
  }
  MeshInfoAddSurface(info, soup.Count(), static_cast<int>(soup.corners.size()), indices.data(), coordinates.data(),
                     surface);
}

ColliderPtr Build(const MeshInfo& info) { return ColliderPtr(CreateMeshCollider(info), FreeMeshCollider); }

ColliderPtr Build(const Soup& soup) {
  MeshInfo info;
  AddSoup(info, soup, 1);
  return Build(info);
}

// A zero-size triangle at p: the tree only looks at corners, so points place centres exactly.
void AddPoint(Soup& soup, const Vector& p) { soup.Add(p, p, p); }

// A small triangle facing -z (hit by motion along +z) with its corner at (x, y, z).
void AddFacingMinusZ(Soup& soup, float x, float y, float z, float size = 1.0f) {
  soup.Add({x, y, z}, {x, y + size, z}, {x + size, y, z});
}

const Transform kIdentity;

TEST(MeshColliderTree, SixteenTrianglesMakeOneLeaf) {
  Soup soup;
  for (int i = 0; i < 16; ++i) AddPoint(soup, {static_cast<float>(i), 0, 0});
  ColliderPtr collider = Build(soup);
  ASSERT_TRUE(collider->root);
  EXPECT_FALSE(collider->root->left);
  EXPECT_FALSE(collider->root->right);
  EXPECT_EQ(collider->root->triangle_list.size(), 16u);
  ASSERT_EQ(collider->leaves.size(), 1u);
  EXPECT_EQ(collider->leaves[0], collider->root.get());
}

TEST(MeshColliderTree, SeventeenTrianglesSplitEightAndNineByCentre) {
  Soup soup;
  // Given in descending x, so the left half is the last eight given.
  for (int i = 16; i >= 0; --i) AddPoint(soup, {static_cast<float>(i), 0, 0});
  ColliderPtr collider = Build(soup);
  const MeshColliderNode& root = *collider->root;
  EXPECT_TRUE(root.triangle_list.empty());
  ASSERT_TRUE(root.left && root.right);
  EXPECT_EQ(root.left->triangle_list, (std::vector<int>{16, 15, 14, 13, 12, 11, 10, 9}));
  EXPECT_EQ(root.right->triangle_list, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
  ASSERT_EQ(collider->leaves.size(), 2u);
  EXPECT_EQ(collider->leaves[0], root.left.get());
  EXPECT_EQ(collider->leaves[1], root.right.get());
  const float root_box[6] = {0, 0, 0, 16, 0, 0};
  const float left_box[6] = {0, 0, 0, 7, 0, 0};
  const float right_box[6] = {8, 0, 0, 16, 0, 0};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(root.box[k], root_box[k]);
    EXPECT_EQ(root.left->box[k], left_box[k]);
    EXPECT_EQ(root.right->box[k], right_box[k]);
  }
}

struct AxisCase {
  const char* name;
  float x_extent, y_extent, z_extent;  // each axis holds a different permutation of 0..16, scaled
  int axis;                            // 0 x, 1 y, 2 z
};

const AxisCase kAxisCases[] = {
    {"widest x", 2, 1, 1, 0},
    {"widest y", 1, 2, 1, 1},
    {"widest z", 1, 1, 2, 2},
    {"all equal goes to y", 1, 1, 1, 1},
    {"x and z equal goes to z", 2, 1, 2, 2},
    {"x and y equal goes to y", 2, 2, 1, 1},
    {"y and z equal goes to y", 1, 2, 2, 1},
};

TEST(MeshColliderTree, SplitsOnTheWidestAxisWithTiesYThenZThenX) {
  for (const AxisCase& c : kAxisCases) {
    SCOPED_TRACE(c.name);
    Soup soup;
    float keys[3][17];
    for (int i = 0; i < 17; ++i) {
      keys[0][i] = static_cast<float>(i) * c.x_extent;
      keys[1][i] = static_cast<float>((5 * i) % 17) * c.y_extent;
      keys[2][i] = static_cast<float>((7 * i) % 17) * c.z_extent;
      AddPoint(soup, {keys[0][i], keys[1][i], keys[2][i]});
    }
    std::vector<int> expected(17);
    for (int i = 0; i < 17; ++i) expected[i] = i;
    std::sort(expected.begin(), expected.end(), [&](int a, int b) { return keys[c.axis][a] < keys[c.axis][b]; });
    ColliderPtr collider = Build(soup);
    ASSERT_TRUE(collider->root->left && collider->root->right);
    EXPECT_EQ(collider->root->left->triangle_list, std::vector<int>(expected.begin(), expected.begin() + 8));
    EXPECT_EQ(collider->root->right->triangle_list, std::vector<int>(expected.begin() + 8, expected.end()));
  }
}

TEST(MeshColliderTree, EqualCentresSplitInInputOrder) {
  Soup soup;
  // Every centre has y = 5, and y is by far the widest extent.
  for (int i = 0; i < 17; ++i) {
    const float z = static_cast<float>(i) * 0.01f;
    soup.Add({0, 0, z}, {0, 10, z}, {0, 5, z});
  }
  ColliderPtr collider = Build(soup);
  ASSERT_TRUE(collider->root->left && collider->root->right);
  EXPECT_EQ(collider->root->left->triangle_list, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(collider->root->right->triangle_list, (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST(MeshColliderTree, LeavesAreListedDepthFirstLeftBeforeRight) {
  Soup soup;
  for (int i = 0; i < 40; ++i) AddPoint(soup, {static_cast<float>((i * 13) % 40), 0, 0});
  ColliderPtr collider = Build(soup);
  ASSERT_EQ(collider->leaves.size(), 4u);
  float last_max = -1;
  size_t total = 0;
  for (const MeshColliderNode* leaf : collider->leaves) {
    EXPECT_EQ(leaf->triangle_list.size(), 10u);
    EXPECT_GT(leaf->box[0], last_max);
    last_max = leaf->box[3];
    total += leaf->triangle_list.size();
  }
  EXPECT_EQ(total, 40u);
  EXPECT_EQ(collider->leaves[0], collider->root->left->left.get());
  EXPECT_EQ(collider->leaves[3], collider->root->right->right.get());
}

TEST(MeshColliderTree, EmptyMeshHasAnEmptyLeafThatNothingHits) {
  MeshInfo info;
  ColliderPtr collider = Build(info);
  ASSERT_TRUE(collider->root);
  EXPECT_TRUE(collider->root->triangle_list.empty());
  EXPECT_EQ(collider->root->box[0], INFINITY);
  EXPECT_EQ(collider->root->box[5], -INFINITY);
  ASSERT_EQ(collider->leaves.size(), 1u);
  Collision collision;
  EXPECT_FALSE(MeshColliderCollide(*collider, {0, 0, -10, 0, 0, 20}, 100.0f, kIdentity, collision));
  EXPECT_EQ(collision.time, 1.0f);
}

TEST(MeshColliderCollide, ReportsSurfaceNumberAndTriangleWithinItsSurface) {
  MeshInfo info;
  Soup first, second;
  for (int i = 0; i < 20; ++i) AddFacingMinusZ(first, static_cast<float>(i) * 2, 0, 5);
  for (int i = 0; i < 20; ++i) AddFacingMinusZ(second, static_cast<float>(i) * 2, 10, 5);
  // Vertices without triangles neither shift the next surface's corners nor use up a number.
  const float lone_vertex[3] = {100, 100, 100};
  const uint16_t no_corners[3] = {0, 0, 0};
  MeshInfoAddSurface(info, 0, 1, no_corners, lone_vertex, 1);
  AddSoup(info, first, 2);
  AddSoup(info, second, 3);
  EXPECT_EQ(info.vertices.size(), 3u * 120);
  ColliderPtr collider = Build(info);

  Collision collision;
  ASSERT_TRUE(MeshColliderCollide(*collider, {14.25f, 10.25f, 0, 0, 0, 10}, 0, kIdentity, collision));
  EXPECT_EQ(collision.surface, 3);
  EXPECT_EQ(collision.triangle, 7);
  EXPECT_EQ(collision.time, 0.5f);
  EXPECT_EQ(collision.nz, -1.0f);
}

TEST(MeshColliderCollide, NearestOfSeveralTrianglesWinsWhateverTheTreeOrder) {
  Soup soup;
  // A stack of 40 triangles along z; the ray meets them all and must end on the nearest.
  for (int i = 39; i >= 0; --i) AddFacingMinusZ(soup, 0, 0, 1.0f + static_cast<float>(i) * 0.25f);
  ColliderPtr collider = Build(soup);
  Collision collision;
  ASSERT_TRUE(MeshColliderCollide(*collider, {0.25f, 0.25f, 0, 0, 0, 20}, 0, kIdentity, collision));
  EXPECT_EQ(collision.time, 0.05f);
  EXPECT_EQ(collision.triangle, 39);
}

TEST(MeshColliderCollide, EqualTrianglesGoToTheLastTested) {
  Soup soup;
  AddFacingMinusZ(soup, 0, 0, 5);
  AddFacingMinusZ(soup, 0, 0, 5);
  ColliderPtr collider = Build(soup);
  Collision collision;
  ASSERT_TRUE(MeshColliderCollide(*collider, {0.25f, 0.25f, 0, 0, 0, 10}, 0, kIdentity, collision));
  EXPECT_EQ(collision.triangle, 1);
}

TEST(MeshColliderCollide, QueryBoxThatOnlyTouchesStillVisits) {
  Soup soup;
  for (int i = 0; i < 20; ++i) AddFacingMinusZ(soup, static_cast<float>(i) * 2, 0, 5);
  ColliderPtr collider = Build(soup);
  // The segment ends exactly on the triangles' plane: time 1.
  Collision collision;
  ASSERT_TRUE(MeshColliderCollide(*collider, {0.25f, 0.25f, 0, 0, 0, 5}, 0, kIdentity, collision));
  EXPECT_EQ(collision.time, 1.0f);
  // A swept sphere whose query box reaches the triangles only through its radius.
  Collision swept;
  ASSERT_TRUE(MeshColliderCollide(*collider, {0.25f, 0.25f, 0, 0, 0, 4.5f}, 0.5f, kIdentity, swept));
  EXPECT_EQ(swept.time, 1.0f);
}

// The query box grows by the radius on both sides: a sphere passing beside a triangle, with the
// triangle outside the segment's own bounds, still meets its corner or edge.
TEST(MeshColliderCollide, SweptSphereReachesTrianglesBesideTheSegment) {
  Soup soup;
  AddFacingMinusZ(soup, 0, 0, 5);
  ColliderPtr collider = Build(soup);
  struct Side {
    const char* name;
    float x, y;
  };
  const Side sides[] = {{"beyond max x", 1.3f, 0}, {"below min x", -0.3f, 0.25f}, {"beyond max y", 0, 1.3f},
                        {"below min y", 0.25f, -0.3f}};
  for (const Side& side : sides) {
    SCOPED_TRACE(side.name);
    Collision collision;
    EXPECT_TRUE(MeshColliderCollide(*collider, {side.x, side.y, 0, 0, 0, 10}, 0.5f, kIdentity, collision));
    EXPECT_LT(collision.time, 0.5f);
    EXPECT_GT(collision.time, 0.4f);
  }
}

TEST(MeshColliderCollide, ContactLaterThanTheRecordIsIgnored) {
  Soup soup;
  AddFacingMinusZ(soup, 0, 0, 5);
  ColliderPtr collider = Build(soup);
  Collision collision;
  collision.time = 0.4f;
  collision.surface = 3;
  collision.triangle = 4;
  EXPECT_FALSE(MeshColliderCollide(*collider, {0.25f, 0.25f, 0, 0, 0, 10}, 0, kIdentity, collision));
  EXPECT_EQ(collision.time, 0.4f);
  EXPECT_EQ(collision.surface, 3);
  EXPECT_EQ(collision.triangle, 4);
}

// A scale of 0 on any axis has no inverse: the query misses instead of comparing with NaN.
TEST(MeshColliderCollide, SingularTransformMisses) {
  Soup soup;
  AddFacingMinusZ(soup, -1, -1, 0, 3);
  ColliderPtr collider = Build(soup);
  const Transform singular[] = {
      {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 5}},
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {0, 0, 5}},
      {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 0, 5}},
  };
  for (const Transform& transform : singular) {
    Collision collision;
    EXPECT_FALSE(MeshColliderCollide(*collider, {0.25f, 0.25f, 0, 0, 0, 10}, 0.5f, transform, collision));
    EXPECT_EQ(collision.time, 1.0f);
    EXPECT_EQ(collision.nz, 0.0f);
  }
  // The same placement with a determinant that is merely small still hits.
  Collision collision;
  const Transform thin{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1e-3f}}, {0, 0, 5}};
  EXPECT_TRUE(MeshColliderCollide(*collider, {0.25f, 0.25f, 0, 0, 0, 10}, 0, thin, collision));
  EXPECT_EQ(collision.time, 0.5f);
}

// The local query box comes from the inverse transform, the adjugate divided by the determinant.
// Multiplying by the determinant's reciprocal instead rounds these scales' box one unit low on x,
// below the triangle's plane, which the segment's end only touches: the triangle was pruned.
TEST(MeshColliderCollide, TriangleTouchedUnderAScaledTransformIsStillTested) {
  struct Case {
    float scale_x, plane_x;  // the transform's x scale and the triangle's local x
  };
  const Case cases[] = {{0x1.7def0ep+0f, 0x1.9178bcp+0f}, {0x1.7f0c52p+0f, 0x1.9800eep+0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale_x);
    Soup soup;
    soup.Add({c.plane_x, 0, 0}, {c.plane_x, 0, 1}, {c.plane_x, 1, 0});  // faces -x
    ColliderPtr collider = Build(soup);
    const Transform transform{{{c.scale_x, 0, 0}, {0, 3, 0}, {0, 0, 1}}, {0, 0, 0}};
    const float world_x = c.scale_x * c.plane_x;
    Collision collision;
    ASSERT_TRUE(MeshColliderCollide(*collider, {world_x - 1, 0.5f, 0.25f, 1, 0, 0}, 0, transform, collision));
    EXPECT_EQ(collision.time, 1.0f);
    EXPECT_EQ(collision.nx, -1.0f);
  }
}

// Surfaces may hold up to 65,536 vertices each; corners past 32,767 and a running offset past 65,535
// must index the right vertices (a 16-bit corner or offset reads another vertex or out of bounds).
TEST(MeshColliderCollide, LargeSurfacesKeepTheirCorners) {
  const int counts[3] = {40000, 30000, 3};
  MeshInfo info;
  for (int s = 0; s < 3; ++s) {
    const int count = counts[s];
    std::vector<float> coordinates(static_cast<size_t>(count) * 3, -50.0f);
    const float y = 10.0f * static_cast<float>(s);
    const float last[3][3] = {{0, y, 5}, {0, y + 1, 5}, {1, y, 5}};
    for (int k = 0; k < 3; ++k) {
      for (int a = 0; a < 3; ++a) coordinates[static_cast<size_t>(count - 3 + k) * 3 + a] = last[k][a];
    }
    const uint16_t corners[6] = {0, 1, 2, static_cast<uint16_t>(count - 3), static_cast<uint16_t>(count - 2),
                                 static_cast<uint16_t>(count - 1)};
    MeshInfoAddSurface(info, 2, count, corners, coordinates.data(), s + 1);
  }
  ASSERT_EQ(info.triangles.size(), 6u);
  EXPECT_EQ(info.triangles[3].corner2, 69999u);
  EXPECT_EQ(info.triangles[5].corner2, 70002u);
  ColliderPtr collider = Build(info);

  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    Collision collision;
    const float y = 10.0f * static_cast<float>(s) + 0.25f;
    ASSERT_TRUE(MeshColliderCollide(*collider, {0.25f, y, 0, 0, 0, 10}, 0, kIdentity, collision));
    EXPECT_EQ(collision.surface, s + 1);
    EXPECT_EQ(collision.triangle, 1);
    EXPECT_EQ(collision.time, 0.5f);
  }
}

TEST(MeshColliderBuild, TrianglesWithCornersOutsideTheirSurfaceAreLeftOut) {
  MeshInfo info;
  const float coordinates[9] = {0, 0, 5, 0, 1, 5, 1, 0, 5};
  const uint16_t corners[9] = {0, 1, 3, 0, 1, 2, 65535, 0, 1};
  MeshInfoAddSurface(info, 3, 3, corners, coordinates, 1);
  ASSERT_EQ(info.triangles.size(), 1u);
  EXPECT_EQ(info.triangles[0].triangle, 1);

  // A hand-filled info with a corner past the vertex array is cleaned by the build as well.
  info.triangles.push_back({1, 0, 1, 3, 2});
  ColliderPtr collider = Build(info);
  ASSERT_EQ(collider->triangles.size(), 1u);
  Collision collision;
  ASSERT_TRUE(MeshColliderCollide(*collider, {0.25f, 0.25f, 0, 0, 0, 10}, 0, kIdentity, collision));
  EXPECT_EQ(collision.triangle, 1);
}

TEST(MeshColliderBuild, NonFiniteVerticesDoNotDisturbTheRest) {
  Soup soup;
  const float nan = std::nanf("");
  for (int i = 0; i < 40; ++i) {
    if (i % 3 == 0) {
      soup.Add({nan, 0, 5}, {0, nan, 5}, {1, 0, nan});
    } else {
      AddFacingMinusZ(soup, static_cast<float>(i) * 2, 0, 5);
    }
  }
  ColliderPtr collider = Build(soup);
  // NaN centres sort after every number, so the finite triangles still come out in x order.
  std::vector<int> order;
  for (const MeshColliderNode* leaf : collider->leaves) {
    order.insert(order.end(), leaf->triangle_list.begin(), leaf->triangle_list.end());
  }
  ASSERT_EQ(order.size(), 40u);
  for (size_t k = 0; k < order.size(); ++k) {
    const bool finite = order[k] % 3 != 0;
    EXPECT_EQ(finite, k < 26) << "position " << k;
    if (finite && k > 0) {
      EXPECT_GT(order[k], order[k - 1]);
    }
  }
  for (int i = 1; i < 40; i += 3) {
    Collision collision;
    ASSERT_TRUE(MeshColliderCollide(*collider, {static_cast<float>(i) * 2 + 0.25f, 0.25f, 0, 0, 0, 10}, 0.25f,
                                    kIdentity, collision));
    EXPECT_EQ(collision.triangle, i);
    EXPECT_TRUE(std::isfinite(collision.nx) && std::isfinite(collision.ny) && std::isfinite(collision.nz));
  }
}

// Oracle: the tree must give exactly what testing every triangle in turn gives.
struct LinearResult {
  bool hit = false;
  Collision collision;
};

LinearResult LinearScan(const MeshCollider& collider, const Line& line, float radius, const Transform& transform,
                        Collision start) {
  LinearResult result;
  result.collision = start;
  for (const MeshTriangle& tri : collider.triangles) {
    auto vertex = [&](uint32_t corner) {
      return collide::TransformPoint(transform, {collider.vertices[corner * 3], collider.vertices[corner * 3 + 1],
                                                 collider.vertices[corner * 3 + 2]});
    };
    if (SweptTriangleTest(result.collision, line, radius, vertex(tri.corner0), vertex(tri.corner1),
                          vertex(tri.corner2))) {
      result.collision.surface = tri.surface;
      result.collision.triangle = tri.triangle;
      result.hit = true;
    }
  }
  return result;
}

Vector RandomVector(std::mt19937& rng, float low, float high) {
  std::uniform_real_distribution<float> u(low, high);
  const float x = u(rng), y = u(rng), z = u(rng);
  return {x, y, z};
}

// A rotation (Gram-Schmidt of random vectors, right- or left-handed) with per-axis scales.
Transform RandomTransform(std::mt19937& rng) {
  Vector i, j, k;
  collide::Normalized(RandomVector(rng, -1, 1), i);
  Vector rest = RandomVector(rng, -1, 1);
  collide::Normalized(collide::Sub(rest, collide::Scale(i, collide::Dot(rest, i))), j);
  k = collide::Cross(i, j);
  std::uniform_real_distribution<float> scale(0.3f, 3.0f);
  std::bernoulli_distribution mirror(0.25);
  const float sk = mirror(rng) ? -scale(rng) : scale(rng);
  return {{collide::Scale(i, scale(rng)), collide::Scale(j, scale(rng)), collide::Scale(k, sk)},
          RandomVector(rng, -20, 20)};
}

TEST(MeshColliderCollide, MatchesALinearScanOnRandomMeshes) {
  std::mt19937 rng(20240611);
  const int kTriangleCounts[] = {1, 16, 17, 90, 600, 2500};
  const float kRadii[] = {0.0f, 0.2f, 1.5f};
  int hits = 0, queries = 0;
  for (int triangles : kTriangleCounts) {
    MeshInfo info;
    for (int surface = 1; surface <= 3; ++surface) {
      Soup soup;
      const int count = triangles / 3 + (surface <= triangles % 3 ? 1 : 0);
      for (int t = 0; t < count; ++t) {
        const Vector centre = RandomVector(rng, -10, 10);
        soup.Add(collide::Add(centre, RandomVector(rng, -1.5f, 1.5f)),
                 collide::Add(centre, RandomVector(rng, -1.5f, 1.5f)),
                 collide::Add(centre, RandomVector(rng, -1.5f, 1.5f)));
      }
      AddSoup(info, soup, surface);
    }
    ColliderPtr collider = Build(info);
    ASSERT_EQ(collider->triangles.size(), static_cast<size_t>(triangles));

    for (int round = 0; round < 150; ++round) {
      const Transform transform = RandomTransform(rng);
      Line line;
      if (round % 2 == 0) {
        // Aimed through a random triangle's centre so that most of these lines hit something.
        const MeshTriangle& tri = collider->triangles[rng() % collider->triangles.size()];
        Vector centre{0, 0, 0};
        for (uint32_t corner : {tri.corner0, tri.corner1, tri.corner2}) {
          centre = collide::Add(centre, {collider->vertices[corner * 3], collider->vertices[corner * 3 + 1],
                                         collider->vertices[corner * 3 + 2]});
        }
        const Vector aim = collide::TransformPoint(transform, collide::Scale(centre, 1.0f / 3.0f));
        const Vector direction = collide::Scale(RandomVector(rng, -1, 1), 60.0f);
        const float before = std::uniform_real_distribution<float>(0.2f, 0.8f)(rng);
        const Vector origin = collide::Sub(aim, collide::Scale(direction, before));
        line = {origin.x, origin.y, origin.z, direction.x, direction.y, direction.z};
      } else {
        const Vector origin = RandomVector(rng, -40, 40);
        const Vector direction = RandomVector(rng, -60, 60);
        line = {origin.x, origin.y, origin.z, direction.x, direction.y, direction.z};
      }
      for (float radius : kRadii) {
        Collision start;
        if (round % 3 == 0) start.time = std::uniform_real_distribution<float>(0.2f, 1.0f)(rng);
        const LinearResult expected = LinearScan(*collider, line, radius, transform, start);
        Collision collision = start;
        const bool hit = MeshColliderCollide(*collider, line, radius, transform, collision);
        ++queries;
        hits += expected.hit ? 1 : 0;
        ASSERT_EQ(hit, expected.hit) << triangles << " triangles, round " << round << ", radius " << radius;
        EXPECT_EQ(collision.time, expected.collision.time);
        EXPECT_EQ(collision.nx, expected.collision.nx);
        EXPECT_EQ(collision.ny, expected.collision.ny);
        EXPECT_EQ(collision.nz, expected.collision.nz);
        EXPECT_EQ(collision.surface, expected.collision.surface);
        EXPECT_EQ(collision.triangle, expected.collision.triangle);
      }
    }
  }
  // The comparison means little unless both outcomes are common.
  EXPECT_GT(hits, queries / 5);
  EXPECT_LT(hits, queries * 3 / 4);
}

TEST(MeshMeshCollide, FindsCrossingTrianglesUnderTheTransform) {
  Soup floor;
  floor.Add({-1, 0, -1}, {-1, 0, 1}, {1, 0, -1});
  floor.Add({1, 0, 1}, {1, 0, -1}, {-1, 0, 1});
  Soup post;  // upright triangle through x = 0
  post.Add({0, -1, -0.5f}, {0, 1, 0}, {0, -1, 0.5f});
  ColliderPtr a = Build(post);
  ColliderPtr b = Build(floor);

  struct Case {
    const char* name;
    Vector position;
    bool crosses;
  };
  const Case cases[] = {
      {"post through the floor", {0, 0, 0}, true},
      {"post resting above the floor", {0, 1.5f, 0}, false},
      {"post beside the floor", {3, 0, 0}, false},
      {"post through the floor's corner", {0.9f, 0, 0.6f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Transform a_to_b{Matrix{}, c.position};
    EXPECT_EQ(MeshMeshCollide(*a, *b, a_to_b), c.crosses);
  }
  // Off the floor's diagonal only the post's edges pass through the floor, so the test must look
  // both ways whichever mesh is placed.
  EXPECT_TRUE(MeshMeshCollide(*a, *b, Transform{Matrix{}, {0, 0, 0.5f}}));
  EXPECT_TRUE(MeshMeshCollide(*b, *a, Transform{Matrix{}, {0, 0, -0.5f}}));

  MeshInfo empty;
  ColliderPtr nothing = Build(empty);
  EXPECT_FALSE(MeshMeshCollide(*nothing, *b, kIdentity));
  EXPECT_FALSE(MeshMeshCollide(*a, *nothing, kIdentity));
}

}  // namespace
