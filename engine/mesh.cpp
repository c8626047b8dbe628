// TMesh creation, freeing, surfaces, queries, bounds and blending.
#include "engine/mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/surface.h"
#include "engine/texture.h"

namespace {

// The tests a brush must pass to need blending: see-through, multiply or add, forced, or a first
// texture layer loaded with an alpha channel.
bool BrushNeedsBlend(const TBrush& brush) {
  // Bit 32 of fx forces blending whatever the alpha and blend mode.
  if (brush.alpha < 1.0f || brush.blend == 2 || brush.blend == 3 || (brush.fx & 32) != 0) return true;
  // Only the first texture layer is tested, and a missing texture counts as opaque.
  return brush.tex[0] && (brush.tex[0]->flags & TTexture::kAlpha) != 0;
}

}  // namespace

// Each new mesh gets a surface list and collider of its own. The mesh tag set here is what Cast
// tests.
TMesh::TMesh() : surf_list(std::make_shared<TList<TSurface>>()), col_tree(std::make_shared<TColTree>()) {
  kind_bits |= kKindMesh;
}

std::shared_ptr<TMesh> TMesh::CreateMesh(TEntity* parent) {
  auto mesh = std::make_shared<TMesh>();
  mesh->class_name = "Mesh";
  mesh->AttachNewEntity(parent);
  return mesh;
}

int TMesh::FreeEntity() {
  // The local strong reference keeps this object alive until the method returns, even if
  // TEntity::FreeEntity drops the other owners.
  const std::shared_ptr<TEntity> keep = weak_from_this().lock();
  TEntity::FreeEntity();
  anim_surf_list.clear();
  bones.clear();
  return 0;
}

int TMesh::EntityBlend(int blend) {
  TEntity::EntityBlend(blend);
  // The surfaces can be shared with instance copies, so the new blend reaches every mesh that
  // shares this list.
  for (const auto& surface : *surf_list) surface->brush.blend = blend;
  return 0;
}

// Uses the cached bounds as they are, since a const method cannot call GetBounds. Example:
// cull_radius 3 and global scales (-2, 1, 1) give a radius of 6.
int TMesh::BoundingSphereNew(float& x, float& y, float& z, float& radius) const {
  TFormPoint(min_x + (max_x - min_x) / 2.0f, min_y + (max_y - min_y) / 2.0f, min_z + (max_z - min_z) / 2.0f,
             this, nullptr);
  x = tformed_x;
  y = tformed_y;
  z = tformed_z;
  // The largest scale by magnitude: a mirrored axis (negative scale) is just as long.
  const float r = std::fabs(cull_radius);
  radius = r * std::max({std::fabs(EntityScaleX(1)), std::fabs(EntityScaleY(1)), std::fabs(EntityScaleZ(1))});
  return 0;
}

// The surface is owned by surf_list, and the pointer returned stays valid while the surface is in
// that list.
TSurface* TMesh::CreateSurface(const TBrush* brush) {
  auto surface = std::make_shared<TSurface>();
  if (brush != nullptr) surface->brush = *brush;
  surf_list->push_back(surface);
  ++no_surfs;
  MarkGeometryChanged();
  return surface.get();
}

// Counts from 1 through the whole list, not only the first no_surfs entries: n 2 returns the
// second surface.
TSurface* TMesh::GetSurface(int n) const {
  if (n < 1) return nullptr;
  for (const auto& surface : *surf_list) {
    if (--n == 0) return surface.get();
  }
  return nullptr;
}

// Returns the first surface for which CompareBrushes answers 1, or null.
TSurface* TMesh::FindSurface(const TBrush* brush) const {
  for (const auto& surface : *surf_list) {
    if (TBrush::CompareBrushes(brush, &surface->brush) == 1) return surface.get();
  }
  return nullptr;
}

std::vector<std::shared_ptr<TSurface>> TMesh::CountedSurfaces() const {
  std::vector<std::shared_ptr<TSurface>> surfaces;
  for (const auto& surface : *surf_list) {
    // Stops at no_surfs even when surf_list holds more entries.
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
    // Also capped by the coordinates actually stored, so a no_verts larger than the array never
    // reads past it.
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

  // Only a cull_radius of 0 or more is recomputed; a negative one is kept.
  if (cull_radius >= 0.0f) {
    const float width = max_x - min_x, height = max_y - min_y, depth = max_z - min_z;
    float extent = depth;
    // On a tie width wins, then height, then depth.
    if (width >= height && width >= depth) {
      extent = width;
    } else if (height >= width && height >= depth) {
      extent = height;
    }
    const float r = extent / 2.0f;
    // Half the largest extent times the square root of 3. Example: a 2 x 1 x 1 box gives r = 1 and
    // a cull_radius of about 1.732.
    cull_radius = std::sqrt(r * r + r * r * 2.0f);
  }
  return 0;
}

// Each size query first refreshes the bounds when they are marked stale.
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

size_t TMesh::FirstBlendedSurface() const {
  const bool mesh_blends = BrushNeedsBlend(brush);
  size_t index = 0;
  for (const auto& surface : *surf_list) {
    // The mesh brush and the fade apply to the whole mesh, so either one makes the first surface
    // blended. Example: surfaces [opaque, alpha-textured, opaque] give 1.
    if (mesh_blends || BrushNeedsBlend(surface->brush) || fade_alpha != 0.0f) return index;
    ++index;
  }
  // With no blended surface, and also for an empty list, this is the surface count.
  return index;
}

std::vector<int> TMesh::SurfaceBlendFlags() const {
  const size_t first = FirstBlendedSurface();
  std::vector<int> flags(surf_list->size(), 0);
  // Every surface from the first blended one to the end is flagged: [opaque, alpha, opaque] gives
  // [0, 1, 1].
  for (size_t index = first; index < flags.size(); ++index) flags[index] = 1;
  return flags;
}

int TMesh::Alpha() const {
  bool blend = BrushNeedsBlend(brush);
  for (const auto& surface : *surf_list) {
    // fade_alpha is only tested inside the loop, so a fading mesh with no surfaces depends on its
    // own brush alone.
    if (BrushNeedsBlend(surface->brush) || fade_alpha != 0.0f) blend = true;
  }
  return blend ? 1 : 0;
}

int TMesh::SurfaceNeedsBlend(const TSurface* surface) const {
  // Each call walks the list twice, once here and once to find the surface.
  const size_t first = FirstBlendedSurface();
  size_t index = 0;
  for (const auto& item : *surf_list) {
    if (item.get() == surface) return index >= first ? 1 : 0;
    ++index;
  }
  return 0;
}
