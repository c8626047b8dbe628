// TMesh creation, instance copies, freeing, queries, bounds, blending and hierarchy collapsing.
#include "engine/mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/surface.h"
#include "engine/texture.h"

namespace {

// The tests a brush must pass to need blending: see-through, multiply or add, forced, or a first
// texture layer loaded with an alpha channel.
bool BrushNeedsBlend(const TBrush& brush) {
  if (brush.alpha < 1.0f || brush.blend == 2 || brush.blend == 3 || (brush.fx & 32) != 0) return true;
  return brush.tex[0] && (brush.tex[0]->flags & TTexture::kAlpha) != 0;
}

}  // namespace

TMesh::TMesh() : surf_list(std::make_shared<TList<TSurface>>()), col_tree(std::make_shared<TColTree>()) {}

std::shared_ptr<TMesh> TMesh::CreateMesh(TEntity* parent) {
  auto mesh = std::make_shared<TMesh>();
  mesh->class_name = "Mesh";
  mesh->AttachNewEntity(parent);
  return mesh;
}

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

int TMesh::FreeEntity() {
  const std::shared_ptr<TEntity> keep = weak_from_this().lock();
  TEntity::FreeEntity();
  anim_surf_list.clear();
  bones.clear();
  return 0;
}

int TMesh::EntityBlend(int blend) {
  TEntity::EntityBlend(blend);
  for (const auto& surface : *surf_list) surface->brush.blend = blend;
  return 0;
}

int TMesh::BoundingSphereNew(float& x, float& y, float& z, float& radius) const {
  TFormPoint(min_x + (max_x - min_x) / 2.0f, min_y + (max_y - min_y) / 2.0f, min_z + (max_z - min_z) / 2.0f,
             this, nullptr);
  x = tformed_x;
  y = tformed_y;
  z = tformed_z;
  const float r = std::fabs(cull_radius);
  const float a = r * EntityScaleX(1), b = r * EntityScaleY(1), c = r * EntityScaleZ(1);
  if (a >= b && a >= c) {
    radius = std::fabs(a);
  } else if (b >= a && b >= c) {
    radius = std::fabs(b);
  } else {
    radius = std::fabs(c);
  }
  return 0;
}

std::shared_ptr<TMesh> TMesh::CopyMesh(TEntity* parent) {
  std::shared_ptr<TMesh> mesh = CreateMesh(parent);
  AddMesh(mesh.get());
  return mesh;
}

TSurface* TMesh::CreateSurface(const TBrush* brush) {
  auto surface = std::make_shared<TSurface>();
  if (brush != nullptr) surface->brush = *brush;
  surf_list->push_back(surface);
  ++no_surfs;
  MarkGeometryChanged();
  return surface.get();
}

TSurface* TMesh::GetSurface(int n) const {
  if (n < 1) return nullptr;
  for (const auto& surface : *surf_list) {
    if (--n == 0) return surface.get();
  }
  return nullptr;
}

TSurface* TMesh::FindSurface(const TBrush* brush) const {
  for (const auto& surface : *surf_list) {
    if (TBrush::CompareBrushes(brush, &surface->brush) == 1) return surface.get();
  }
  return nullptr;
}

std::vector<std::shared_ptr<TSurface>> TMesh::CountedSurfaces() const {
  std::vector<std::shared_ptr<TSurface>> surfaces;
  for (const auto& surface : *surf_list) {
    if (static_cast<int>(surfaces.size()) >= no_surfs) break;
    surfaces.push_back(surface);
  }
  return surfaces;
}

int TMesh::CountVertices() const {
  int count = 0;
  for (const auto& surface : CountedSurfaces()) count += surface->no_verts;
  return count;
}

int TMesh::CountTriangles() const {
  int count = 0;
  for (const auto& surface : CountedSurfaces()) count += surface->no_tris;
  return count;
}

void TMesh::MarkSurfaces(int bits) {
  for (const auto& surface : *surf_list) surface->reset_vbo |= bits;
}

void TMesh::MarkGeometryChanged() {
  reset_bounds = 1;
  col_tree->reset_col_tree = 1;
}

int TMesh::GetBounds() {
  if (reset_bounds != 1) return 0;
  reset_bounds = 0;
  float low[3] = {1000000000.0f, 1000000000.0f, 1000000000.0f};
  float high[3] = {-1000000000.0f, -1000000000.0f, -1000000000.0f};
  bool any_vertex = false;
  for (const auto& surface : *surf_list) {
    const int vertices = std::min<int>(surface->no_verts, static_cast<int>(surface->vert_coords.size() / 3));
    for (int v = 0; v < vertices; ++v) {
      const float point[3] = {surface->vert_coords[3 * v], surface->vert_coords[3 * v + 1],
                              -surface->vert_coords[3 * v + 2]};
      for (int axis = 0; axis < 3; ++axis) {
        if (point[axis] < low[axis]) low[axis] = point[axis];
        if (point[axis] > high[axis]) high[axis] = point[axis];
      }
      any_vertex = true;
    }
  }
  if (!any_vertex) {
    // Without a vertex the start values would stand as a box of -2e9 per side; an empty mesh has
    // an empty box at its origin instead.
    for (int axis = 0; axis < 3; ++axis) low[axis] = high[axis] = 0.0f;
  }
  min_x = low[0], min_y = low[1], min_z = low[2];
  max_x = high[0], max_y = high[1], max_z = high[2];

  if (cull_radius >= 0.0f) {
    const float width = max_x - min_x, height = max_y - min_y, depth = max_z - min_z;
    float extent = depth;
    if (width >= height && width >= depth) {
      extent = width;
    } else if (height >= width && height >= depth) {
      extent = height;
    }
    const float r = extent / 2.0f;
    cull_radius = std::sqrt(r * r + r * r * 2.0f);
  }
  return 0;
}

float TMesh::MeshWidth() {
  GetBounds();
  return max_x - min_x;
}

float TMesh::MeshHeight() {
  GetBounds();
  return max_y - min_y;
}

float TMesh::MeshDepth() {
  GetBounds();
  return max_z - min_z;
}

std::vector<int> TMesh::SurfaceBlendFlags() const {
  std::vector<int> flags;
  flags.reserve(surf_list->size());
  bool blend = BrushNeedsBlend(brush);
  for (const auto& surface : *surf_list) {
    if (BrushNeedsBlend(surface->brush) || fade_alpha != 0.0f) blend = true;
    flags.push_back(blend ? 1 : 0);
  }
  return flags;
}

int TMesh::Alpha() const {
  bool blend = BrushNeedsBlend(brush);
  for (const auto& surface : *surf_list) {
    if (BrushNeedsBlend(surface->brush) || fade_alpha != 0.0f) blend = true;
  }
  return blend ? 1 : 0;
}

int TMesh::SurfaceNeedsBlend(const TSurface* surface) const {
  const std::vector<int> flags = SurfaceBlendFlags();
  size_t index = 0;
  for (const auto& item : *surf_list) {
    if (item.get() == surface) return flags[index];
    ++index;
  }
  return 0;
}

int TMesh::CopyBonesList(const TEntity* entity, std::vector<std::shared_ptr<TBone>>& bone_list, int& count) {
  if (entity == nullptr) return 0;
  for (const auto& child : entity->child_list) {
    // No entity kind is a bone yet: the bone class enters the list here when it exists.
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
