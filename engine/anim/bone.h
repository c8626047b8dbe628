// TBone: a joint of a skinned model's skeleton, with its rest pose, its keys and the matrices that
// skinning reads.
#pragma once

#include <memory>

#include "engine/anim/animation_keys.h"
#include "engine/entity.h"
#include "engine/matrix.h"

// A bone's mat is its global matrix once the first animation step has posed it; the model reader
// leaves it relative to the bone's first ancestor that is not a bone (skeleton space), as mat2.
class TBone : public TEntity {
 public:
  // Rest pose, in OpenGL space like the local fields (n_pz is the negated scene z).
  float n_px = 0.0f, n_py = 0.0f, n_pz = 0.0f;
  float n_sx = 0.0f, n_sy = 0.0f, n_sz = 0.0f;
  float n_rx = 0.0f, n_ry = 0.0f, n_rz = 0.0f;
  // Rest rotation in the form of the rotation keys and the bone's matrix, (-w, x, y, -z) of the
  // file's quaternion, so a bone without rotation keys rests as it was built.
  float n_qw = 0.0f, n_qx = 0.0f, n_qy = 0.0f, n_qz = 0.0f;
  std::shared_ptr<TAnimationKeys> keys;
  TMatrix mat2;       // posed transform through the bone ancestors only (skeleton space)
  TMatrix inv_mat;    // inverse of the rest transform, set by the model reader; zero until then
  TMatrix tform_mat;  // skinning matrix: inv_mat, then mat2
  // The pose of the last AnimateMesh step, where a transition starts from.
  float kx = 0.0f, ky = 0.0f, kz = 0.0f;
  float kqw = 0.0f, kqx = 0.0f, kqy = 0.0f, kqz = 0.0f;

  // Copies the children first, under the new bone, then attaches the copy to parent with the
  // source's matrix carried by the parent's (the identity without one). The copied children are
  // then placed under the finished copy, so they do not wait for an animation step to get a matrix.
  std::shared_ptr<TEntity> CopyEntity(TEntity* parent) override;
  int Update() override { return 0; }  // a bone draws nothing
  int FreeEntity() override;
  static int UpdateBoneChildren(TEntity* /*entity*/) { return 0; }
};
