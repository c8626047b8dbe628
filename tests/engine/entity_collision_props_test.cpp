// Tests of the entity collision and pick settings and of the collision result accessors.
#include "engine/entity.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/pivot.h"
#include "tests/engine/entity_world_fixture.h"

namespace {

using EntityCollisionProps = EntityWorld;

TEST_F(EntityCollisionProps, EntityTypeKeepsExactlyOneListEntry) {
  auto e = Pivot();
  e->EntityType(3, 0);
  ASSERT_TRUE(type_lists[3]);
  EXPECT_EQ(CountInList(*type_lists[3], e.get()), 1);

  e->EntityType(3, 0);  // the same type again: no second entry
  EXPECT_EQ(CountInList(*type_lists[3], e.get()), 1);

  // Straight from one type to another: out of the old list, into the new one.
  e->EntityType(5, 0);
  EXPECT_EQ(CountInList(*type_lists[3], e.get()), 0);
  ASSERT_TRUE(type_lists[5]);
  EXPECT_EQ(CountInList(*type_lists[5], e.get()), 1);
  EXPECT_EQ(e->GetEntityType(), 5);

  // A later free leaves no dead entry in any type list.
  e->FreeEntity();
  for (const auto& list : type_lists) {
    if (list) {
      EXPECT_EQ(CountInList(*list, e.get()), 0);
    }
  }
}

TEST_F(EntityCollisionProps, EntityTypeZeroLeavesTheList) {
  auto e = Pivot();
  e->EntityType(3, 0);
  e->EntityType(0, 0);
  EXPECT_EQ(e->GetEntityType(), 0);
  EXPECT_TRUE(type_lists[3]->empty());
  EXPECT_FALSE(type_lists[0]);  // type 0 never gets a list
}

TEST_F(EntityCollisionProps, EntityTypeOutsideTheRangeIsIgnored) {
  auto e = Pivot();
  e->EntityType(2, 0);
  for (int bad : {-1, 100, 12345}) {
    e->EntityType(bad, 1);
    EXPECT_EQ(e->GetEntityType(), 2) << bad;
    EXPECT_EQ(CountInList(*type_lists[2], e.get()), 1);
  }
}

TEST_F(EntityCollisionProps, EntityTypeRecursiveReachesTheSubtreeAndResetsOldPosition) {
  auto root = Pivot();
  auto child = Pivot(root.get());
  auto grandchild = Pivot(child.get());
  grandchild->PositionEntity(1, 2, 3, 0);
  root->PositionEntity(10, 0, 0, 0);
  root->EntityType(9, 1);
  EXPECT_EQ(type_lists[9]->size(), 3u);
  EXPECT_EQ(grandchild->GetEntityType(), 9);
  EXPECT_FLOAT_EQ(grandchild->old_x, 11.0f);
  EXPECT_FLOAT_EQ(grandchild->old_z, 3.0f);

  root->EntityType(8, 0);  // not recursive: the children keep type 9
  EXPECT_EQ(child->GetEntityType(), 9);
  EXPECT_EQ(type_lists[9]->size(), 2u);
}

TEST_F(EntityCollisionProps, EntityPickModeJoinsAndLeavesThePickList) {
  auto a = Pivot();
  auto b = Pivot();
  a->EntityPickMode(1, 0);
  b->EntityPickMode(2, 1);
  a->EntityPickMode(3, 0);  // between two non-zero modes: keeps its place
  ASSERT_EQ(pick_list.size(), 2u);
  EXPECT_EQ(pick_list.front().get(), a.get());
  EXPECT_EQ(a->pick_mode, 3);
  EXPECT_EQ(b->obscurer, 1);
  a->EntityPickMode(0, 0);
  EXPECT_EQ(pick_list.size(), 1u);
  EXPECT_EQ(pick_list.front().get(), b.get());
}

TEST_F(EntityCollisionProps, RadiusBoxAndCullRadius) {
  auto e = Pivot();
  e->EntityRadius(2, 0);
  EXPECT_EQ(e->radius_x, 2.0f);
  EXPECT_EQ(e->radius_y, 2.0f);
  e->EntityRadius(2, 0.5f);
  EXPECT_EQ(e->radius_y, 0.5f);
  e->EntityBox(-1, -2, -3, 4, 5, 6);
  const float box[] = {e->box_x, e->box_y, e->box_z, e->box_w, e->box_h, e->box_d};
  const float expected[] = {-1, -2, -3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], expected[i]);
}

TEST_F(EntityCollisionProps, CollisionAccessorsReadImpactsFromOne) {
  auto e = Pivot();
  auto other = Pivot();
  TCollisionImpact impact;
  impact.x = 1, impact.y = 2, impact.z = 3;
  impact.nx = 0, impact.ny = 1, impact.nz = 0;
  impact.time = 0.5f;
  impact.ent = other;
  impact.tri = 7;
  e->collision.push_back(impact);
  e->no_collisions = 1;

  EXPECT_EQ(e->CountCollisions(), 1);
  EXPECT_EQ(e->CollisionX(1), 1.0f);
  EXPECT_EQ(e->CollisionY(1), 2.0f);
  EXPECT_EQ(e->CollisionZ(1), 3.0f);
  EXPECT_EQ(e->CollisionNY(1), 1.0f);
  EXPECT_EQ(e->CollisionTime(1), 0.5f);
  EXPECT_EQ(e->CollisionEntity(1), other.get());
  EXPECT_EQ(e->CollisionSurface(1), nullptr);
  EXPECT_EQ(e->CollisionTriangle(1), 7);

  for (int n : {0, -1, 2}) {
    EXPECT_EQ(e->CollisionX(n), 0.0f) << n;
    EXPECT_EQ(e->CollisionTime(n), 0.0f) << n;
    EXPECT_EQ(e->CollisionEntity(n), nullptr) << n;
    EXPECT_EQ(e->CollisionTriangle(n), 0) << n;
  }
  // A count larger than the stored impacts never reads past them.
  e->no_collisions = 5;
  EXPECT_EQ(e->CollisionX(3), 0.0f);
  EXPECT_EQ(e->CollisionEntity(5), nullptr);

  e->PositionEntity(4, 5, 6, 0);
  e->ResetEntity();
  EXPECT_EQ(e->CountCollisions(), 0);
  EXPECT_TRUE(e->collision.empty());
  EXPECT_EQ(e->old_x, 4.0f);
  EXPECT_EQ(e->old_z, 6.0f);
}

TEST_F(EntityCollisionProps, EntityCollidedLooksAtBothSides) {
  auto mover = Pivot();
  auto wall = Pivot();
  auto ball = Pivot();
  wall->EntityType(2, 0);
  ball->EntityType(3, 0);
  mover->EntityType(1, 0);

  // The mover hit the wall: found through the mover's own impacts.
  TCollisionImpact hit;
  hit.ent = wall;
  mover->collision.push_back(hit);
  mover->no_collisions = 1;
  EXPECT_EQ(mover->EntityCollided(2), wall.get());
  EXPECT_EQ(mover->EntityCollided(3), nullptr);

  // The ball ran into the mover: found through the ball's type list.
  TCollisionImpact into;
  into.ent = mover;
  ball->collision.push_back(into);
  ball->no_collisions = 1;
  EXPECT_EQ(mover->EntityCollided(3), ball.get());

  // Types whose list was never made, and types outside the range, give null.
  EXPECT_FALSE(type_lists[42]);
  EXPECT_EQ(mover->EntityCollided(42), nullptr);
  EXPECT_EQ(mover->EntityCollided(-1), nullptr);
  EXPECT_EQ(mover->EntityCollided(100), nullptr);
}

}  // namespace
