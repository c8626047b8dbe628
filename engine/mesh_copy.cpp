// TMesh copies: instance copies that share the surfaces, deep geometry copies, and collapsing a
// hierarchy of meshes into one.
#include "engine/mesh.h"

#include <utility>

#include "engine/anim/bone.h"
#include "engine/surface.h"

std::shared_ptr<TEntity> TMesh::CopyEntity(TEntity* parent) {
  auto copy = std::make_shared<TMesh>();
  copy->min_x = min_x, copy->min_y = min_y, copy->min_z = min_z;
  copy->max_x = max_x, copy->max_y = max_y, copy->max_z = max_z;
  copy->no_surfs = no_surfs;
  copy->surf_list = surf_list;
  copy->col_tree = col_tree;
  copy->reset_bounds = reset_bounds;
  for (const auto& animated : anim_surf_list) {
    // Positions of its own (skinning writes them per instance); bone numbers and weights shared.
    auto surface = std::make_shared<TSurface>();
    surface->no_verts = animated->no_verts;
    surface->vert_coords = animated->vert_coords;
    surface->vert_bone1_no = animated->vert_bone1_no;
    surface->vert_bone2_no = animated->vert_bone2_no;
    surface->vert_bone3_no = animated->vert_bone3_no;
    surface->vert_bone4_no = animated->vert_bone4_no;
    surface->vert_weight1 = animated->vert_weight1;
    surface->vert_weight2 = animated->vert_weight2;
    surface->vert_weight3 = animated->vert_weight3;
    surface->vert_weight4 = animated->vert_weight4;
    surface->vert_array_size = animated->vert_array_size;
    surface->tri_array_size = animated->tri_array_size;
    surface->vmin = animated->vmin;
    surface->vmax = animated->vmax;
    surface->reset_vbo = TSurface::kResetAll;
    copy->anim_surf_list.push_back(std::move(surface));
  }
  CopyEntityInto(*copy, parent, true);
  int bone_count = 0;
  CopyBonesList(copy.get(), copy->bones, bone_count);
  return copy;
}

std::shared_ptr<TMesh> TMesh::CopyMesh(TEntity* parent) {
  std::shared_ptr<TMesh> mesh = CreateMesh(parent);
  AddMesh(mesh.get());
  return mesh;
}

int TMesh::CopyBonesList(const TEntity* entity, std::vector<std::shared_ptr<TBone>>& bone_list, int& count) {
  if (entity == nullptr) return 0;
  for (const auto& child : entity->child_list) {
    if (auto bone = std::dynamic_pointer_cast<TBone>(child)) {
      // The list is as long as the count says, the bone last (a caller may start it part-filled).
      if (++count > 0) {
        bone_list.resize(static_cast<size_t>(count));
        bone_list.back() = std::move(bone);
      }
    }
    CopyBonesList(child.get(), bone_list, count);
  }
  return 0;
}

std::shared_ptr<TMesh> TMesh::CollapseAnimMesh(std::shared_ptr<TMesh> target) {
  if (!target) target = std::make_shared<TMesh>();
  TransformMesh(mat);
  AddMesh(target.get());
  CollapseChildren(this, target.get());
  return target;
}

TMesh* TMesh::CollapseChildren(const TEntity* entity, TMesh* target) {
  if (entity == nullptr || target == nullptr) return target;
  // A child list copy: adding a mesh to a target below it must not disturb the walk.
  const TList<TEntity> children = entity->child_list;
  for (const auto& child : children) {
    if (auto* mesh = dynamic_cast<TMesh*>(child.get())) {
      mesh->TransformMesh(mesh->mat);
      mesh->AddMesh(target);
    }
    CollapseChildren(child.get(), target);
  }
  return target;
}
