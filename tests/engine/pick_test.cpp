// Tests of picking: misses, nearest and tied hits, sphere, box and polygon modes, entity lines of
// sight, and camera picks through a rendered camera.
#include "engine/pick.h"

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/global.h"
#include "engine/mesh.h"
#include "engine/primitives.h"
#include "engine/sprite.h"
#include "engine/surface.h"
#include "support/gl_test_window.h"
#include "tests/engine/entity_world_fixture.h"

namespace {

// The ten results of a pick, for comparing before and after.
struct PickResults {
  float x, y, z, nx, ny, nz, time;
  TEntity* entity;
  TSurface* surface;
  int triangle;

  static PickResults Read() {
    return {TPick::PickedX(),  TPick::PickedY(),      TPick::PickedZ(),       TPick::PickedNX(),
            TPick::PickedNY(), TPick::PickedNZ(),     TPick::PickedTime(),    TPick::PickedEntity(),
            TPick::PickedSurface(), TPick::PickedTriangle()};
  }
};

void ExpectSameResults(const PickResults& a, const PickResults& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ(a.nx, b.nx);
  EXPECT_EQ(a.ny, b.ny);
  EXPECT_EQ(a.nz, b.nz);
  EXPECT_EQ(a.time, b.time);
  EXPECT_EQ(a.entity, b.entity);
  EXPECT_EQ(a.surface, b.surface);
  EXPECT_EQ(a.triangle, b.triangle);
}

void ExpectPoint(Placement expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(TPick::PickedX(), expected.x, tolerance);
  EXPECT_NEAR(TPick::PickedY(), expected.y, tolerance);
  EXPECT_NEAR(TPick::PickedZ(), expected.z, tolerance);
}

void ExpectNormal(Placement expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(TPick::PickedNX(), expected.x, tolerance);
  EXPECT_NEAR(TPick::PickedNY(), expected.y, tolerance);
  EXPECT_NEAR(TPick::PickedNZ(), expected.z, tolerance);
}

class PickTest : public EntityWorld {
 protected:
  void SetUp() override {
    EntityWorld::SetUp();
    SetSentinels();
  }
  void TearDown() override {
    TPick::broad_phase = true;
    TPick::picked_ent.reset();
    TPick::picked_surf.reset();
    EntityWorld::TearDown();
  }

  // Sentinels, so a test can tell which results a pick wrote.
  static void SetSentinels() {
    TPick::picked_x = TPick::picked_y = TPick::picked_z = 42.0f;
    TPick::picked_nx = TPick::picked_ny = TPick::picked_nz = 0.5f;
    TPick::picked_time = 0.75f;
    TPick::picked_ent.reset();
    TPick::picked_surf.reset();
    TPick::picked_tri = 77;
  }

  // The results of one pick made by `pick` with the broad phase on or off, from the sentinels.
  static PickResults PickWith(bool broad_phase, const std::function<void()>& pick) {
    SetSentinels();
    TPick::broad_phase = broad_phase;
    pick();
    TPick::broad_phase = true;
    return PickResults::Read();
  }

  static std::shared_ptr<TPivot> Ball(Placement at, float radius) {
    auto pivot = Pivot();
    pivot->PositionEntity(at.x, at.y, at.z, 1);
    pivot->EntityRadius(radius, 0);
    pivot->EntityPickMode(1, 0);
    return pivot;
  }

  // A picture card: a sprite picked through a thin box over its square.
  static std::shared_ptr<TSprite> Card(Placement at) {
    auto card = TSprite::CreateSprite(nullptr);
    card->PositionEntity(at.x, at.y, at.z, 1);
    card->EntityBox(-1, -1, -0.05f, 2, 2, 0.1f);
    card->EntityPickMode(3, 0);
    return card;
  }
};

TEST_F(PickTest, NothingPickableMissesAndKeepsTheOtherResults) {
  struct Case {
    std::string name;
    void (*build)(PickTest&);
  };
  const Case cases[] = {
      {"empty list", [](PickTest&) {}},
      {"pick mode back to 0",
       [](PickTest&) {
         auto ball = Ball({0, 0, 5}, 1);
         ball->EntityPickMode(0, 0);
       }},
      {"hidden", [](PickTest&) { Ball({0, 0, 5}, 1)->HideEntity(); }},
      {"hidden parent",
       [](PickTest& t) {
         auto parent = t.Pivot();
         auto ball = Ball({0, 0, 5}, 1);
         ball->EntityParent(parent.get(), 1);
         parent->HideEntity();
       }},
      {"polygon mode on a pivot",
       [](PickTest&) { Ball({0, 0, 5}, 1)->EntityPickMode(2, 0); }},
      {"behind the line's end", [](PickTest&) { Ball({0, 0, 30}, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWorldLists();
    // A hit first, so the miss has a picked entity to clear.
    auto earlier = Ball({0, 100, 0}, 1);
    ASSERT_EQ(TPick::LinePick(0, 90, 0, 0, 20, 0, 0), earlier.get());
    earlier->EntityPickMode(0, 0);
    const PickResults before = PickResults::Read();
    c.build(*this);
    EXPECT_EQ(TPick::LinePick(0, 0, 0, 0, 0, 20, 0), nullptr);
    const PickResults after = PickResults::Read();
    EXPECT_EQ(after.entity, nullptr);
    EXPECT_EQ(after.time, 1.0f);
    PickResults expected = before;
    expected.entity = nullptr;
    expected.time = 1.0f;
    ExpectSameResults(after, expected);
  }
}

TEST_F(PickTest, LinePickAgainstASphereGivesTimePointAndNormal) {
  struct Case {
    std::string name;
    Placement centre;
    float radius_x, line_radius, line_length;
    float time;
    Placement point, normal;
  };
  // The second case: a line of radius 2 sweeps a sphere of 3 around a centre 2.5 off the line; it
  // touches at z = 10 - sqrt(9 - 6.25), and the reported point lies on the entity's own sphere.
  const float touch_z = 10.0f - std::sqrt(2.75f);
  const Placement slanted{-2.5f / 3.0f, 0.0f, (touch_z - 10.0f) / 3.0f};
  const Case cases[] = {
      {"ray", {0, 0, 10}, 1, 0, 20, 0.45f, {0, 0, 9}, {0, 0, -1}},
      {"quarter way", {0, 0, 6}, 1, 0, 20, 0.25f, {0, 0, 5}, {0, 0, -1}},
      {"swept radius 2",
       {2.5f, 0, 10},
       1,
       2,
       20,
       touch_z / 20.0f,
       {-2.0f * slanted.x, 0, touch_z - 2.0f * slanted.z},
       slanted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWorldLists();
    auto ball = Ball(c.centre, c.radius_x);
    ASSERT_EQ(TPick::LinePick(0, 0, 0, 0, 0, c.line_length, c.line_radius), ball.get());
    EXPECT_NEAR(TPick::PickedTime(), c.time, 1e-5f);
    ExpectPoint(c.point);
    ExpectNormal(c.normal);
    const float dx = TPick::PickedX() - c.centre.x, dz = TPick::PickedZ() - c.centre.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), c.radius_x, 1e-4f);
    EXPECT_EQ(TPick::PickedSurface(), nullptr);
    EXPECT_EQ(TPick::PickedTriangle(), 0);
  }
}

TEST_F(PickTest, NearestHitWinsAndOfEqualHitsTheLaterPickable) {
  struct Case {
    std::string name;
    float near_z, far_z;
    bool near_first;       // the near card becomes pickable first
    bool expect_near_one;  // else the far one (equal distances)
  };
  const Case cases[] = {
      {"nearer first in list", 5, 10, true, true},
      {"nearer last in list", 5, 10, false, true},
      {"tie, a then b", 8, 8, true, false},
      {"tie, b then a", 8, 8, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWorldLists();
    auto a = TSprite::CreateSprite(nullptr);
    auto b = TSprite::CreateSprite(nullptr);
    a->PositionEntity(0, 0, c.near_z, 1);
    b->PositionEntity(0, 0, c.far_z, 1);
    // The list order, not creation order, decides ties.
    TSprite* first = c.near_first ? a.get() : b.get();
    TSprite* second = c.near_first ? b.get() : a.get();
    first->EntityPickMode(3, 0);
    second->EntityPickMode(3, 0);
    TEntity* expected = c.expect_near_one ? a.get() : second;
    EXPECT_EQ(TPick::LinePick(0, 0, 0, 0, 0, 20, 0), expected);
    EXPECT_NEAR(TPick::PickedZ(), c.near_z - 1.0f, 1e-4f);
  }
}

TEST_F(PickTest, BoxModeCardsUseTheirBoxTurnedButNotScaled) {
  struct Case {
    std::string name;
    void (*place)(TEntity&);
    float line_x;
    bool hit;
  };
  const Case cases[] = {
      {"plain", [](TEntity&) {}, 0.5f, true},
      // A scale of 5 would reach x 3; the box stays unscaled.
      {"scaled", [](TEntity& e) { e.ScaleEntity(5, 5, 1, 1); }, 3.0f, false},
      {"scaled, inside the box", [](TEntity& e) { e.ScaleEntity(5, 5, 1, 1); }, 0.5f, true},
      // The box reaches from local x 0 to 2; turned a quarter, it stands along z.
      {"turned", [](TEntity& e) { e.TurnEntity(0, 90, 0, 1); }, 0.0f, true},
      {"turned the other way", [](TEntity& e) { e.TurnEntity(0, -90, 0, 1); }, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWorldLists();
    auto card = Card({0, 0, 10});
    card->EntityBox(0, -1, -0.05f, 2, 2, 0.1f);
    c.place(*card);
    TEntity* got = TPick::LinePick(c.line_x, 0, 0, 0, 0, 20, 0);
    if (!c.hit) {
      EXPECT_EQ(got, nullptr);
      continue;
    }
    ASSERT_EQ(got, card.get());
    // Where the box's front meets the line: the nearest z of its corners along the line, found
    // through the entity's own transform with the scale taken out.
    float front_z = 1e9f;
    for (const float bx : {0.0f, 2.0f}) {
      for (const float bz : {-0.05f, 0.05f}) {
        TEntity::TFormPoint(bx / card->sx, 0, bz / card->sz, card.get(), nullptr);
        front_z = std::min(front_z, TEntity::TFormedZ());
      }
    }
    EXPECT_NEAR(TPick::PickedZ(), front_z, 1e-3f);
    EXPECT_NEAR(TPick::PickedTime(), front_z / 20.0f, 1e-4f);
    ExpectNormal({0, 0, -1});
    EXPECT_EQ(TPick::PickedSurface(), nullptr);
    EXPECT_EQ(TPick::PickedTriangle(), 0);
  }
}

TEST_F(PickTest, PolygonModeFindsTheCubeFaceSurfaceAndTriangle) {
  struct Case {
    std::string name;
    float scale;
    Placement start, direction;
    bool hit;
    Placement point, normal;
    int triangle;
  };
  const Case cases[] = {
      // The -z face is triangles 0 and 1; (0.5, -0.5) lies in triangle 1.
      {"front face", 1, {0.5f, -0.5f, 0}, {0, 0, 20}, true, {0.5f, -0.5f, 9}, {0, 0, -1}, 1},
      {"front face, other half", 1, {-0.5f, 0.5f, 0}, {0, 0, 20}, true, {-0.5f, 0.5f, 9}, {0, 0, -1}, 0},
      {"scaled by 2", 2, {0.5f, -0.5f, 0}, {0, 0, 20}, true, {0.5f, -0.5f, 8}, {0, 0, -1}, 1},
      {"from above", 1, {0.25f, 5, 10.5f}, {0, -10, 0}, true, {0.25f, 1, 10.5f}, {0, 1, 0}, -1},
      // Faces are one-sided: from inside, the far face is not met.
      {"from inside", 1, {0, 0, 10}, {0, 0, 20}, false, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWorldLists();
    auto cube = CreateCube(nullptr);
    cube->PositionEntity(0, 0, 10, 1);
    cube->ScaleEntity(c.scale, c.scale, c.scale, 1);
    cube->EntityPickMode(2, 0);
    TEntity* got = TPick::LinePick(c.start.x, c.start.y, c.start.z, c.direction.x, c.direction.y, c.direction.z, 0);
    if (!c.hit) {
      EXPECT_EQ(got, nullptr);
      continue;
    }
    ASSERT_EQ(got, cube.get());
    ExpectPoint(c.point);
    ExpectNormal(c.normal);
    EXPECT_EQ(TPick::PickedSurface(), cube->GetSurface(1));
    if (c.triangle >= 0) {
      EXPECT_EQ(TPick::PickedTriangle(), c.triangle);
    }
    // The triangle reported lies on the face that was hit.
    const TSurface& s = *cube->GetSurface(1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(s.VertexNX(s.TriangleVertex(TPick::PickedTriangle(), k)), c.normal.x);
      EXPECT_EQ(s.VertexNY(s.TriangleVertex(TPick::PickedTriangle(), k)), c.normal.y);
    }
  }
}

TEST_F(PickTest, PickedEntityAndSurfaceStaySafeAfterTheMeshIsFreed) {
  auto cube = CreateCube(nullptr);
  cube->PositionEntity(0, 0, 10, 1);
  cube->EntityPickMode(2, 0);
  ASSERT_EQ(TPick::LinePick(0.5f, -0.5f, 0, 0, 0, 20, 0), cube.get());
  TEntity* picked = TPick::PickedEntity();
  cube->FreeEntity();
  cube.reset();
  ClearWorldLists();
  // The results hold counted references: still the same live objects.
  EXPECT_EQ(TPick::PickedEntity(), picked);
  EXPECT_EQ(TPick::PickedSurface()->CountTriangles(), 12);
}

TEST_F(PickTest, EntityVisibleAnswersAndLeavesTheLastPickAlone) {
  auto marker = Ball({50, 0, 0}, 1);
  ASSERT_EQ(TPick::LinePick(40, 0, 0, 20, 0, 0, 0), marker.get());
  const PickResults before = PickResults::Read();

  auto eye = Pivot();
  auto target = Pivot();
  target->PositionEntity(0, 0, 20, 1);
  EXPECT_EQ(TPick::EntityVisible(eye.get(), target.get()), 1);
  ExpectSameResults(PickResults::Read(), before);

  // A pickable destination is hit where the line enters it: still visible.
  target->EntityRadius(1, 0);
  target->EntityPickMode(1, 0);
  EXPECT_EQ(TPick::EntityVisible(eye.get(), target.get()), 1);
  ExpectSameResults(PickResults::Read(), before);

  auto wall = Card({0, 0, 10});
  EXPECT_EQ(TPick::EntityVisible(eye.get(), target.get()), 0);
  ExpectSameResults(PickResults::Read(), before);

  // A source that is itself pickable does not block its own view: the line starts inside it.
  wall->HideEntity();
  eye->EntityRadius(1, 0);
  eye->EntityPickMode(1, 0);
  EXPECT_EQ(TPick::EntityVisible(eye.get(), target.get()), 1);
  EXPECT_EQ(TPick::EntityVisible(nullptr, target.get()), 0);
  ExpectSameResults(PickResults::Read(), before);
}

TEST_F(PickTest, EntityPickLooksAlongTheEntitysOwnZ) {
  auto shooter = Pivot();
  shooter->PositionEntity(0, 0, 0, 1);
  shooter->EntityRadius(1, 0);
  shooter->EntityPickMode(1, 0);  // the line starts inside it, so it does not hide the others
  auto left = Ball({-10, 0, 0}, 1);
  auto ahead = Ball({0, 0, 10}, 1);

  EXPECT_EQ(TPick::EntityPick(shooter.get(), 20), ahead.get());
  EXPECT_EQ(shooter->EntityPick(20), ahead.get());
  // Positive yaw turns toward -x.
  shooter->TurnEntity(0, 90, 0, 1);
  EXPECT_EQ(TPick::EntityPick(shooter.get(), 20), left.get());
  ExpectPoint({-9, 0, 0});
  EXPECT_EQ(TPick::EntityPick(shooter.get(), 5), nullptr);
  // The range counts in the entity's own scaled units.
  shooter->ScaleEntity(2, 2, 2, 1);
  EXPECT_EQ(TPick::EntityPick(shooter.get(), 5), left.get());
  EXPECT_NEAR(TPick::PickedTime(), 0.9f, 1e-5f);
  EXPECT_EQ(TPick::EntityPick(nullptr, 5), nullptr);
}

// ---- Broad phase --------------------------------------------------------------------------------

// Every pick mode in front of the origin, looking along +z: cards turned and rolled (two of them
// in the same place), a card whose box axes are skewed by a parent scaled on one axis and turned,
// balls (one under a scaled parent, which a sphere ignores), polygon meshes scaled, turned and
// copied, and entities that must never be hit (hidden, mode 0, a mode no test knows).
std::vector<std::shared_ptr<TEntity>> MixedPickScene() {
  std::vector<std::shared_ptr<TEntity>> scene;
  std::mt19937 random(19);
  std::uniform_real_distribution<float> turn(-60.0f, 60.0f);
  for (int n = 0; n < 40; ++n) {
    auto card = TSprite::CreateSprite(nullptr);
    const float x = static_cast<float>(n % 8) * 2.5f - 9.0f, y = static_cast<float>(n / 8) * 2.5f - 5.0f;
    card->PositionEntity(x, y, 8.0f + static_cast<float>(n % 5) * 3.0f, 1);
    card->TurnEntity(turn(random) / 3.0f, turn(random), turn(random), 1);
    card->EntityBox(-1, -1, -0.05f, 2, 2, 0.1f);
    card->EntityPickMode(3, 0);
    scene.push_back(card);
  }
  auto twin = TSprite::CreateSprite(nullptr);  // exactly where the first card is: the later one wins
  twin->PositionEntity(-9, -5, 8, 1);
  twin->RotateEntity(scene[0]->EntityPitch(1), scene[0]->EntityYaw(1), scene[0]->EntityRoll(1), 1);
  twin->EntityBox(-1, -1, -0.05f, 2, 2, 0.1f);
  twin->EntityPickMode(3, 0);
  scene.push_back(twin);

  auto squash = TPivot::CreatePivot(nullptr);
  squash->PositionEntity(3, 7, 12, 1);
  squash->ScaleEntity(3, 1, 1, 0);
  squash->TurnEntity(0, 30, 0, 1);
  auto skewed = TSprite::CreateSprite(squash.get());
  skewed->TurnEntity(20, 0, 40, 0);
  skewed->EntityBox(-1, -1, -0.5f, 2, 2, 1);
  skewed->EntityPickMode(3, 0);
  scene.push_back(squash);
  scene.push_back(skewed);

  auto big = TPivot::CreatePivot(nullptr);
  big->ScaleEntity(4, 4, 4, 0);
  for (int n = 0; n < 6; ++n) {
    auto ball = TPivot::CreatePivot(n == 5 ? big.get() : nullptr);
    ball->PositionEntity(static_cast<float>(n) * 3.0f - 8.0f, 6.0f - static_cast<float>(n), 14.0f, 1);
    ball->EntityRadius(0.5f + 0.2f * static_cast<float>(n), 0);
    ball->EntityPickMode(1, 0);
    scene.push_back(ball);
  }
  scene.push_back(big);

  auto cube = CreateCube();
  cube->PositionEntity(6, -6, 11, 1);
  cube->ScaleEntity(2, 0.5f, 1, 1);
  cube->TurnEntity(25, 35, 10, 1);
  cube->EntityPickMode(2, 0);
  auto cube_copy = std::static_pointer_cast<TMesh>(cube->CopyEntity(nullptr));
  cube_copy->PositionEntity(-6, 7, 16, 1);
  auto ball_mesh = CreateSphere(8);
  ball_mesh->PositionEntity(0, 0, 18, 1);
  ball_mesh->ScaleEntity(3, 3, 3, 1);
  ball_mesh->EntityPickMode(2, 0);
  auto cylinder = CreateCylinder(8, 1);
  cylinder->PositionEntity(-3, -7, 9, 1);
  cylinder->EntityBox(-1, -1, -1, 2, 2, 2);
  cylinder->EntityPickMode(3, 0);
  auto cone = CreateCone(8, 1);
  cone->PositionEntity(9, 2, 10, 1);
  cone->EntityRadius(1.2f, 0);
  cone->EntityPickMode(1, 0);
  for (const auto& mesh : {cube, cube_copy, ball_mesh, cylinder, cone}) scene.push_back(mesh);

  auto hidden = TSprite::CreateSprite(nullptr);
  hidden->PositionEntity(0, 0, 5, 1);
  hidden->EntityPickMode(3, 0);
  hidden->HideEntity();
  auto unpickable = CreateCube();
  unpickable->PositionEntity(0, 0, 6, 1);
  auto unknown_mode = CreateCube();
  unknown_mode->PositionEntity(0, 0, 6.5f, 1);
  unknown_mode->EntityPickMode(7, 0);
  for (const auto& entity : std::vector<std::shared_ptr<TEntity>>{hidden, unpickable, unknown_mode}) {
    scene.push_back(entity);
  }
  return scene;
}

// Picks made with and without the broad phase give the same ten results, over a grid of lines
// through every kind of target, as rays and swept by a radius. The grid must really hit things of
// every mode, or agreeing would prove nothing.
TEST_F(PickTest, BroadPhaseAgreesWithTheExhaustiveSearchOverAGridOfLines) {
  const auto scene = MixedPickScene();
  for (const float radius : {0.0f, 0.4f}) {
    std::set<int> modes_hit;
    int hits = 0, lines = 0;
    for (int row = 0; row < 30; ++row) {
      for (int column = 0; column < 40; ++column) {
        const float x = static_cast<float>(column) * 0.6f - 12.0f, y = static_cast<float>(row) * 0.6f - 9.0f;
        // From a little in front of the origin, fanning out, to 40 units deep.
        const auto pick = [&] { TPick::LinePick(x * 0.1f, y * 0.1f, -2.0f, x * 1.9f, y * 1.9f, 40.0f, radius); };
        const PickResults exhaustive = PickWith(false, pick);
        const PickResults broad = PickWith(true, pick);
        SCOPED_TRACE(testing::Message() << "radius " << radius << " line " << column << ", " << row);
        ExpectSameResults(exhaustive, broad);
        ++lines;
        if (exhaustive.entity != nullptr) {
          ++hits;
          modes_hit.insert(exhaustive.entity->pick_mode);
        }
      }
    }
    EXPECT_GT(hits, lines / 4) << "radius " << radius;
    EXPECT_EQ(modes_hit, (std::set<int>{1, 2, 3})) << "radius " << radius;
  }
}

// The cached sphere is made again whenever what it was made from changes, whoever changed it: each
// change brings the entity onto a line it was off before the first pick, which cached its sphere.
TEST_F(PickTest, PickSphereFollowsEveryChangeOfPlaceAndShape) {
  struct Case {
    std::string name;
    std::function<std::shared_ptr<TEntity>()> make;  // off the line at first
    std::function<void(TEntity&)> change;            // onto it
  };
  const auto ball = [] {
    auto pivot = TPivot::CreatePivot(nullptr);
    pivot->PositionEntity(3, 0, 10, 1);
    pivot->EntityRadius(1, 0);
    pivot->EntityPickMode(1, 0);
    return std::static_pointer_cast<TEntity>(pivot);
  };
  const auto card = [] {
    auto sprite = TSprite::CreateSprite(nullptr);
    sprite->PositionEntity(3, 0, 10, 1);
    sprite->EntityBox(-1, -1, -0.05f, 2, 2, 0.1f);
    sprite->EntityPickMode(3, 0);
    return std::static_pointer_cast<TEntity>(sprite);
  };
  const auto cube = [] {
    auto mesh = CreateCube();
    mesh->PositionEntity(3, 0, 10, 1);
    mesh->EntityPickMode(2, 0);
    return std::static_pointer_cast<TEntity>(mesh);
  };
  const Case cases[] = {
      {"moved", ball, [](TEntity& e) { e.PositionEntity(0, 0, 10, 1); }},
      {"parent moved",
       [] {
         auto parent = TPivot::CreatePivot(nullptr);
         auto child = TPivot::CreatePivot(parent.get());
         child->PositionEntity(3, 0, 10, 0);
         child->EntityPickMode(1, 0);
         return std::static_pointer_cast<TEntity>(child);
       },
       [](TEntity& e) { e.GetParent()->PositionEntity(-3, 0, 0, 1); }},
      {"radius grown", ball, [](TEntity& e) { e.EntityRadius(3.5f, 0); }},
      {"box grown", card, [](TEntity& e) { e.EntityBox(-4, -1, -0.05f, 8, 2, 0.1f); }},
      {"box mode instead of a small sphere",
       [] {
         auto pivot = TPivot::CreatePivot(nullptr);
         pivot->PositionEntity(3, 0, 10, 1);
         pivot->EntityRadius(0.5f, 0);
         pivot->EntityBox(-4, -1, -1, 8, 2, 2);
         pivot->EntityPickMode(1, 0);
         return std::static_pointer_cast<TEntity>(pivot);
       },
       [](TEntity& e) { e.EntityPickMode(3, 0); }},
      {"mesh scaled", cube, [](TEntity& e) { static_cast<TMesh&>(e).ScaleMesh(4, 1, 1); }},
      {"entity scaled", cube, [](TEntity& e) { e.ScaleEntity(4, 1, 1, 1); }},
      {"matrix written directly", ball, [](TEntity& e) { e.mat[3][0] = 0.0f; }},
      {"turned by the renderer to face a camera",
       [] {
         auto sprite = TSprite::CreateSprite(nullptr);
         sprite->PositionEntity(0.5f, 0, 10, 1);
         sprite->TurnEntity(0, 90, 0, 1);  // edge on to the line and beside it
         sprite->EntityBox(-1, -1, -0.05f, 2, 2, 0.1f);
         sprite->EntityPickMode(3, 0);
         return std::static_pointer_cast<TEntity>(sprite);
       },
       [](TEntity& e) {
         auto camera = TCamera::CreateCamera(nullptr);
         TGlobal::UpdateSprites(camera.get(), {static_cast<TMesh*>(&e)});
         camera->FreeEntity();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWorldLists();
    const std::shared_ptr<TEntity> entity = c.make();
    EXPECT_EQ(TPick::LinePick(0, 0, 0, 0, 0, 30, 0), nullptr);
    c.change(*entity);
    EXPECT_EQ(TPick::LinePick(0, 0, 0, 0, 0, 30, 0), entity.get());
    TPick::broad_phase = false;
    EXPECT_EQ(TPick::LinePick(0, 0, 0, 0, 0, 30, 0), entity.get());
    TPick::broad_phase = true;
  }
}

// Camera picks need the matrices of a rendered camera, so these run in the shared GL window.
class CameraPickTest : public PickTest {
 protected:
  void SetUp() override {
    PickTest::SetUp();
    saved_width_ = TGlobal::screen_width;
    saved_height_ = TGlobal::screen_height;
    TGlobal::screen_width = testsupport::kGlTestWindowWidth;
    TGlobal::screen_height = testsupport::kGlTestWindowHeight;
  }
  void TearDown() override {
    TGlobal::screen_width = saved_width_;
    TGlobal::screen_height = saved_height_;
    PickTest::TearDown();
  }

  // The window pixel (y down) where camera shows a scene point.
  static void ScreenPoint(TCamera& camera, Placement at, float& x, float& y) {
    camera.CameraProject(at.x, at.y, at.z);
    x = TCamera::ProjectedX();
    y = TCamera::ProjectedY();
  }

 private:
  int saved_width_ = 0;
  int saved_height_ = 0;
};

TEST_F(CameraPickTest, PicksTheCardUnderTheWindowPoint) {
  QV_REQUIRE_GL();
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraRange(1, 100);
  ASSERT_EQ(camera->Update(), 0);
  const Placement places[] = {{0, 0, 10}, {5, 0, 10}, {0, 4, 12}, {-3, -2, 8}};
  std::shared_ptr<TSprite> cards[4];
  for (int i = 0; i < 4; ++i) cards[i] = Card(places[i]);

  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    float x, y;
    ScreenPoint(*camera, places[i], x, y);
    ASSERT_EQ(TPick::CameraPick(camera.get(), x, y), cards[i].get());
    EXPECT_EQ(camera->CameraPick(x, y), cards[i].get());
    // The ray to the card's centre meets its box's front 0.05 nearer.
    const float shrink = (places[i].z - 0.05f) / places[i].z;
    ExpectPoint({places[i].x * shrink, places[i].y * shrink, places[i].z - 0.05f}, 1e-3f);
    ExpectNormal({0, 0, -1}, 1e-3f);
  }
  // The card up at y 4 shows in the upper half: y counts down from the top of the window.
  float x, y;
  ScreenPoint(*camera, places[2], x, y);
  EXPECT_LT(y, testsupport::kGlTestWindowHeight / 2.0f);

  // Beyond the far plane the line ends first.
  auto far_card = Card({0, -6, 150});
  ScreenPoint(*camera, {0, -6, 50}, x, y);
  EXPECT_EQ(TPick::CameraPick(camera.get(), x, y), nullptr);
  EXPECT_EQ(TPick::PickedTime(), 1.0f);
}

TEST_F(CameraPickTest, TurnedAndMovedCameraPicksThroughItsOwnView) {
  QV_REQUIRE_GL();
  auto camera = TCamera::CreateCamera(nullptr);
  camera->PositionEntity(20, 3, -5, 1);
  camera->TurnEntity(10, 60, 0, 1);
  ASSERT_EQ(camera->Update(), 0);
  // A card straight ahead of the camera, turned to face it.
  auto card = TSprite::CreateSprite(camera.get());
  card->PositionEntity(0, 0, 15, 0);
  card->EntityParent(nullptr, 1);
  card->EntityPickMode(3, 0);
  const float centre_x = testsupport::kGlTestWindowWidth / 2.0f, centre_y = testsupport::kGlTestWindowHeight / 2.0f;
  ASSERT_EQ(TPick::CameraPick(camera.get(), centre_x, centre_y), card.get());
  EXPECT_NEAR(TPick::PickedX(), card->EntityX(1) - (card->EntityX(1) - camera->EntityX(1)) / 15.0f, 1e-2f);
  // The window centre of a picked point projects back to the window centre.
  camera->CameraProject(TPick::PickedX(), TPick::PickedY(), TPick::PickedZ());
  EXPECT_NEAR(TCamera::ProjectedX(), centre_x, 0.05f);
  EXPECT_NEAR(TCamera::ProjectedY(), centre_y, 0.05f);
}

// Matrices that were never recorded, were recorded by a view that can no longer render, or cannot
// be inverted give no line: a miss that clears the picked entity, never a line through stale or
// zero matrices.
TEST_F(CameraPickTest, CameraWithoutAUsableViewMisses) {
  QV_REQUIRE_GL();
  struct Case {
    std::string name;
    void (*spoil)(TCamera&);
  };
  const Case cases[] = {
      {"matrices no longer current", [](TCamera& c) { c.view_ready = 0; }},
      {"viewport of no area since",
       [](TCamera& c) {
         c.CameraViewport(0, 0, 0, 0);
         c.Update();
       }},
      {"recorded viewport of no area", [](TCamera& c) { c.viewport[2] = 0; }},
      {"singular projection",
       [](TCamera& c) {
         for (double& value : c.proj_mat) value = 0.0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWorldLists();
    auto camera = TCamera::CreateCamera(nullptr);
    ASSERT_EQ(camera->Update(), 0);
    auto card = Card({0, 0, 10});
    const float centre_x = testsupport::kGlTestWindowWidth / 2.0f, centre_y = testsupport::kGlTestWindowHeight / 2.0f;
    ASSERT_EQ(TPick::CameraPick(camera.get(), centre_x, centre_y), card.get());
    c.spoil(*camera);
    EXPECT_EQ(TPick::CameraPick(camera.get(), centre_x, centre_y), nullptr);
    EXPECT_EQ(TPick::PickedEntity(), nullptr);
    EXPECT_EQ(TPick::PickedTime(), 1.0f);
  }
  EXPECT_EQ(TPick::CameraPick(nullptr, 10, 10), nullptr);
  auto never_rendered = TCamera::CreateCamera(nullptr);
  EXPECT_EQ(TPick::CameraPick(never_rendered.get(), 160, 120), nullptr);
}

// The same agreement for camera picks, over a grid of window points through a rendered camera.
TEST_F(CameraPickTest, BroadPhaseAgreesWithTheExhaustiveSearchOverTheWindow) {
  QV_REQUIRE_GL();
  const auto scene = MixedPickScene();
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraRange(1, 60);
  ASSERT_EQ(camera->Update(), 0);
  int hits = 0, points = 0;
  for (int row = 0; row < 32; ++row) {
    for (int column = 0; column < 32; ++column) {
      const float x = (static_cast<float>(column) + 0.5f) * testsupport::kGlTestWindowWidth / 32.0f;
      const float y = (static_cast<float>(row) + 0.5f) * testsupport::kGlTestWindowHeight / 32.0f;
      const auto pick = [&] { TPick::CameraPick(camera.get(), x, y); };
      const PickResults exhaustive = PickWith(false, pick);
      const PickResults broad = PickWith(true, pick);
      SCOPED_TRACE(testing::Message() << "window point " << x << ", " << y);
      ExpectSameResults(exhaustive, broad);
      ++points;
      hits += exhaustive.entity != nullptr ? 1 : 0;
    }
  }
  EXPECT_GT(hits, points / 4);
}

}  // namespace
