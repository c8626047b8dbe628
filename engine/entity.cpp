// TEntity lifecycle and hierarchy: attaching, copying, freeing, re-parenting and child queries.
#include "engine/entity.h"

#include <utility>

namespace {

bool ValidCollisionType(int type) { return type >= 0 && type < kCollisionTypeCount; }

}  // namespace

int TEntity::AddParent(TEntity* p) {
  // Only an entity owned by a shared pointer can sit in a child list, and a parent below the
  // entity would close a loop: in both cases the entity keeps the place it has.
  std::shared_ptr<TEntity> self = weak_from_this().lock();
  if (p != nullptr && (!self || IsSelfOrDescendant(p))) return 0;
  // An entity sits in one child list at most, so leave the old parent's first.
  if (parent != nullptr) RemoveFromList(parent->child_list, this);
  parent = p;
  if (p != nullptr) {
    mat.Overwrite(p->mat);
    p->child_list.push_back(std::move(self));
  }
  return 0;
}

int TEntity::AttachNewEntity(TEntity* p) {
  AddParent(p);
  EntityListAdd(entity_list);
  if (parent != nullptr) {
    mat.Overwrite(parent->mat);
    UpdateMat(0);
  } else {
    UpdateMat(1);
  }
  return 0;
}

void TEntity::CopyEntityInto(TEntity& copy, TEntity* p, bool render_fields) {
  copy.px = px, copy.py = py, copy.pz = pz;
  copy.sx = sx, copy.sy = sy, copy.sz = sz;
  copy.rx = rx, copy.ry = ry, copy.rz = rz;
  copy.qw = qw, copy.qx = qx, copy.qy = qy, copy.qz = qz;
  copy.name = name;
  copy.class_name = class_name;
  copy.order = order;
  copy.cull_radius = cull_radius;
  copy.radius_x = radius_x, copy.radius_y = radius_y;
  copy.box_x = box_x, copy.box_y = box_y, copy.box_z = box_z;
  copy.box_w = box_w, copy.box_h = box_h, copy.box_d = box_d;
  copy.pick_mode = pick_mode;
  copy.obscurer = obscurer;
  copy.hide = 0;
  if (render_fields) {
    copy.auto_fade = auto_fade;
    copy.fade_near = fade_near, copy.fade_far = fade_far;
    copy.brush = brush;  // the same settings and texture references in a brush of its own
    copy.anim = anim;
    copy.anim_render = anim_render;
    copy.anim_mode = anim_mode;
    copy.anim_time = anim_time, copy.anim_speed = anim_speed;
    copy.anim_seq = anim_seq, copy.anim_trans = anim_trans;
    copy.anim_dir = anim_dir;
    copy.anim_seqs_first = anim_seqs_first;
    copy.anim_seqs_last = anim_seqs_last;
    copy.no_seqs = no_seqs;
    copy.anim_update = anim_update;
  }

  // The copy's placement comes from its own local values under the new parent: the source's
  // global matrix already holds the source's parents, and multiplying it by the new parent's
  // would apply a second parent chain.
  const auto place_under = [&copy](const TEntity* q) {
    if (q != nullptr) {
      copy.mat.Overwrite(q->mat);
      copy.UpdateMat(0);
    } else {
      copy.UpdateMat(1);
    }
  };
  place_under(p);

  // The children follow, each building its matrix on the copy's finished one. The copy is attached
  // only afterwards: the new parent may be this entity or lie below it, and a copy already in the
  // tree being walked would be copied again, without end.
  const TList<TEntity> children = child_list;
  for (const auto& child : children) child->CopyEntity(&copy);

  copy.AddParent(p);
  place_under(copy.parent);  // attaching takes the parent's matrix; refused, the copy stays a root
  if (copy.parent != p) UpdateChildren(&copy);
  copy.EntityListAdd(entity_list);
  const std::shared_ptr<TEntity> copy_owner = copy.weak_from_this().lock();
  if (collision_type != 0 && ValidCollisionType(collision_type)) {
    copy.collision_type = collision_type;
    auto& list = type_lists[collision_type];
    if (!list) list = std::make_unique<TList<TEntity>>();
    if (copy_owner) list->push_back(copy_owner);
  }
  if (pick_mode != 0 && copy_owner) pick_list.push_back(copy_owner);
}

int TEntity::FreeEntity() {
  // The lists may hold the last references; stay alive until the end of this call.
  const std::shared_ptr<TEntity> keep = weak_from_this().lock();

  RemoveFromList(entity_list, this);
  if (collision_type != 0 && ValidCollisionType(collision_type) && type_lists[collision_type]) {
    RemoveFromList(*type_lists[collision_type], this);
  }
  if (pick_mode != 0) RemoveFromList(pick_list, this);
  if (parent != nullptr) RemoveFromList(parent->child_list, this);

  parent = nullptr;
  mat = TMatrix();
  brush = TBrush();  // lets go of its textures
  // Impacts may point back at entities that point at us; dropping them breaks such cycles.
  collision.clear();
  no_collisions = 0;

  // Each child removes itself from child_list as it goes, so walk a copy.
  const TList<TEntity> children = child_list;
  for (const auto& child : children) child->FreeEntity();
  child_list.clear();
  return 0;
}

bool TEntity::IsSelfOrDescendant(const TEntity* candidate) const {
  for (const TEntity* e = candidate; e != nullptr; e = e->parent) {
    if (e == this) return true;
  }
  return false;
}

int TEntity::EntityParent(TEntity* new_parent, int glob) {
  if (new_parent != nullptr && IsSelfOrDescendant(new_parent)) return 0;
  const std::shared_ptr<TEntity> keep = weak_from_this().lock();

  const float gx = EntityX(1), gy = EntityY(1), gz = EntityZ(1);
  const float gpitch = EntityPitch(1), gyaw = EntityYaw(1), groll = EntityRoll(1);
  const float gsx = EntityScaleX(1), gsy = EntityScaleY(1), gsz = EntityScaleZ(1);

  if (parent != nullptr) {
    RemoveFromList(parent->child_list, this);
    parent = nullptr;
  }

  px = gx, py = gy, pz = -gz;
  rx = -gpitch, ry = gyaw, rz = groll;
  sx = gsx, sy = gsy, sz = gsz;

  if (new_parent != nullptr) AddParent(new_parent);
  if (parent == nullptr) {
    UpdateMat(1);
  } else if (glob == 1) {
    PositionEntity(gx, gy, gz, 1);
    RotateEntity(gpitch, gyaw, groll, 1);
    ScaleEntity(gsx, gsy, gsz, 1);
    return 0;  // the transform calls have refreshed the subtree
  } else {
    UpdateMat(0);
  }
  // The entity's matrix may have changed; its children must follow at once, not at its next move.
  UpdateChildren(this);
  return 0;
}

int TEntity::CountChildren() const { return static_cast<int>(child_list.size()); }

TEntity* TEntity::GetChild(int n) const {
  if (n < 1) return nullptr;
  for (const auto& child : child_list) {
    if (--n == 0) return child.get();
  }
  return nullptr;
}

TEntity* TEntity::FindChild(const std::string& child_name) const {
  for (const auto& child : child_list) {
    if (child->name == child_name) return child.get();
    if (TEntity* found = child->FindChild(child_name)) return found;
  }
  return nullptr;
}

int TEntity::CountAllChildren(const TEntity* entity, int count) {
  if (entity == nullptr) return count;
  for (const auto& child : entity->child_list) count = CountAllChildren(child.get(), count + 1);
  return count;
}

TEntity* TEntity::GetChildFromAll(int n, int& count, const TEntity* entity) const {
  if (entity == nullptr) entity = this;
  TEntity* result = nullptr;
  for (const auto& child : entity->child_list) {
    ++count;
    if (count == n) return child.get();
    if (result == nullptr) result = GetChildFromAll(n, count, child.get());
  }
  return result;
}

int TEntity::EntityOrder(int new_order) {
  order = new_order;
  return 0;
}

int TEntity::ShowEntity() {
  hide = 0;
  return 0;
}

int TEntity::HideEntity() {
  hide = 1;
  return 0;
}

int TEntity::Hidden() const {
  for (const TEntity* e = this; e != nullptr; e = e->parent) {
    if (e->hide == 1) return 1;
  }
  return 0;
}

int TEntity::NameEntity(const std::string& new_name) {
  name = new_name;
  return 0;
}
