// Tests of the world step: the collision update and the animation step run together, the step
// scaled by the speed given to the world.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/engine/anim/skinned_mesh_fixture.h"

namespace {

class WorldUpdate : public SkinnedWorld {
 protected:
  void SetUp() override {
    SkinnedWorld::SetUp();
    ClearCollisions();
  }
  void TearDown() override {
    ClearCollisions();
    SkinnedWorld::TearDown();
  }
};

TEST_F(WorldUpdate, StopsCollidersAndStepsAnimationsInOneCall) {
  Collisions(1, 2, 1, 1);  // spheres, stop
  auto target = Pivot();
  EntityRadius(target, 1);
  EntityType(target, 2);
  auto mover = Pivot();
  EntityRadius(mover, 1);
  PositionEntity(mover, -5, 0, 0);
  EntityType(mover, 1);
  ResetEntity(mover);
  PositionEntity(mover, 5, 0, 0);

  // A bone that stands at x = frame, played once over frames 0 .. 8 at 4 frames a step.
  auto mesh = SkinnedMesh(8);
  TBone& bone = AddBone(*mesh, 8);
  PositionKey(bone, 0, 0, 0, 0);
  PositionKey(bone, 8, 8, 0, 0);
  Animate(mesh, 3, 4);

  std::vector<int> animating;
  for (int step = 0; step < 3; ++step) {
    EXPECT_EQ(UpdateWorld(1), 0);
    animating.push_back(Animating(mesh));
    if (step == 0) {
      ASSERT_EQ(CountCollisions(mover), 1);
      EXPECT_NEAR(CollisionX(mover, 1), -1.0f, 1e-3f);
      EXPECT_EQ(EntityCollided(mover, 2), target.get());
    }
  }

  EXPECT_NEAR(EntityX(mover, 1), -2.001f, 1e-3f);
  EXPECT_EQ(CountCollisions(mover), 0) << "later steps start where the first one stopped it";
  EXPECT_EQ(animating, (std::vector<int>{1, 1, 0}));
  EXPECT_NEAR(bone.kx, 8.0f, 1e-4f);
}

TEST_F(WorldUpdate, SpeedScalesEveryAnimationsOwnSpeed) {
  auto mesh = SkinnedMesh(40);
  AddBone(*mesh, 40);
  Animate(mesh, 1, 4);
  UpdateWorld(0.5f);
  EXPECT_FLOAT_EQ(AnimTime(mesh), 2.0f);
  UpdateWorld(0.0f);
  EXPECT_FLOAT_EQ(AnimTime(mesh), 2.0f);
}

}  // namespace
