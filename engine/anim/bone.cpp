// TBone: copies and freeing.
#include "engine/anim/bone.h"

#include <utility>

std::shared_ptr<TEntity> TBone::CopyEntity(TEntity* parent) {
  auto copy = std::make_shared<TBone>();
  const TList<TEntity> children = child_list;  // a copy placed below this bone must not be walked
  for (const auto& child : children) child->CopyEntity(copy.get());

  // The copy joins parent and entity_list before its matrix is set. Its mat is the parent's mat
  // multiplied by this bone's mat, or this bone's mat alone when there is no parent.
  copy->AddParent(parent);
  copy->EntityListAdd(entity_list);
  TMatrix placed = copy->parent != nullptr ? copy->parent->mat : TMatrix::Identity();
  placed.Multiply(mat);
  copy->mat = placed;

  copy->px = px, copy->py = py, copy->pz = pz;
  copy->sx = sx, copy->sy = sy, copy->sz = sz;
  copy->rx = rx, copy->ry = ry, copy->rz = rz;
  copy->qw = qw, copy->qx = qx, copy->qy = qy, copy->qz = qz;
  copy->name = name;
  copy->class_name = class_name;
  copy->order = order;
  // The copy is shown whatever this bone's hide holds.
  copy->hide = 0;
  copy->n_px = n_px, copy->n_py = n_py, copy->n_pz = n_pz;
  copy->n_sx = n_sx, copy->n_sy = n_sy, copy->n_sz = n_sz;
  copy->n_rx = n_rx, copy->n_ry = n_ry, copy->n_rz = n_rz;
  copy->n_qw = n_qw, copy->n_qx = n_qx, copy->n_qy = n_qy, copy->n_qz = n_qz;
  // The copy gets its own key arrays, so resizing them leaves this bone's keys alone; a bone
  // without keys leaves the copy's keys null.
  if (keys) copy->keys = keys->Copy();
  copy->kx = kx, copy->ky = ky, copy->kz = kz;
  copy->kqw = kqw, copy->kqx = kqx, copy->kqy = kqy, copy->kqz = kqz;
  copy->mat2 = mat2;
  copy->inv_mat = inv_mat;
  copy->tform_mat = tform_mat;

  UpdateChildren(copy.get());
  return copy;
}

int TBone::FreeEntity() {
  // A strong reference keeps this bone alive while the base class removes it from its lists, until
  // keys are released.
  const std::shared_ptr<TEntity> keep = weak_from_this().lock();
  TEntity::FreeEntity();
  keys.reset();
  return 0;
}
