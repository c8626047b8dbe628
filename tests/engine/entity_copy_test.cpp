// Tests of the entity copy every kind shares: attach, settings, the copy's own matrix, then children.
#include "engine/entity.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/engine/entity_world_fixture.h"

namespace {

using EntityCopy = EntityWorld;

// The copy must take its placement from the source's local values alone, read under the new
// parent's matrix.
TEST_F(EntityCopy, CopyOfANestedPivotIsPlacedByItsLocalValuesUnderTheNewParent) {
  auto old_parent = Pivot();
  old_parent->PositionEntity(0, 100, 0, 0);
  auto source = Pivot(old_parent.get());
  source->PositionEntity(1, 2, 3, 0);
  auto child = Pivot(source.get());
  child->PositionEntity(0, 0, 4, 0);
  auto new_parent = Pivot();
  new_parent->PositionEntity(10, 0, 0, 0);
  new_parent->RotateEntity(0, 90, 0, 0);

  auto copy = source->CopyEntity(new_parent.get());
  // Yaw 90 turns the local (1, 2, 3) to (-3, 2, 1); the old parent's 100 must not come along.
  ExpectGlobalPosition(*copy, {7, 2, 1});
  ASSERT_EQ(copy->CountChildren(), 1);
  // The child's local (0, 0, 4) turns under yaw 90 to (-4, 0, 0), and added to the copy's (7, 2,
  // 1) it gives (3, 2, 1).
  ExpectGlobalPosition(*copy->GetChild(1), {3, 2, 1});
  // Unparented, a copy is where its local values put it.
  ExpectGlobalPosition(*source->CopyEntity(nullptr), {1, 2, 3});
}

// The copy is attached below the grandchild, inside the subtree being copied, so the copy must not
// pick up itself.
TEST_F(EntityCopy, CopyUnderItsOwnDescendantCopiesTheOriginalSubtreeOnly) {
  auto source = Pivot();
  auto child = Pivot(source.get());
  auto grandchild = Pivot(child.get());
  auto copy = source->CopyEntity(grandchild.get());
  EXPECT_EQ(copy->GetParent(), grandchild.get());
  // The copy holds only copies of the child and grandchild (2). The source then counts child,
  // grandchild, the copy and the copy's two descendants (5).
  EXPECT_EQ(TEntity::CountAllChildren(copy.get(), 0), 2);
  EXPECT_EQ(TEntity::CountAllChildren(source.get(), 0), 5);
}

// Plain is a minimal concrete entity, so CopyEntityInto can be called directly on a fresh target;
// its own CopyEntity returns null and Update returns 0.
class Plain : public TEntity {
 public:
  std::shared_ptr<TEntity> CopyEntity(TEntity*) override { return nullptr; }
  int Update() override { return 0; }
};

TEST_F(EntityCopy, RenderFieldsComeAlongOnlyWhenAsked) {
  auto source = Pivot();
  source->EntityColor(255, 0, 0);
  source->EntityAutoFade(1, 2);
  source->anim_speed = 3;
  for (bool render_fields : {false, true}) {
    SCOPED_TRACE(render_fields);
    auto copy = std::make_shared<Plain>();
    source->CopyEntityInto(*copy, nullptr, render_fields);
    // Without render fields the fresh entity keeps green at 1.0; with them it takes the source's 0
    // from EntityColor(255, 0, 0).
    EXPECT_EQ(copy->brush.green, render_fields ? 0.0f : 1.0f);
    EXPECT_EQ(copy->auto_fade, render_fields ? 1 : 0);
    EXPECT_EQ(copy->anim_speed, render_fields ? 3.0f : 0.0f);
    // Entity list membership does not depend on the flag: the copy joins the list in both passes.
    EXPECT_TRUE(InList(entity_list, copy.get()));
  }
}

}  // namespace
