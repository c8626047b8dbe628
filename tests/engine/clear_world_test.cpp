// Tests of clearing the world: every entity freed once whatever the list order, lights, picks and
// collision pairs forgotten, textures freed only when asked, and the brushes flag alone harmless.
#include "engine/global.h"

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/pick.h"
#include "engine/pivot.h"
#include "engine/surface.h"
#include "engine/texture.h"
#include "support/gl_test_window.h"
#include "tests/engine/mesh_fixture.h"

namespace {

// A pivot that counts how often each one is freed, by name.
class CountingPivot : public TPivot {
 public:
  // Static, so it collects counts from every CountingPivot in a test, keyed by name; a name freed
  // twice shows 2 and one never freed reads back 0 through operator[].
  static inline std::map<std::string, int> frees;

  // Sets class_name to "Pivot" as a plain pivot has, then attaches under the given parent, where
  // nullptr makes a root; the first test relies on each new pivot landing in entity_list in
  // creation order.
  static std::shared_ptr<CountingPivot> Create(const std::string& name, TEntity* parent) {
    auto pivot = std::make_shared<CountingPivot>();
    pivot->class_name = "Pivot";
    pivot->name = name;
    pivot->AttachNewEntity(parent);
    return pivot;
  }
  // Counts before handing over to TPivot::FreeEntity, so even a repeated free that the base
  // ignores still shows in frees.
  int FreeEntity() override {
    ++frees[name];
    return TPivot::FreeEntity();
  }
};

class ClearWorldTest : public MeshWorld {
 protected:
  void SetUp() override {
    MeshWorld::SetUp();
    // frees outlives each test, so it is emptied after the base setup.
    CountingPivot::frees.clear();
  }
  void TearDown() override {
    MeshWorld::TearDown();
    // picked_ent and picked_surf are static shared pointers; resetting them keeps a test's picked
    // mesh and surface alive no longer than that test.
    TPick::picked_ent.reset();
    TPick::picked_surf.reset();
  }
};

TEST_F(ClearWorldTest, FreesEveryEntityOnceWhateverTheListOrder) {
  // An entity parented after creation sits before its parent in entity_list; children made under
  // a parent sit after it: the walk meets both situations.
  auto early_child = CountingPivot::Create("early child", nullptr);
  auto root = CountingPivot::Create("root", nullptr);
  auto child = CountingPivot::Create("child", root.get());
  auto grandchild = CountingPivot::Create("grandchild", child.get());
  // Reparenting early_child under root after root's subtree exists leaves it first in entity_list,
  // ahead of its parent, as the assertion below checks.
  early_child->EntityParent(root.get(), 0);
  auto lone = CountingPivot::Create("lone", nullptr);
  // A camera under child must leave camera_list and its parent when the hierarchy is freed.
  auto camera = TCamera::CreateCamera(child.get());
  ASSERT_EQ(entity_list.front().get(), early_child.get());

  // The three flags are entities, brushes and textures; only entities are cleared here.
  TGlobal::ClearWorld(1, 0, 0);

  EXPECT_TRUE(entity_list.empty());
  EXPECT_TRUE(camera_list.empty());
  // Exactly one free each: a walk that freed a child both through its parent and from the list
  // would count 2, and one that skipped the reordered early_child would count 0.
  for (const char* name : {"root", "child", "grandchild", "early child", "lone"}) {
    EXPECT_EQ(CountingPivot::frees[name], 1) << name;
  }
  EXPECT_EQ(root->CountChildren(), 0);
  // The test's shared pointer keeps the camera alive after the clear, so its cleared parent link
  // can still be read.
  EXPECT_EQ(camera->GetParent(), nullptr);
}

TEST_F(ClearWorldTest, ForgetsLightsPicksAndCollisionPairs) {
  auto first = TLight::CreateLight(1, nullptr);
  auto second = TLight::CreateLight(2, nullptr);
  ASSERT_TRUE(first && second);
  TLight::light_cursor = 2;  // as a rendered pass leaves it
  auto mesh = Mesh();
  TSurface* surface = mesh->CreateSurface(nullptr);
  mesh->EntityPickMode(2, 1);
  // The pick results are set directly rather than by running a pick.
  TPick::picked_ent = mesh;
  TPick::picked_surf = *mesh->surf_list->begin();
  ASSERT_EQ(TPick::PickedSurface(), surface);
  ASSERT_FALSE(pick_list.empty());

  TGlobal::ClearWorld(1, 0, 0);

  EXPECT_TRUE(light_list.empty());
  EXPECT_EQ(TLight::lights_used, 0);
  EXPECT_EQ(TLight::light_cursor, 0);
  EXPECT_TRUE(pick_list.empty());
  EXPECT_EQ(TPick::PickedEntity(), nullptr);
  EXPECT_EQ(TPick::PickedSurface(), nullptr);
  EXPECT_TRUE(pair_list.empty());
  // Every slot is free again.
  for (int n = 0; n < TLight::max_lights; ++n) EXPECT_TRUE(TLight::CreateLight(1, nullptr)) << n;
}

TEST_F(ClearWorldTest, TheBrushesFlagAloneChangesNothing) {
  auto pivot = Pivot();
  auto camera = TCamera::CreateCamera(pivot.get());
  auto light = TLight::CreateLight(1, nullptr);
  auto mesh = Mesh();
  mesh->CreateSurface(nullptr);
  mesh->EntityPickMode(1, 0);
  TPick::picked_ent = mesh;
  // A bare texture with no GL names, only counted; it is removed by hand at the end because this
  // clear keeps it.
  auto texture = std::make_shared<TTexture>();
  texture_list.push_back(texture);

  const size_t entities = entity_list.size(), cameras = camera_list.size(), lights = light_list.size();
  const size_t picks = pick_list.size(), textures = texture_list.size();
  const int used = TLight::lights_used;

  // With only the brushes flag set, every count, the pick and the camera's parent must match the
  // snapshot above.
  TGlobal::ClearWorld(0, 1, 0);

  EXPECT_EQ(entity_list.size(), entities);
  EXPECT_EQ(camera_list.size(), cameras);
  EXPECT_EQ(light_list.size(), lights);
  EXPECT_EQ(pick_list.size(), picks);
  EXPECT_EQ(texture_list.size(), textures);
  EXPECT_EQ(TLight::lights_used, used);
  EXPECT_EQ(TPick::PickedEntity(), mesh.get());
  EXPECT_EQ(camera->GetParent(), pivot.get());
  texture_list.clear();
}

TEST_F(ClearWorldTest, TexturesAreFreedOnlyWithTheirFlag) {
  // CreateTexture needs a GL context, so the test is skipped without one.
  if (!testsupport::OpenGlTestWindow()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  // Leftover textures are dropped so that the count of 2 below is exact.
  texture_list.clear();
  auto held = TTexture::CreateTexture(4, 4);
  auto loose = TTexture::CreateTexture(8, 8);
  ASSERT_TRUE(held && loose);
  ASSERT_EQ(texture_list.size(), 2u);
  auto mesh = Mesh();
  mesh->EntityTexture(held, 0, 0);

  // Freeing entities leaves both textures listed, with their GL names kept even for the one on the
  // freed mesh.
  TGlobal::ClearWorld(1, 0, 0);
  EXPECT_EQ(texture_list.size(), 2u) << "entities only";
  EXPECT_TRUE(held->HasGLNames());

  auto another = Mesh();
  another->EntityTexture(held, 0, 0);
  // The textures flag alone frees both textures' GL names, including held, which another still
  // uses, while another survives as the only entity.
  TGlobal::ClearWorld(0, 0, 1);
  EXPECT_TRUE(texture_list.empty());
  EXPECT_FALSE(held->HasGLNames());
  EXPECT_FALSE(loose->HasGLNames());
  EXPECT_EQ(entity_list.size(), 1u) << "textures only";
}

}  // namespace
