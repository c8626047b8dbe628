// Tests of the collision world update: stops, slides, creases, wedges, ten hits, ellipsoids, hidden
// and unmoved entities, pairs of a type with itself and both ways, and the registration of pairs.
#include "engine/collision_update.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/collide/geometry.h"
#include "engine/global.h"
#include "engine/primitives.h"
#include "engine/sprite.h"
#include "tests/engine/mesh_fixture.h"

namespace {

constexpr int kMovers = 1;
constexpr int kTargets = 2;

struct Vec {
  float x, y, z;
};

Vec Plus(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Times(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec CrossOf(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

class CollisionUpdate : public MeshWorld {
 protected:
  void SetUp() override {
    MeshWorld::SetUp();
    pair_list.clear();
  }
  void TearDown() override {
    pair_list.clear();
    MeshWorld::TearDown();
  }

  // An entity of the type with radii (rx, ry) whose last sweep ended at `from`, now placed at `to`.
  static std::shared_ptr<TPivot> Mover(Placement from, Placement to, float rx = 1.0f, float ry = 0.0f,
                                       int type = kMovers) {
    auto mover = Pivot();
    mover->EntityRadius(rx, ry);
    mover->PositionEntity(from.x, from.y, from.z, 1);
    mover->EntityType(type, 0);  // the old position is where it stands now
    mover->PositionEntity(to.x, to.y, to.z, 1);
    return mover;
  }

  static std::shared_ptr<TPivot> Ball(Placement at, float radius = 1.0f, int type = kTargets) {
    auto ball = Pivot();
    ball->EntityRadius(radius, 0.0f);
    ball->PositionEntity(at.x, at.y, at.z, 1);
    ball->EntityType(type, 0);
    return ball;
  }

  // A wall through centre facing `normal` (unit), as a mesh of the target type: one triangle that
  // covers at least 20 units round the centre, so no edge of it lies near the paths tested, and
  // that turns so that motion against the normal meets its front.
  static std::shared_ptr<TMesh> Wall(Vec centre, Vec normal, int type = kTargets) {
    const Vec helper = std::fabs(normal.y) < 0.9f ? Vec{0, 1, 0} : Vec{1, 0, 0};
    Vec a = CrossOf(helper, normal);
    const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    a = Times(a, 20.0f / length);
    const Vec b = CrossOf(a, normal);  // b x a points along the normal
    auto wall = Mesh();
    TSurface* surface = wall->CreateSurface(nullptr);
    auto corner = [&](float sa, float sb) {
      const Vec p = Plus(centre, Plus(Times(a, sa), Times(b, sb)));
      return surface->AddVertex(p.x, p.y, p.z, 0, 0, 0);
    };
    const int first = corner(-1, -1), second = corner(-1, 3), third = corner(3, -1);
    surface->AddTriangle(first, second, third);
    wall->EntityType(type, 0);
    return wall;
  }
};

// Sweeps the mover once and compares where it ends and what it recorded.
struct Scenario {
  const char* name;
  std::function<std::shared_ptr<TEntity>()> build;  // registers the pairs and places everything
  Placement end;
  int impacts;
  std::optional<Placement> first_point = std::nullopt;
  std::optional<Placement> first_normal = std::nullopt;
};

TEST_F(CollisionUpdate, MovesEndWhereStopsSlidesAndWedgesPutThem) {
  const float root_half = std::sqrt(0.5f);
  const Scenario scenarios[] = {
      {"stop at a sphere",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 1, 1);
         Ball({0, 0, 0});
         return Mover({-5, 0, 0}, {5, 0, 0});
       },
       {-2.001f, 0, 0}, 1, Placement{-1, 0, 0}, Placement{-1, 0, 0}},
      {"stop at a box",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 3, 1);
         Ball({0, 0, 0}, 0.25f);  // the box (-1 .. 1) counts, not the radius
         return Mover({-5, 0, 0}, {5, 0, 0});
       },
       {-2.001f, 0, 0}, 1, Placement{-1, 0, 0}, Placement{-1, 0, 0}},
      {"stop at a wall's triangles",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 2, 1);
         Wall({2, 0, 0}, {-1, 0, 0});
         return Mover({-5, 0, 0}, {5, 0, 0});
       },
       {0.999f, 0, 0}, 1, Placement{2, 0, 0}, Placement{-1, 0, 0}},
      {"slide along a wall",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 2, 2);
         Wall({2, 0, 0}, {-1, 0, 0});
         return Mover({0, 0, 0}, {4, 0, 4});
       },
       {0.999f, 0, 4}, 1, Placement{2, 0, 1}, Placement{-1, 0, 0}},
      {"slide up a wall",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 2, 2);
         Wall({2, 0, 0}, {-1, 0, 0});
         return Mover({0, 0, 0}, {4, 4, 0});
       },
       {0.999f, 4, 0}, 1, Placement{2, 1, 0}, Placement{-1, 0, 0}},
      {"an x/z slide with nothing left across stops",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 2, 3);
         Wall({2, 0, 0}, {-1, 0, 0});
         return Mover({0, 0, 0}, {4, 4, 0});
       },
       {0.999f, 0.999f, 0}, 1, Placement{2, 1, 0}, Placement{-1, 0, 0}},
      {"an x/z slide keeps its share across",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 2, 3);
         Wall({2, 0, 0}, {-1, 0, 0});
         return Mover({0, 0, 0}, {4, 0, 4});
       },
       {0.999f, 0, 4}, 1, Placement{2, 0, 1}, Placement{-1, 0, 0}},
      {"a head-on slide has nowhere to go",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 2, 2);
         Wall({2, 0, 0}, {-1, 0, 0});
         return Mover({0, 0, 0}, {4, 0, 0});
       },
       {0.999f, 0, 0}, 1},
      {"into the crease of a wedge",
       // Two walls meeting along x = 2, z = 0 at a right angle, open toward -x: the slide along
       // the first runs into the second and then follows the line where they meet.
       [root_half] {
         TGlobal::Collisions(kMovers, kTargets, 2, 2);
         Wall({2, 0, 0}, {-root_half, 0, root_half});
         Wall({2, 0, 0}, {-root_half, 0, -root_half});
         return Mover({-2, 0, 0.5f}, {6, 2, 0.5f});
       },
       {2.0f - 1.001f * std::sqrt(2.0f), 2, 0}, 2},
      {"up a crease into a sloping ceiling stops where they meet",
       // After the crease the ceiling, leaning toward +x, would push the slide back into the
       // wedge's walls: with two planes behind it the move stops.
       [root_half] {
         TGlobal::Collisions(kMovers, kTargets, 2, 2);
         Wall({2, 0, 0}, {-root_half, 0, root_half});
         Wall({2, 0, 0}, {-root_half, 0, -root_half});
         Wall({0.584f, 4, 0}, {0.6f, -0.8f, 0});
         return Mover({-2, 0, 0.5f}, {6, 8, 0.5f});
       },
       {2.0f - 1.001f * std::sqrt(2.0f), 2.74903f, 0}, 3},
      {"a slide back against the move stops",
       // Down onto a floor and along it, starting within 0.001 of a wall's reach: sliding off the
       // wall would go back against the move, so the mover stays.
       [] {
         TGlobal::Collisions(kMovers, kTargets, 2, 2);
         Wall({0, 0, 0}, {0, 1, 0});
         Wall({3, 0, 0}, {-1, 0, 0});
         return Mover({1.9495f, 1.501f, 0}, {2.0495f, 0.501f, 0});
       },
       {1.9995f, 1.001f, 0}, 2, Placement{1.9995f, 0, 0}, Placement{0, 1, 0}},
      {"wedged between two parallel walls",
       // Walls facing each other 2.0008 apart: the slide off the first meets the second at once,
       // and the move is undone.
       [] {
         TGlobal::Collisions(kMovers, kTargets, 2, 2);
         Wall({2, 0, 0}, {-1, 0, 0});
         Wall({-0.0008f, 0, 0}, {1, 0, 0});
         return Mover({0.9995f, 0, 0}, {5, 0, 3});
       },
       {0.9995f, 0, 0}, 2, Placement{2, 0, 0.000375f}, Placement{-1, 0, 0}},
      {"wedged after sliding along a floor goes back to its start",
       // Down onto a floor, then along it into a crevice of two parallel walls tilted 11 degrees
       // from upright, 2.0008 apart: it touches the near wall, slides off it into the far one,
       // and the whole move is undone, not just its last slide.
       [] {
         TGlobal::Collisions(kMovers, kTargets, 2, 2);
         Wall({0, 0, 0}, {0, 1, 0});
         const float length = std::sqrt(1.04f);
         const Vec toward_mover{-1.0f / length, 0.2f / length, 0};
         const Vec on_floor{0.1f, 1.001f, 1.5f};  // where the floor slide starts
         Wall(Plus(on_floor, Times(toward_mover, -1.0005f)), toward_mover);
         Wall(Plus(on_floor, Times(toward_mover, 1.0003f)), Times(toward_mover, -1.0f));
         return Mover({0, 2.001f, 0}, {0.2f, 0.001f, 3});
       },
       {0, 2.001f, 0}, 3, Placement{0.1001f, 0, 1.5015f}, Placement{0, 1, 0}},
      {"an ellipsoid twice as tall lands on a floor",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 2, 1);
         Wall({0, 1, 0}, {0, 1, 0});
         return Mover({0, 10, 0}, {0, 0, 0}, 1.0f, 2.0f);
       },
       {0, 3.002f, 0}, 1, Placement{0, 1, 0}, Placement{0, 1, 0}},
      {"an ellipsoid against a sphere meets it in scaled space",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 1, 1);
         Ball({0, 0, 0});
         return Mover({0, 10, 0}, {0, 0, 0}, 1.0f, 2.0f);
       },
       // Scaled by 0.5 the two spheres touch at y 2, one radius above the contact at y 1.
       {0, 4.002f, 0}, 1, Placement{0, 2, 0}, Placement{0, 1, 0}},
      {"no x radius but a y radius sweeps as a ray",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 1, 1);
         Ball({0, 0, 0});
         return Mover({-5, 0, 0}, {5, 0, 0}, 0.0f, 2.0f);
       },
       {-1.001f, 0, 0}, 1, Placement{-1, 0, 0}, Placement{-1, 0, 0}},
      {"a hidden target is not tested",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 1, 1);
         Ball({0, 0, 0})->HideEntity();
         return Mover({-5, 0, 0}, {5, 0, 0});
       },
       {5, 0, 0}, 0},
      {"a target below a hidden parent is not tested",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 1, 1);
         auto parent = Pivot();
         auto ball = Ball({0, 0, 0});
         ball->EntityParent(parent.get(), 1);
         parent->HideEntity();
         return Mover({-5, 0, 0}, {5, 0, 0});
       },
       {5, 0, 0}, 0},
      {"without a pair nothing is tested",
       [] {
         TGlobal::Collisions(kTargets, kMovers, 1, 1);  // the other way round only
         Ball({0, 0, 0});
         return Mover({-5, 0, 0}, {5, 0, 0});
       },
       {5, 0, 0}, 0},
      {"a pair to a type past 99 is skipped",
       [] {
         TGlobal::Collisions(kMovers, 100, 1, 1);
         TGlobal::Collisions(kMovers, -1, 1, 1);
         TGlobal::Collisions(kMovers, 1 << 20, 1, 1);
         Ball({0, 0, 0});
         return Mover({-5, 0, 0}, {5, 0, 0});
       },
       {5, 0, 0}, 0},
      {"a pair of a type with itself never tests the mover against itself",
       [] {
         TGlobal::Collisions(kMovers, kMovers, 1, 1);
         return Mover({-5, 0, 0}, {5, 0, 0});
       },
       {5, 0, 0}, 0},
      {"a pair of a type with itself tests the others of the type",
       [] {
         TGlobal::Collisions(kMovers, kMovers, 1, 1);
         Ball({0, 0, 0}, 1.0f, kMovers);
         return Mover({-5, 0, 0}, {5, 0, 0});
       },
       {-2.001f, 0, 0}, 1, Placement{-1, 0, 0}, Placement{-1, 0, 0}},
      {"an unmoved entity overlapping a target stays without impacts",
       [] {
         TGlobal::Collisions(kMovers, kTargets, 1, 1);
         Ball({0.5f, 0, 0});
         return Mover({0, 0, 0}, {0, 0, 0});
       },
       {0, 0, 0}, 0},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    const std::shared_ptr<TEntity> mover = s.build();
    EXPECT_EQ(UpdateCollisions(), 0);
    ExpectGlobalPosition(*mover, s.end, 2e-4f);
    ASSERT_EQ(mover->CountCollisions(), s.impacts);
    ASSERT_EQ(static_cast<int>(mover->collision.size()), s.impacts);
    if (s.first_point) {
      EXPECT_NEAR(mover->CollisionX(1), s.first_point->x, 2e-4f);
      EXPECT_NEAR(mover->CollisionY(1), s.first_point->y, 2e-4f);
      EXPECT_NEAR(mover->CollisionZ(1), s.first_point->z, 2e-4f);
    }
    if (s.first_normal) {
      EXPECT_NEAR(mover->CollisionNX(1), s.first_normal->x, 1e-5f);
      EXPECT_NEAR(mover->CollisionNY(1), s.first_normal->y, 1e-5f);
      EXPECT_NEAR(mover->CollisionNZ(1), s.first_normal->z, 1e-5f);
    }
    // The next sweep starts where this one ended.
    EXPECT_EQ(mover->old_x, mover->EntityX(1));
    EXPECT_EQ(mover->old_y, mover->EntityY(1));
    EXPECT_EQ(mover->old_z, mover->EntityZ(1));
    ClearWorldLists();
    pair_list.clear();
  }
}

TEST_F(CollisionUpdate, AStopRecordsTheTargetAndTheTimeAlongTheSweep) {
  TGlobal::Collisions(kMovers, kTargets, 1, 1);
  auto target = Ball({0, 0, 0});
  auto mover = Mover({-5, 0, 0}, {5, 0, 0});
  UpdateCollisions();
  ASSERT_EQ(mover->CountCollisions(), 1);
  EXPECT_EQ(mover->CollisionEntity(1), target.get());
  EXPECT_EQ(mover->CollisionSurface(1), nullptr);  // not a mesh
  EXPECT_NEAR(mover->CollisionTime(1), 0.3f, 1e-6f);  // x -2 of -5 .. 5
  EXPECT_EQ(mover->EntityCollided(kTargets), target.get());
  EXPECT_EQ(target->EntityCollided(kMovers), mover.get());
  // Nothing moved since: the next update finds nothing and forgets the impact.
  UpdateCollisions();
  EXPECT_EQ(mover->CountCollisions(), 0);
  EXPECT_TRUE(mover->collision.empty());
  ExpectGlobalPosition(*mover, {-2.001f, 0, 0});
}

TEST_F(CollisionUpdate, PolygonHitsNameTheSurfaceAndTriangle) {
  TGlobal::Collisions(kMovers, kTargets, 2, 1);
  auto cube = CreateCube(nullptr);
  cube->PositionEntity(0, 0, 10, 1);
  cube->EntityType(kTargets, 0);
  auto sprite = TSprite::CreateSprite(nullptr);
  sprite->PositionEntity(10, 0, 10, 1);
  sprite->EntityType(kTargets, 0);

  struct Case {
    const char* name;
    TMesh* target;
    Placement from, to;
  };
  const Case cases[] = {
      {"cube, face at z 9", cube.get(), {0.2f, 0.3f, 0}, {0.2f, 0.3f, 20}},
      {"sprite, its quad at z 10", sprite.get(), {10.2f, 0.3f, 0}, {10.2f, 0.3f, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mover = Mover(c.from, c.to, 0.5f);
    UpdateCollisions();
    ASSERT_EQ(mover->CountCollisions(), 1);
    EXPECT_EQ(mover->CollisionEntity(1), c.target);
    TSurface* surface = mover->CollisionSurface(1);
    ASSERT_EQ(surface, c.target->GetSurface(1));
    // The triangle named is one that faces the mover, at the plane the mover stopped short of.
    const int triangle = mover->CollisionTriangle(1);
    ASSERT_GE(triangle, 0);
    ASSERT_LT(triangle, surface->CountTriangles());
    const float face_z = mover->CollisionZ(1);
    for (int corner = 0; corner < 3; ++corner) {
      TEntity::TFormPoint(surface->VertexX(surface->TriangleVertex(triangle, corner)),
                          surface->VertexY(surface->TriangleVertex(triangle, corner)),
                          surface->VertexZ(surface->TriangleVertex(triangle, corner)), c.target, nullptr);
      EXPECT_NEAR(TEntity::TFormedZ(), face_z, 1e-4f) << "corner " << corner;
    }
    EXPECT_NEAR(mover->EntityZ(1), face_z - 0.501f, 1e-4f);
    mover->FreeEntity();
  }
}

TEST_F(CollisionUpdate, TheTenthHitUndoesTheMove) {
  // The inside of a ring of wall facets, 6 degrees apart: a mover pushed along and against it meets
  // a new facet on every slide, and gives up on the tenth.
  TGlobal::Collisions(kMovers, kTargets, 2, 2);
  std::vector<std::shared_ptr<TMesh>> facets;
  constexpr float kPi = 3.14159265f;
  for (int k = -10; k < 40; ++k) {
    const float angle = (static_cast<float>(k) * 6.0f + 3.0f) * kPi / 180.0f;
    const Vec inward{-std::sin(angle), 0, std::cos(angle)};
    facets.push_back(Wall(Times(inward, -10.0f * std::cos(3.0f * kPi / 180.0f)), inward));
  }
  auto mover = Mover({0, 0, -8.5f}, {30, 0, -12});
  UpdateCollisions();
  ASSERT_EQ(mover->CountCollisions(), 10);
  ExpectGlobalPosition(*mover, {0, 0, -8.5f}, 1e-6f);
  for (int n = 1; n <= 10; ++n) EXPECT_NE(mover->CollisionEntity(n), nullptr) << n;
  // Each hit was on a facet further round the ring.
  for (int n = 2; n <= 10; ++n) EXPECT_GT(mover->CollisionX(n), mover->CollisionX(n - 1)) << n;
}

TEST_F(CollisionUpdate, AHiddenMoverIsClearedButNotMovedOrRestarted) {
  TGlobal::Collisions(kMovers, kTargets, 1, 1);
  Ball({0, 0, 0});
  auto mover = Mover({-5, 0, 0}, {5, 0, 0});
  mover->collision.emplace_back();
  mover->no_collisions = 1;
  mover->HideEntity();
  UpdateCollisions();
  EXPECT_EQ(mover->CountCollisions(), 0);
  EXPECT_TRUE(mover->collision.empty());
  ExpectGlobalPosition(*mover, {5, 0, 0});
  EXPECT_EQ(mover->old_x, -5.0f);  // shown again, it sweeps from where it was last handled

  mover->ShowEntity();
  UpdateCollisions();
  EXPECT_EQ(mover->CountCollisions(), 1);
  ExpectGlobalPosition(*mover, {-2.001f, 0, 0});
}

TEST_F(CollisionUpdate, LowerTypesAreResolvedFirstAndMeetTheHigherWhereTheyStand) {
  // Pairs both ways. Type 1 runs first, against type 2 where it has moved to; type 2 then meets
  // type 1 where type 1 was put, not where it was heading.
  TGlobal::Collisions(kMovers, kTargets, 1, 1);
  TGlobal::Collisions(kTargets, kMovers, 1, 1);
  auto first = Mover({-5, 0, 0}, {0, 0, 0}, 1.0f, 0.0f, kMovers);
  auto second = Mover({5, 0, 0}, {-2, 0, 0}, 1.0f, 0.0f, kTargets);
  UpdateCollisions();
  ExpectGlobalPosition(*first, {-4.001f, 0, 0});
  ASSERT_EQ(first->CountCollisions(), 1);
  EXPECT_EQ(first->CollisionEntity(1), second.get());
  ExpectGlobalPosition(*second, {-2, 0, 0});
  EXPECT_EQ(second->CountCollisions(), 0);
  EXPECT_EQ(second->EntityCollided(kMovers), first.get());  // through the other side's impact
}

TEST_F(CollisionUpdate, EntityMovedComparesTheGlobalPositionWithTheOldOne) {
  auto parent = Pivot();
  auto child = Pivot(parent.get());
  child->ResetEntity();
  EXPECT_FALSE(EntityMoved(*child));
  parent->PositionEntity(0, 0, 1, 1);  // moving the parent moves the child
  EXPECT_TRUE(EntityMoved(*child));
  child->ResetEntity();
  child->old_y = std::nanf("");
  EXPECT_FALSE(EntityMoved(*child));
}

TEST_F(CollisionUpdate, CollisionsReplacesTheMethodAndResponseOfAKnownPair) {
  TGlobal::Collisions(1, 2, 2, 1);
  TGlobal::Collisions(2, 1, 3, 3);
  TGlobal::Collisions(1, 2, 1, 2);
  ASSERT_EQ(pair_list.size(), 2u);
  const TCollisionPair& first = *pair_list.front();
  EXPECT_EQ(first.src_type, 1);
  EXPECT_EQ(first.des_type, 2);
  EXPECT_EQ(first.col_method, 1);
  EXPECT_EQ(first.response, 2);
  const TCollisionPair& second = *pair_list.back();
  EXPECT_EQ(second.src_type, 2);
  EXPECT_EQ(second.des_type, 1);
  EXPECT_EQ(second.col_method, 3);
  EXPECT_EQ(second.response, 3);
  TGlobal::ClearCollisions();
  EXPECT_TRUE(pair_list.empty());
}

}  // namespace
