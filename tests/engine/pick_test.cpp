// Tests of picking: misses, nearest and tied hits, sphere, box and polygon modes, entity lines of
// sight, and camera picks through a rendered camera.
#include "engine/pick.h"

#include <cmath>
#include <memory>
#include <string>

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
    // Sentinels, so a test can tell which results a pick wrote.
    TPick::picked_x = TPick::picked_y = TPick::picked_z = 42.0f;
    TPick::picked_nx = TPick::picked_ny = TPick::picked_nz = 0.5f;
    TPick::picked_time = 0.75f;
    TPick::picked_ent.reset();
    TPick::picked_surf.reset();
    TPick::picked_tri = 77;
  }
  void TearDown() override {
    TPick::picked_ent.reset();
    TPick::picked_surf.reset();
    EntityWorld::TearDown();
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

}  // namespace
