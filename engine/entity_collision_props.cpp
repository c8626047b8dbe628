// TEntity collision and pick settings, the type and pick list memberships, and the accessors of
// the last collision update's results.
#include "engine/entity.h"

// Zeroing no_collisions and clearing collision makes Impact return nullptr for every n, so each
// Collision accessor reports 0 or nullptr until new results are stored.
int TEntity::ResetEntity() {
  no_collisions = 0;
  collision.clear();
  old_x = EntityX(1);
  old_y = EntityY(1);
  old_z = EntityZ(1);
  return 0;
}

int TEntity::EntityRadius(float x_radius, float y_radius) {
  radius_x = x_radius;
  // A y radius of exactly 0 means the same as x: EntityRadius(2, 0) stores 2 for both.
  radius_y = y_radius != 0.0f ? y_radius : x_radius;
  return 0;
}

int TEntity::EntityBox(float x, float y, float z, float width, float height, float depth) {
  box_x = x;
  box_y = y;
  box_z = z;
  box_w = width;
  box_h = height;
  box_d = depth;
  return 0;
}

int TEntity::EntityType(int type, int recursive) {
  // An out-of-range type changes nothing: the type, the list, the old position and the children
  // all stay as they were, even with recursive set.
  if (type < 0 || type >= kCollisionTypeCount) return 0;
  if (type != collision_type) {
    // Leave the old type's list whenever the type changes, including to another non-zero type,
    // so that no list keeps an entry for a type the entity no longer has.
    if (collision_type > 0 && collision_type < kCollisionTypeCount && type_lists[collision_type]) {
      RemoveFromList(*type_lists[collision_type], this);
    }
    if (type != 0) {
      auto& list = type_lists[type];
      if (!list) list = std::make_unique<TList<TEntity>>();
      // Joining needs a shared_ptr owner. If weak_from_this cannot lock, the type still changes
      // but no list holds the entity, so EntityCollided cannot find it from the other side.
      if (std::shared_ptr<TEntity> self = weak_from_this().lock()) list->push_back(std::move(self));
    }
  }
  collision_type = type;
  // The old position is reset even when the type is unchanged.
  old_x = EntityX(1);
  old_y = EntityY(1);
  old_z = EntityZ(1);
  if (recursive == 1) {
    for (const auto& child : child_list) child->EntityType(type, 1);
  }
  return 0;
}

int TEntity::EntityPickMode(int mode, int obscurer_flag) {
  // Only a change between zero and non-zero touches pick_list, so switching between two non-zero
  // modes adds no second entry.
  if (pick_mode == 0 && mode != 0) {
    if (std::shared_ptr<TEntity> self = weak_from_this().lock()) pick_list.push_back(std::move(self));
  } else if (mode == 0 && pick_mode != 0) {
    RemoveFromList(pick_list, this);
  }
  pick_mode = mode;
  obscurer = obscurer_flag;
  return 0;
}

int TEntity::MeshCullRadius(float radius) {
  // The radius is stored negated, and BoundingSphereNew takes the absolute value:
  // MeshCullRadius(5) stores -5 and reports 5.
  cull_radius = -radius;
  return 0;
}

const TCollisionImpact* TEntity::Impact(int n) const {
  // n counts from 1 and must fit both no_collisions and the vector. With no_collisions 3 and two
  // records, Impact(3) is nullptr rather than a read past the end.
  if (n < 1 || n > no_collisions || n > static_cast<int>(collision.size())) return nullptr;
  return &collision[n - 1];
}

float TEntity::CollisionX(int n) const { return Impact(n) ? Impact(n)->x : 0.0f; }
float TEntity::CollisionY(int n) const { return Impact(n) ? Impact(n)->y : 0.0f; }
float TEntity::CollisionZ(int n) const { return Impact(n) ? Impact(n)->z : 0.0f; }
float TEntity::CollisionNX(int n) const { return Impact(n) ? Impact(n)->nx : 0.0f; }
float TEntity::CollisionNY(int n) const { return Impact(n) ? Impact(n)->ny : 0.0f; }
float TEntity::CollisionNZ(int n) const { return Impact(n) ? Impact(n)->nz : 0.0f; }
float TEntity::CollisionTime(int n) const { return Impact(n) ? Impact(n)->time : 0.0f; }
TEntity* TEntity::CollisionEntity(int n) const { return Impact(n) ? Impact(n)->ent.get() : nullptr; }
TSurface* TEntity::CollisionSurface(int n) const { return Impact(n) ? Impact(n)->surf.get() : nullptr; }
int TEntity::CollisionTriangle(int n) const { return Impact(n) ? Impact(n)->tri : 0; }

TEntity* TEntity::EntityCollided(int type) const {
  for (int n = 1; n <= no_collisions; ++n) {
    TEntity* hit = CollisionEntity(n);
    if (hit != nullptr && hit->collision_type == type) return hit;
  }
  // Then the other side: an entity of that type that ran into this one.
  if (type < 0 || type >= kCollisionTypeCount || !type_lists[type]) return nullptr;
  // Returns the first entity in list order whose records contain this one.
  for (const auto& other : *type_lists[type]) {
    for (int m = 1; m <= other->no_collisions; ++m) {
      if (other->CollisionEntity(m) == this) return other.get();
    }
  }
  return nullptr;
}
