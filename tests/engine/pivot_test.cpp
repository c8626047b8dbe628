// Tests of pivot creation and copying.
#include "engine/pivot.h"

#include <gtest/gtest.h>

#include "tests/engine/entity_world_fixture.h"

namespace {

using PivotTest = EntityWorld;

TEST_F(PivotTest, CreatePivotRunsTheAttachSequence) {
  auto root = TPivot::CreatePivot(nullptr);
  EXPECT_EQ(root->EntityClass(), "Pivot");
  EXPECT_EQ(root->GetParent(), nullptr);
  EXPECT_TRUE(InList(entity_list, root.get()));
  // A root's matrix is the identity built from its new local values.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(root->GetMatElement(r, c), r == c ? 1.0f : 0.0f);
  }

  root->PositionEntity(1, 2, 3, 0);
  root->RotateEntity(0, 45, 0, 0);
  auto child = TPivot::CreatePivot(root.get());
  EXPECT_EQ(child->GetParent(), root.get());
  EXPECT_EQ(root->GetChild(1), child.get());
  // A new child sits at its parent's origin, with its parent's matrix.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(child->GetMatElement(r, c), root->GetMatElement(r, c));
  }
  // Pivots are appended in creation order (order 0).
  EXPECT_EQ(entity_list.back().get(), child.get());
}

TEST_F(PivotTest, UpdateChangesNothing) {
  auto pivot = TPivot::CreatePivot(nullptr);
  pivot->PositionEntity(1, 2, 3, 0);
  const TMatrix before = pivot->mat;
  EXPECT_EQ(pivot->Update(), 0);
  EXPECT_TRUE(pivot->mat == before);
  EXPECT_EQ(pivot->EntityX(0), 1.0f);
}

TEST_F(PivotTest, CopyOfARootIsAPivotWithTheSamePlacement) {
  auto pivot = TPivot::CreatePivot(nullptr);
  pivot->PositionEntity(4, 5, 6, 0);
  pivot->RotateEntity(10, 20, 30, 0);
  pivot->ScaleEntity(1, 2, 3, 0);
  auto copy = pivot->CopyEntity(nullptr);
  ASSERT_NE(dynamic_cast<TPivot*>(copy.get()), nullptr);
  EXPECT_EQ(copy->GetParent(), nullptr);
  EXPECT_TRUE(copy->mat == pivot->mat);
  EXPECT_EQ(copy->sy, 2.0f);
  EXPECT_EQ(entity_list.size(), 2u);
}

}  // namespace
