// Tests of the entity hierarchy and lifecycle: attaching, re-parenting, child queries, list
// order, copying and freeing.
#include "engine/entity.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pivot.h"
#include "tests/engine/entity_world_fixture.h"

namespace {

using EntityHierarchy = EntityWorld;

// One pose applied in local terms: position, then rotation, then a uniform scale.
struct Pose {
  Placement position;
  float pitch, yaw, roll;
  float scale;
};

// The pivot is created under the given parent, which may be null, and each step uses mode 0, so
// the values are local to that parent.
std::shared_ptr<TPivot> Posed(TEntity* parent, const Pose& pose) {
  auto e = TPivot::CreatePivot(parent);
  e->PositionEntity(pose.position.x, pose.position.y, pose.position.z, 0);
  e->RotateEntity(pose.pitch, pose.yaw, pose.roll, 0);
  e->ScaleEntity(pose.scale, pose.scale, pose.scale, 0);
  return e;
}

TEST_F(EntityHierarchy, EntityParentKeepsOrCarriesTheGlobalPlacement) {
  struct Case {
    const char* name;
    Pose old_parent;  // the entity starts under this parent
    Pose new_parent;
    bool to_root;     // re-parent to null instead of new_parent
    int glob;
  };
  // The three poses cover no change at all, a move with a yaw, and a move with a negative yaw and
  // a scale of 2.
  const Pose identity{{0, 0, 0}, 0, 0, 0, 1};
  const Pose moved_yawed{{10, 0, -4}, 0, 40, 0, 1};
  const Pose scaled_turned{{-3, 2, 5}, 0, -70, 0, 2};
  const Case cases[] = {
      {"glob 1 under a moved, yawed parent", identity, moved_yawed, false, 1},
      {"glob 1 from a scaled parent to another", scaled_turned, moved_yawed, false, 1},
      {"glob 0 makes old globals local", moved_yawed, scaled_turned, false, 0},
      {"glob 2 counts as local", identity, moved_yawed, false, 2},
      {"to a root keeps the placement (glob 0)", scaled_turned, identity, true, 0},
      {"to a root keeps the placement (glob 1)", moved_yawed, identity, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto old_parent = Posed(nullptr, c.old_parent);
    auto new_parent = Posed(nullptr, c.new_parent);
    auto e = Posed(old_parent.get(), {{1, 2, 3}, 0, 15, 0, 1});
    // The global placement and yaw are read with mode 1 before the move, to compare against
    // afterwards.
    const Placement before{e->EntityX(1), e->EntityY(1), e->EntityZ(1)};
    const float yaw_before = e->EntityYaw(1);

    e->EntityParent(c.to_root ? nullptr : new_parent.get(), c.glob);

    EXPECT_EQ(e->GetParent(), c.to_root ? nullptr : new_parent.get());
    EXPECT_FALSE(InList(old_parent->child_list, e.get()));
    EXPECT_EQ(CountInList(new_parent->child_list, e.get()), c.to_root ? 0 : 1);
    // Going to a root, or using glob 1, must keep the global placement. The tolerance allows for
    // rounding through two different parent matrices.
    if (c.to_root || c.glob == 1) {
      ExpectGlobalPosition(*e, before, 2e-4f);
      EXPECT_NEAR(e->EntityYaw(1), yaw_before, 1e-3f);
    } else {
      // The old global values became local under the new parent.
      EXPECT_NEAR(e->EntityX(0), before.x, 1e-4f);
      EXPECT_NEAR(e->EntityY(0), before.y, 1e-4f);
      EXPECT_NEAR(e->EntityZ(0), before.z, 1e-4f);
      EXPECT_NEAR(e->EntityYaw(0), yaw_before, 1e-3f);
      // The old globals are now local values, so mapping them from the new parent's space to the
      // scene (null target) gives where the entity must now be. TFormPoint leaves its result for
      // TFormedX, TFormedY and TFormedZ to read.
      TEntity::TFormPoint(before.x, before.y, before.z, new_parent.get(), nullptr);
      ExpectGlobalPosition(*e, {TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()}, 2e-4f);
    }
    // Each case frees its own entities, so the next case starts from empty lists.
    old_parent->FreeEntity();
    new_parent->FreeEntity();
    e->FreeEntity();
  }
}

TEST_F(EntityHierarchy, EntityParentRefreshesTheWholeSubtreeOnEveryPath) {
  // The children must follow a re-parented entity at once, whichever path moved it.
  for (int path = 0; path < 3; ++path) {
    SCOPED_TRACE(path == 0 ? "glob 0" : path == 1 ? "glob 1" : "to a root");
    auto old_parent = Posed(nullptr, {{0, 0, 0}, 0, 0, 0, 1});
    auto new_parent = Posed(nullptr, {{10, 0, 0}, 0, 90, 0, 1});
    auto e = Posed(old_parent.get(), {{1, 0, 0}, 0, 0, 0, 1});
    auto child = Posed(e.get(), {{0, 0, 2}, 0, 0, 0, 1});
    auto grandchild = Posed(child.get(), {{0, 3, 0}, 0, 0, 0, 1});

    // The loop index is used directly as the glob value for paths 0 and 1; path 2 passes 2 with a
    // null target, which re-parents to a root.
    e->EntityParent(path == 2 ? nullptr : new_parent.get(), path);

    // Expected: the entity's own global frame, carried down by the local offsets.
    TEntity::TFormPoint(0, 0, 2, e.get(), nullptr);
    ExpectGlobalPosition(*child, {TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()});
    // The grandchild's (0, 3, 0) sits under the child's unrotated (0, 0, 2), so in the entity's
    // own space it is at (0, 3, 2).
    TEntity::TFormPoint(0, 3, 2, e.get(), nullptr);
    ExpectGlobalPosition(*grandchild, {TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()});
    // By hand for glob 0: yaw 90 turns local +x to scene +z and local +z to scene -x.
    if (path == 0) ExpectGlobalPosition(*child, {8, 0, 1});
    old_parent->FreeEntity();
    new_parent->FreeEntity();
    e->FreeEntity();
  }
}

// The targets are the entity itself and its own descendants; each refused attempt must leave the
// parent, the single root entry, the child link and the global position unchanged.
TEST_F(EntityHierarchy, EntityParentRefusesCycles) {
  auto root = Pivot();
  auto e = Pivot(root.get());
  e->PositionEntity(1, 2, 3, 0);
  auto child = Pivot(e.get());
  auto grandchild = Pivot(child.get());

  for (TEntity* target : {e.get(), child.get(), grandchild.get()}) {
    for (int glob : {0, 1}) {
      e->EntityParent(target, glob);
      EXPECT_EQ(e->GetParent(), root.get());
      EXPECT_EQ(CountInList(root->child_list, e.get()), 1);
      EXPECT_EQ(e->CountChildren(), 1);
      EXPECT_EQ(child->GetParent(), e.get());
      ExpectGlobalPosition(*e, {1, 2, 3});
    }
  }
  // AddParent, the creators' building block, refuses the same way.
  e->AddParent(grandchild.get());
  // The parent is unchanged, and the grandchild gained no child.
  EXPECT_EQ(e->GetParent(), root.get());
  EXPECT_EQ(grandchild->CountChildren(), 0);
}

TEST_F(EntityHierarchy, ReattachingMovesTheEntityToTheEndOfTheChildList) {
  auto root = Pivot();
  auto a = Pivot(root.get());
  auto b = Pivot(root.get());
  // Attaching to the parent it already has, with glob 1, still removes and re-adds it, so it ends
  // up after b.
  a->EntityParent(root.get(), 1);
  EXPECT_EQ(root->CountChildren(), 2);
  EXPECT_EQ(root->GetChild(1), b.get());
  EXPECT_EQ(root->GetChild(2), a.get());
  // AddParent onto another parent leaves the old child list.
  auto other = Pivot();
  // AddParent removes the entity from its old parent's child list, so root is left with only b.
  a->AddParent(other.get());
  EXPECT_EQ(root->CountChildren(), 1);
  EXPECT_EQ(other->GetChild(1), a.get());
}

TEST_F(EntityHierarchy, EntityListAddKeepsDescendingOrder) {
  struct Case {
    const char* name;
    std::vector<int> orders;    // insertion order
    std::vector<int> expected;  // indices into orders, front to back
  };
  // Larger orders come first. Among equal positive orders the newest comes first; among zeros and
  // equal negatives the older comes first. For example, {0, 5, -2, 5, 0} gives 5 (newest), 5, 0,
  // 0, -2.
  const Case cases[] = {
      {"mixed orders", {0, 5, -2, 5, 0}, {3, 1, 0, 4, 2}},
      {"negatives, closest to zero first", {-1, -3, -2, -3}, {0, 2, 1, 3}},
      {"positives, newest of a tie first", {1, 3, 2, 3, 1}, {3, 1, 2, 4, 0}},
      {"zeros in creation order", {0, 0, 0}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<TPivot>> entities;
    TList<TEntity> list;
    for (int order : c.orders) {
      auto e = Pivot();
      e->order = order;
      e->EntityListAdd(list);
      entities.push_back(e);
    }
    std::vector<TEntity*> expected;
    for (int i : c.expected) expected.push_back(entities[i].get());
    std::vector<TEntity*> actual;
    for (const auto& e : list) actual.push_back(e.get());
    EXPECT_EQ(actual, expected);
  }
}

TEST_F(EntityHierarchy, EntityOrderOfAPlainEntityKeepsItsListPlace) {
  auto a = Pivot();
  auto b = Pivot();
  // Changing the order after creation does not re-sort the global list: b stays at the back.
  b->EntityOrder(10);
  EXPECT_EQ(b->order, 10);
  EXPECT_EQ(entity_list.front().get(), a.get());
  EXPECT_EQ(entity_list.back().get(), b.get());
}

TEST_F(EntityHierarchy, ChildQueries) {
  // root
  //   a "x"
  //     a1 "target"
  //       a11 "deep"
  //   b "target"
  //   c
  auto root = Pivot();
  auto a = Pivot(root.get());
  auto a1 = Pivot(a.get());
  auto a11 = Pivot(a1.get());
  auto b = Pivot(root.get());
  auto c = Pivot(root.get());
  a->NameEntity("x");
  a1->NameEntity("target");
  a11->NameEntity("deep");
  b->NameEntity("target");

  EXPECT_EQ(root->CountChildren(), 3);
  const struct {
    int n;
    TEntity* expected;
  } children[] = {{0, nullptr}, {-1, nullptr}, {1, a.get()}, {2, b.get()}, {3, c.get()}, {4, nullptr}};
  for (const auto& k : children) EXPECT_EQ(root->GetChild(k.n), k.expected) << k.n;

  // Pre-order, depth first: the grandchild of the first child is found before the second child.
  EXPECT_EQ(root->FindChild("target"), a1.get());
  EXPECT_EQ(root->FindChild("deep"), a11.get());
  EXPECT_EQ(root->FindChild("Target"), nullptr);  // case-sensitive
  EXPECT_EQ(root->FindChild("missing"), nullptr);
  EXPECT_EQ(a11->FindChild("deep"), nullptr);  // only below the entity itself

  // CountAllChildren adds every descendant to the start value: 5 for root, 2 for a (a1 and a11),
  // and a null entity returns the start value of 7 unchanged.
  EXPECT_EQ(TEntity::CountAllChildren(root.get(), 0), 5);
  EXPECT_EQ(TEntity::CountAllChildren(a.get(), 0), 2);
  EXPECT_EQ(TEntity::CountAllChildren(nullptr, 7), 7);

  const TEntity* preorder[] = {a.get(), a1.get(), a11.get(), b.get(), c.get()};
  for (int n = 1; n <= 5; ++n) {
    // GetChildFromAll advances count while it walks in pre-order, so count must start at 0 for
    // each lookup.
    int count = 0;
    EXPECT_EQ(root->GetChildFromAll(n, count), preorder[n - 1]) << n;
  }
  int count = 0;
  EXPECT_EQ(root->GetChildFromAll(6, count), nullptr);
  // When nothing is found, the walk still counted all 5 descendants.
  EXPECT_EQ(count, 5);
}

TEST_F(EntityHierarchy, HiddenFollowsTheAncestors) {
  auto root = Pivot();
  auto child = Pivot(root.get());
  auto grandchild = Pivot(child.get());
  EXPECT_EQ(grandchild->Hidden(), 0);
  root->HideEntity();
  // The hide flag is set only on the entity itself; Hidden also looks up through the ancestors.
  EXPECT_EQ(child->hide, 0);
  EXPECT_EQ(child->Hidden(), 1);
  EXPECT_EQ(grandchild->Hidden(), 1);
  root->ShowEntity();
  child->HideEntity();
  EXPECT_EQ(root->Hidden(), 0);
  EXPECT_EQ(grandchild->Hidden(), 1);
}

TEST_F(EntityHierarchy, FreeingAParentFreesTheSubtreeFromEveryList) {
  auto keeper = Pivot();
  auto parent = Pivot(keeper.get());
  auto child = Pivot(parent.get());
  auto grandchild = Pivot(child.get());
  auto sibling = Pivot(parent.get());
  parent->EntityType(4, 1);
  parent->EntityPickMode(2, 0);
  grandchild->EntityPickMode(1, 0);
  // The recursive call gave type 4 to the parent, the child, the grandchild and the sibling: 4
  // entries.
  ASSERT_EQ(type_lists[4]->size(), 4u);

  parent->FreeEntity();

  for (const TEntity* e : {parent.get(), child.get(), grandchild.get(), sibling.get()}) {
    EXPECT_FALSE(InList(entity_list, e));
    EXPECT_FALSE(InList(pick_list, e));
    EXPECT_FALSE(InList(*type_lists[4], e));
    EXPECT_EQ(e->GetParent(), nullptr);
    EXPECT_EQ(e->CountChildren(), 0);
  }
  // Freeing detaches the parent from keeper, and keeper is left as the only entity in the list.
  EXPECT_EQ(keeper->CountChildren(), 0);
  EXPECT_TRUE(InList(entity_list, keeper.get()));
  EXPECT_EQ(entity_list.size(), 1u);
}

TEST_F(EntityHierarchy, FreeingTheLastReferenceInsideFreeEntityIsSafe) {
  // Only the lists own these entities; freeing must not destroy one while it still runs.
  std::weak_ptr<TEntity> watch_root, watch_child;
  TEntity* root = nullptr;
  {
    auto pivot = Pivot();
    auto child = Pivot(pivot.get());
    // The shared pointers end with this block, leaving the lists as the only owners; only the raw
    // pointer and the weak watchers remain.
    root = pivot.get();
    watch_root = pivot;
    watch_child = child;
  }
  ASSERT_FALSE(watch_root.expired());
  // The call goes through a raw pointer whose last owner is inside the lists it clears.
  root->FreeEntity();
  EXPECT_TRUE(watch_root.expired());
  EXPECT_TRUE(watch_child.expired());
  EXPECT_TRUE(entity_list.empty());
}

TEST_F(EntityHierarchy, CopyEntityCopiesTheSubtreeAndTheSettings) {
  auto holder = Pivot();
  holder->PositionEntity(0, 10, 0, 0);
  auto source = Pivot();
  source->PositionEntity(1, 2, 3, 0);
  source->RotateEntity(0, 90, 0, 0);
  source->NameEntity("source");
  source->EntityType(7, 0);
  source->EntityPickMode(3, 1);
  source->EntityBox(1, 2, 3, 4, 5, 6);
  source->EntityRadius(2, 3);
  source->EntityOrder(4);
  source->HideEntity();
  source->EntityColor(10, 20, 30);
  auto child = Pivot(source.get());
  child->PositionEntity(0, 0, 2, 0);
  child->NameEntity("child");

  const std::shared_ptr<TEntity> copy = source->CopyEntity(holder.get());
  ASSERT_TRUE(copy);
  EXPECT_NE(dynamic_cast<TPivot*>(copy.get()), nullptr);
  EXPECT_EQ(copy->GetParent(), holder.get());
  EXPECT_EQ(copy->EntityClass(), "Pivot");
  EXPECT_EQ(copy->EntityName(), "source");
  // The hide flag is not copied: the copy is visible even though the source is hidden.
  EXPECT_EQ(copy->hide, 0);
  EXPECT_EQ(copy->order, 4);
  EXPECT_EQ(copy->GetEntityType(), 7);
  EXPECT_TRUE(InList(*type_lists[7], copy.get()));
  EXPECT_TRUE(InList(pick_list, copy.get()));
  EXPECT_TRUE(InList(entity_list, copy.get()));
  EXPECT_EQ(copy->pick_mode, 3);
  EXPECT_EQ(copy->obscurer, 1);
  EXPECT_EQ(copy->box_d, 6.0f);
  EXPECT_EQ(copy->radius_y, 3.0f);
  // EntityColor(10, 20, 30) would have made red 10 / 255; a red of 1.0 shows the copy kept its own
  // fresh brush.
  EXPECT_EQ(copy->brush.red, 1.0f);  // the brush is not copied
  EXPECT_EQ(copy->px, source->px);
  EXPECT_EQ(copy->ry, source->ry);
  // The copy's matrix: the source's global placement carried by the new parent.
  ExpectGlobalPosition(*copy, {1, 12, 3});

  ASSERT_EQ(copy->CountChildren(), 1);
  TEntity* child_copy = copy->GetChild(1);
  EXPECT_NE(child_copy, child.get());
  EXPECT_EQ(child_copy->EntityName(), "child");
  EXPECT_EQ(child_copy->GetParent(), copy.get());
  // The copied child has a real matrix at once, following the copy (2 ahead of a 90-degree yaw).
  ExpectGlobalPosition(*child_copy, {-1, 12, 3});
  // A value of 1 in the corner shows the matrix was filled in, not left at zero.
  EXPECT_EQ(child_copy->mat[3][3], 1.0f);

  // Moving the source does not move the copy.
  source->PositionEntity(50, 50, 50, 0);
  // The copy shares no placement with the source: its position is unchanged.
  ExpectGlobalPosition(*copy, {1, 12, 3});
}

TEST_F(EntityHierarchy, EntitiesWithoutSharedOwnerStayOutOfLists) {
  // An entity on the stack cannot sit in a list of shared pointers: every list operation quietly
  // leaves it out instead of throwing.
  TPivot loose;
  auto parent = Pivot();
  // AddParent refuses, so neither the entity's parent nor the parent's child list changes.
  loose.AddParent(parent.get());
  EXPECT_EQ(loose.GetParent(), nullptr);
  EXPECT_EQ(parent->CountChildren(), 0);
  loose.EntityListAdd(entity_list);
  loose.EntityType(3, 0);
  loose.EntityPickMode(1, 0);
  EXPECT_FALSE(InList(entity_list, &loose));
  EXPECT_FALSE(InList(pick_list, &loose));
  loose.PositionEntity(1, 2, 3, 0);
  ExpectGlobalPosition(loose, {1, 2, 3});
  // Re-parenting cannot attach it either; it stays a root where it was.
  parent->PositionEntity(10, 0, 0, 0);
  // Even with the new parent at (10, 0, 0) and glob 0, the entity stays at (1, 2, 3) as a root.
  loose.EntityParent(parent.get(), 0);
  EXPECT_EQ(loose.GetParent(), nullptr);
  ExpectGlobalPosition(loose, {1, 2, 3});
  // Freeing an entity that is in no list must still complete.
  loose.FreeEntity();
}

}  // namespace
