// TColTree: building a mesh's collider from its surfaces' stored arrays.
#include "engine/col_tree.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/collide/mesh_collider.h"
#include "engine/mesh.h"
#include "engine/surface.h"

TColTree::~TColTree() {
  if (c_col_tree != nullptr) FreeMeshCollider(c_col_tree);
  c_col_tree = nullptr;
}

int TColTree::TreeCheck(const TMesh* mesh) {
  if (mesh == nullptr) return 0;
  if (reset_col_tree == 1) {
    if (c_col_tree != nullptr) FreeMeshCollider(c_col_tree);
    c_col_tree = nullptr;
    reset_col_tree = 0;
  }
  if (c_col_tree != nullptr) return 0;

  MeshInfo* info = CreateMeshInfo();
  std::vector<uint16_t> corners;
  std::vector<float> coordinates;
  const int surface_count = mesh->CountSurfaces();
  for (int s = 1; s <= surface_count; ++s) {
    const TSurface* surface = mesh->GetSurface(s);
    if (surface == nullptr) continue;
    // Never read past what the arrays hold, whatever the counts claim.
    const int triangles = std::min<int>(surface->no_tris, static_cast<int>(surface->tris.size() / 3));
    const int vertices = std::min<int>(surface->no_verts, static_cast<int>(surface->vert_coords.size() / 3));
    if (triangles <= 0 || vertices <= 0) continue;

    // The collider takes each surface's own vertex numbers and keeps the running offset itself in
    // 32 bits, so a surface of up to 65,536 vertices never wraps into the previous one.
    corners.assign(surface->tris.begin(), surface->tris.begin() + 3 * triangles);
    for (int t = 0; t < triangles; ++t) std::swap(corners[3 * t], corners[3 * t + 2]);  // the given order
    coordinates.assign(surface->vert_coords.begin(), surface->vert_coords.begin() + 3 * vertices);
    for (int v = 0; v < vertices; ++v) coordinates[3 * v + 2] = -coordinates[3 * v + 2];  // scene z
    MeshInfoAddSurface(*info, triangles, vertices, corners.data(), coordinates.data(), s);
  }
  c_col_tree = CreateMeshCollider(*info);
  FreeMeshInfo(info);
  return 0;
}
