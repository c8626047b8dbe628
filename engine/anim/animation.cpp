// TAnimation: key search and interpolation, bone poses, skinning and the animation step.
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/anim/bone.h"
#include "engine/engine_state.h"
#include "engine/mesh.h"
#include "engine/quaternion.h"
#include "engine/surface.h"

namespace {

constexpr int64_t kNoKey = -1;

// The frames of one channel of a bone's keys: the flags bit that marks a key and how many frames
// every array of the channel really holds.
struct Channel {
  const TAnimationKeys& keys;
  int bit;
  int64_t frames;

  bool HasKey(int64_t frame) const {
    return frame >= 0 && frame < frames && (keys.flags[static_cast<size_t>(frame)] & bit) != 0;
  }
  // The highest (lowest) keyed frame in from .. to, kNoKey when there is none. Only the frames the
  // arrays hold are visited.
  int64_t LastKeyIn(int64_t from, int64_t to) const {
    for (int64_t i = std::min(to, frames - 1); i >= std::max<int64_t>(from, 0); --i) {
      if (HasKey(i)) return i;
    }
    return kNoKey;
  }
  int64_t FirstKeyIn(int64_t from, int64_t to) const {
    for (int64_t i = std::max<int64_t>(from, 0); i <= std::min(to, frames - 1); ++i) {
      if (HasKey(i)) return i;
    }
    return kNoKey;
  }

  // The key at or before frame f, searching down to first and then down from last: the nearest
  // one behind, else the furthest one ahead (which lies across the wrap).
  int64_t Previous(int64_t f, int64_t first, int64_t last) const {
    if (first > last) return HasKey(first) ? first : (HasKey(last) ? last : kNoKey);
    const int64_t behind = LastKeyIn(first, f);
    return behind != kNoKey ? behind : LastKeyIn(f + 1, last);
  }
  // The key after frame f up to last, else the first key of the range (across the wrap).
  int64_t Next(int64_t f, int64_t first, int64_t last) const {
    if (first > last) return HasKey(first) ? first : kNoKey;
    const int64_t ahead = FirstKeyIn(f + 1, last);
    return ahead != kNoKey ? ahead : FirstKeyIn(first, last);
  }
};

Channel PositionChannel(const TAnimationKeys& k) {
  const size_t frames = std::min({k.flags.size(), k.px.size(), k.py.size(), k.pz.size()});
  return {k, TAnimationKeys::kPositionKey, static_cast<int64_t>(frames)};
}

Channel RotationChannel(const TAnimationKeys& k) {
  const size_t frames = std::min({k.flags.size(), k.qw.size(), k.qx.size(), k.qy.size(), k.qz.size()});
  return {k, TAnimationKeys::kRotationKey, static_cast<int64_t>(frames)};
}

// The keys on either side of a frame and how far the frame lies past the first of them.
struct Bracket {
  int64_t prev = kNoKey, next = kNoKey;
  float prev_dist = 0.0f;
  float span = 0.0f;  // prev_dist + next_dist; 0 when both are the same key
};

// False when the channel has no key before or no key after the frame within first .. last.
bool FindBracket(const Channel& channel, double at, int64_t f, int64_t first, int64_t last, Bracket& b) {
  b.prev = channel.Previous(f, first, last);
  b.next = channel.Next(f, first, last);
  if (b.prev == kNoKey || b.next == kNoKey) return false;
  // A key found across the wrap lies on the far side of the frame: its distance is negative.
  b.prev_dist = static_cast<float>(at - static_cast<double>(b.prev));
  const auto next_dist = static_cast<float>(static_cast<double>(b.next) - at);
  b.span = b.prev_dist + next_dist;
  return true;
}

struct Pose {
  float x, y, z;
  float w, qx, qy, qz;
};

void PositionAt(const TAnimationKeys& k, int64_t frame, float& x, float& y, float& z) {
  const auto i = static_cast<size_t>(frame);
  x = k.px[i];
  y = k.py[i];
  z = k.pz[i];
}

void RotationAt(const TAnimationKeys& k, int64_t frame, float& w, float& x, float& y, float& z) {
  const auto i = static_cast<size_t>(frame);
  w = k.qw[i];
  x = k.qx[i];
  y = k.qy[i];
  z = k.qz[i];
}

// Sets the bone's local pose and rebuilds its matrices: mat (global), mat2 (through bone ancestors
// only) and the skinning matrix; entities hung on the bone follow it.
void PoseBone(TBone& bone, const Pose& pose) {
  TQuaternion::QuatToMat(pose.w, pose.qx, pose.qy, pose.qz, bone.mat);
  bone.mat[3][0] = pose.x;
  bone.mat[3][1] = pose.y;
  bone.mat[3][2] = pose.z;
  float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
  TQuaternion::QuatToEuler(pose.w, pose.qx, pose.qy, pose.qz, pitch, yaw, roll);
  bone.rx = -pitch;
  bone.ry = yaw;
  bone.rz = roll;
  bone.px = pose.x;
  bone.py = pose.y;
  bone.pz = pose.z;
  bone.mat2 = bone.mat;
  if (bone.parent != nullptr) {
    TMatrix global = bone.parent->mat;
    global.Multiply(bone.mat);
    bone.mat = global;
    if (const auto* parent_bone = dynamic_cast<const TBone*>(bone.parent)) {
      TMatrix chain = parent_bone->mat2;
      chain.Multiply(bone.mat2);
      bone.mat2 = chain;
    }
  }
  bone.tform_mat = bone.mat2;
  bone.tform_mat.Multiply(bone.inv_mat);
  if (!bone.child_list.empty()) TEntity::UpdateChildren(&bone);
}

TMesh* AnimatedMesh(TEntity* entity) {
  TMesh* mesh = TMesh::Cast(entity);
  return mesh != nullptr && mesh->anim != 0 ? mesh : nullptr;
}

// The bone a vertex's bone number (counted from 1) names, or null.
const TBone* BoneNumber(const TMesh& mesh, int number) {
  if (number < 1 || static_cast<size_t>(number) > mesh.bones.size()) return nullptr;
  return mesh.bones[static_cast<size_t>(number) - 1].get();
}

// Vertices of an animated surface that every array skinning touches really holds.
size_t SkinnableVertices(const TSurface& animated, const TSurface& base) {
  size_t count = static_cast<size_t>(std::max(0, std::min(animated.no_verts, base.no_verts)));
  count = std::min({count, animated.vert_coords.size() / 3, base.vert_coords.size() / 3});
  for (const auto* numbers : {&animated.vert_bone1_no, &animated.vert_bone2_no, &animated.vert_bone3_no,
                              &animated.vert_bone4_no}) {
    count = std::min(count, numbers->size());
  }
  for (const auto* weights : {&animated.vert_weight1, &animated.vert_weight2, &animated.vert_weight3,
                              &animated.vert_weight4}) {
    count = std::min(count, weights->size());
  }
  return count;
}

}  // namespace

int TAnimation::AnimateMesh(TEntity* entity, float frame, int first, int last) {
  TMesh* mesh = AnimatedMesh(entity);
  if (mesh == nullptr) return 0;
  mesh->anim_render = 1;
  double at = std::isfinite(frame) ? frame : first;
  if (at > last) at = last;
  if (at < first) at = first;
  const auto f = static_cast<int64_t>(std::trunc(at));

  for (const auto& bone : mesh->bones) {
    if (!bone) continue;
    Pose pose{bone->n_px, bone->n_py, bone->n_pz, bone->n_qw, bone->n_qx, bone->n_qy, bone->n_qz};
    if (bone->keys) {
      const TAnimationKeys& keys = *bone->keys;
      Bracket b;
      if (FindBracket(PositionChannel(keys), at, f, first, last, b)) {
        float ax, ay, az, bx, by, bz;
        PositionAt(keys, b.prev, ax, ay, az);
        PositionAt(keys, b.next, bx, by, bz);
        pose.x = ax, pose.y = ay, pose.z = az;
        if (b.span != 0.0f) {
          pose.x += (bx - ax) / b.span * b.prev_dist;
          pose.y += (by - ay) / b.span * b.prev_dist;
          pose.z += (bz - az) / b.span * b.prev_dist;
        }
      }
      if (FindBracket(RotationChannel(keys), at, f, first, last, b)) {
        float aw, ax, ay, az, bw, bx, by, bz;
        RotationAt(keys, b.prev, aw, ax, ay, az);
        RotationAt(keys, b.next, bw, bx, by, bz);
        if (b.span != 0.0f) {
          TQuaternion::Slerp(ax, ay, az, aw, bx, by, bz, bw, pose.qx, pose.qy, pose.qz, pose.w, b.prev_dist / b.span);
        } else {
          pose.w = aw, pose.qx = ax, pose.qy = ay, pose.qz = az;
        }
      }
    }
    bone->kx = pose.x, bone->ky = pose.y, bone->kz = pose.z;
    bone->kqw = pose.w, bone->kqx = pose.qx, bone->kqy = pose.qy, bone->kqz = pose.qz;
    PoseBone(*bone, pose);
  }
  VertexDeform(mesh);
  return 0;
}

int TAnimation::AnimateMesh2(TEntity* entity, float blend, int first, int last) {
  TMesh* mesh = AnimatedMesh(entity);
  if (mesh == nullptr) return 0;
  mesh->anim_render = 1;
  const float rest = 1.0f - blend;
  const float whole = blend + rest;

  for (const auto& bone : mesh->bones) {
    if (!bone) continue;
    Pose pose{bone->n_px, bone->n_py, bone->n_pz, bone->n_qw, bone->n_qx, bone->n_qy, bone->n_qz};
    if (bone->keys) {
      const TAnimationKeys& keys = *bone->keys;
      // The first key of the range, as the next-key search from just before it finds it.
      const int64_t target = PositionChannel(keys).Next(int64_t{first} - 1, first, last);
      if (target != kNoKey) {
        float tx, ty, tz;
        PositionAt(keys, target, tx, ty, tz);
        pose.x = bone->kx, pose.y = bone->ky, pose.z = bone->kz;
        if (whole != 0.0f) {
          pose.x += (tx - bone->kx) / whole * blend;
          pose.y += (ty - bone->ky) / whole * blend;
          pose.z += (tz - bone->kz) / whole * blend;
        }
      }
      const int64_t rtarget = RotationChannel(keys).Next(int64_t{first} - 1, first, last);
      if (rtarget != kNoKey) {
        float tw, tx, ty, tz;
        RotationAt(keys, rtarget, tw, tx, ty, tz);
        pose.w = bone->kqw, pose.qx = bone->kqx, pose.qy = bone->kqy, pose.qz = bone->kqz;
        if (whole != 0.0f) {
          TQuaternion::Slerp(bone->kqx, bone->kqy, bone->kqz, bone->kqw, tx, ty, tz, tw, pose.qx, pose.qy,
                             pose.qz, pose.w, 1.0f / whole * blend);
        }
      }
    }
    // kx .. kqz stay: every step of the transition starts from the same pose.
    PoseBone(*bone, pose);
  }
  VertexDeform(mesh);
  return 0;
}

int TAnimation::VertexDeform(TMesh* mesh) {
  if (mesh == nullptr || !mesh->surf_list) return 0;
  auto base_it = mesh->surf_list->begin();
  for (auto anim_it = mesh->anim_surf_list.begin();
       anim_it != mesh->anim_surf_list.end() && base_it != mesh->surf_list->end(); ++anim_it, ++base_it) {
    TSurface& animated = **anim_it;
    const TSurface& base = **base_it;
    animated.reset_vbo |= TSurface::kResetCoords;
    const size_t count = SkinnableVertices(animated, base);
    for (size_t v = 0; v < count; ++v) {
      if (animated.vert_bone1_no[v] == 0) continue;
      const float x = base.vert_coords[3 * v], y = base.vert_coords[3 * v + 1], z = base.vert_coords[3 * v + 2];
      float result[3] = {0.0f, 0.0f, 0.0f};
      bool skinned = false;
      const auto add = [&](int number, float weight) {
        const TBone* bone = BoneNumber(*mesh, number);
        if (bone == nullptr) return;
        const auto& t = bone->tform_mat.grid;
        for (int j = 0; j < 3; ++j) result[j] += weight * (x * t[0][j] + y * t[1][j] + z * t[2][j] + t[3][j]);
        skinned = true;
      };
      // A zero bone number ends the vertex's list: later slots are not looked at.
      add(animated.vert_bone1_no[v], animated.vert_weight1[v]);
      if (animated.vert_bone2_no[v] != 0) {
        add(animated.vert_bone2_no[v], animated.vert_weight2[v]);
        if (animated.vert_bone3_no[v] != 0) {
          add(animated.vert_bone3_no[v], animated.vert_weight3[v]);
          if (animated.vert_bone4_no[v] != 0) add(animated.vert_bone4_no[v], animated.vert_weight4[v]);
        }
      }
      if (!skinned) continue;
      animated.vert_coords[3 * v] = result[0];
      animated.vert_coords[3 * v + 1] = result[1];
      animated.vert_coords[3 * v + 2] = result[2];
    }
  }
  return 0;
}

int TAnimation::NormaliseWeights(TMesh* mesh) {
  if (mesh == nullptr) return 0;
  for (const auto& animated : mesh->anim_surf_list) {
    size_t count = static_cast<size_t>(std::max(animated->no_verts, 0));
    for (const auto* weights : {&animated->vert_weight1, &animated->vert_weight2, &animated->vert_weight3,
                                &animated->vert_weight4}) {
      count = std::min(count, weights->size());
    }
    for (size_t v = 0; v < count; ++v) {
      float& w1 = animated->vert_weight1[v];
      float& w2 = animated->vert_weight2[v];
      float& w3 = animated->vert_weight3[v];
      float& w4 = animated->vert_weight4[v];
      const float sum = w1 + w2 + w3 + w4;
      if (sum < 0.99f || sum > 1.01f) {
        const float scale = sum == 0.0f ? 1.0f : 1.0f / sum;
        w1 *= scale, w2 *= scale, w3 *= scale, w4 *= scale;
      }
    }
  }
  return 0;
}

bool TAnimation::SequenceFrames(const TEntity& entity, int seq, int& first, int& last) {
  first = last = 0;
  if (seq < 0 || seq > entity.no_seqs) return false;
  const auto index = static_cast<size_t>(seq);
  if (index >= entity.anim_seqs_first.size() || index >= entity.anim_seqs_last.size()) return false;
  first = entity.anim_seqs_first[index];
  last = entity.anim_seqs_last[index];
  return true;
}

double TAnimation::WrapFrame(double frame, int first, int last) {
  if (!std::isfinite(frame)) return first;
  const double length = static_cast<double>(last) - first;
  if (!(length > 0.0)) return frame;
  if (frame > last) {
    const double over = std::fmod(frame - first, length);
    return over == 0.0 ? last : first + over;
  }
  if (frame < first) {
    const double under = std::fmod(frame - first, length);
    return under == 0.0 ? first : first + length + under;
  }
  return frame;
}

int TAnimation::UpdateAnimations(float speed) {
  for (const auto& entity : entity_list) {
    TEntity& e = *entity;
    if (e.anim == 0 || e.anim_update != 1) continue;
    int first = 0, last = 0;
    if (!SequenceFrames(e, e.anim_seq, first, last)) continue;

    if (e.anim_trans > 0) {
      --e.anim_trans;
      if (e.anim_trans > 0) {
        // anim_time is the blend factor here, rising toward 1 on the last step.
        e.anim_time += (1.0f - e.anim_time) / static_cast<float>(e.anim_trans);
        AnimateMesh2(&e, e.anim_time, first, last);
      }
      if (e.anim_trans <= 1) e.anim_time = static_cast<float>(first);
      continue;
    }

    AnimateMesh(&e, e.anim_time, first, last);
    const float step = e.anim_speed * speed;
    switch (e.anim_mode) {
      case 0:
        e.anim_update = 0;
        break;
      case 1:
        e.anim_time += step;
        if (e.anim_time > static_cast<float>(last)) {
          e.anim_time = last > first ? static_cast<float>(WrapFrame(e.anim_time, first, last))
                                     : static_cast<float>(first) + (e.anim_time - static_cast<float>(last));
        }
        break;
      case 2:
        if (e.anim_dir == 1) {
          e.anim_time += step;
          if (e.anim_time > static_cast<float>(last)) {
            e.anim_time -= step;
            e.anim_dir = -1;
          }
        }
        if (e.anim_dir == -1) {
          e.anim_time -= step;
          if (e.anim_time < static_cast<float>(first)) {
            e.anim_time += step;
            e.anim_dir = 1;
          }
        }
        break;
      case 3:
        e.anim_time += step;
        if (e.anim_time > static_cast<float>(last)) {
          e.anim_time = static_cast<float>(last);
          e.anim_mode = 0;
        }
        break;
      default:
        break;
    }
  }
  return 0;
}
