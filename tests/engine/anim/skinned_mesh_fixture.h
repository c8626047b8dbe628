// Skinned meshes built by hand for the animation tests: a mesh with animation set, one surface and
// its animated copy, and bones whose keys the tests fill in.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/bone.h"
#include "engine/mesh.h"
#include "engine/surface.h"
#include "tests/engine/mesh_fixture.h"

class SkinnedWorld : public MeshWorld {
 protected:
  // A mesh animated over frames 0 .. frames with one surface of `vertices` vertices at (i, 0, 0)
  // and its animated surface, whose vertices have no bones yet.
  static std::shared_ptr<TMesh> SkinnedMesh(int frames, int vertices = 1) {
    auto mesh = Mesh();
    mesh->anim = 1;
    mesh->anim_seqs_last[0] = frames;
    TSurface& base = *mesh->CreateSurface(nullptr);
    for (int i = 0; i < vertices; ++i) base.AddVertex(static_cast<float>(i), 0, 0, 0, 0, 0);
    auto animated = std::make_shared<TSurface>();
    animated->no_verts = vertices;
    animated->vert_coords.assign(base.vert_coords.begin(), base.vert_coords.begin() + 3 * vertices);
    for (auto* numbers : {&animated->vert_bone1_no, &animated->vert_bone2_no, &animated->vert_bone3_no,
                          &animated->vert_bone4_no}) {
      numbers->assign(vertices + 1, 0);
    }
    for (auto* weights : {&animated->vert_weight1, &animated->vert_weight2, &animated->vert_weight3,
                          &animated->vert_weight4}) {
      weights->assign(vertices + 1, 0.0f);
    }
    mesh->anim_surf_list.push_back(animated);
    return mesh;
  }

  // A bone under parent (the mesh when null), resting at the origin unturned, with key arrays for
  // frames 0 .. frames and no keys; it takes the next bone number of the mesh.
  static TBone& AddBone(TMesh& mesh, int frames, TEntity* parent = nullptr) {
    auto bone = std::make_shared<TBone>();
    bone->class_name = "Bone";
    bone->AddParent(parent != nullptr ? parent : &mesh);
    bone->EntityListAdd(entity_list);
    bone->n_qw = 1.0f;
    bone->inv_mat = TMatrix::Identity();
    bone->keys = std::make_shared<TAnimationKeys>();
    bone->keys->frames = frames;
    bone->keys->ResizeFrames(static_cast<size_t>(frames) + 1);
    mesh.bones.push_back(bone);
    return *bone;
  }

  static void PositionKey(TBone& bone, int frame, float x, float y, float z) {
    bone.keys->flags[frame] |= TAnimationKeys::kPositionKey;
    bone.keys->px[frame] = x;
    bone.keys->py[frame] = y;
    bone.keys->pz[frame] = z;
  }
  static void RotationKey(TBone& bone, int frame, float w, float x, float y, float z) {
    bone.keys->flags[frame] |= TAnimationKeys::kRotationKey;
    bone.keys->qw[frame] = w;
    bone.keys->qx[frame] = x;
    bone.keys->qy[frame] = y;
    bone.keys->qz[frame] = z;
  }

  static TSurface& Animated(TMesh& mesh) { return *mesh.anim_surf_list.front(); }
  // Gives vertex v of the animated surface up to four (bone number, weight) pairs.
  static void Weigh(TMesh& mesh, int v, const std::vector<std::pair<int, float>>& slots) {
    TSurface& s = Animated(mesh);
    int* numbers[] = {&s.vert_bone1_no[v], &s.vert_bone2_no[v], &s.vert_bone3_no[v], &s.vert_bone4_no[v]};
    float* weights[] = {&s.vert_weight1[v], &s.vert_weight2[v], &s.vert_weight3[v], &s.vert_weight4[v]};
    int slot = 0;
    for (const auto& [number, weight] : slots) {
      *numbers[slot] = number;
      *weights[slot] = weight;
      ++slot;
    }
  }
};
