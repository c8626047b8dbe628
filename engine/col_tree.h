// TColTree: a mesh's handle of its lazily built triangle collider, shared by the mesh's instance copies.
#pragma once

struct MeshCollider;
class TMesh;

// Built on demand by TreeCheck and dropped at the next TreeCheck after a mesh-level geometry edit
// set reset_col_tree. Vertex edits through a surface do not mark it, so a collider built before
// them keeps the old coordinates until the mesh is edited as a whole.
class TColTree {
 public:
  TColTree() = default;
  TColTree(const TColTree&) = delete;
  TColTree& operator=(const TColTree&) = delete;
  ~TColTree();  // frees the collider

  MeshCollider* c_col_tree = nullptr;  // null until the first build and after a reset
  int reset_col_tree = 0;              // 1 when the mesh changed since the build

  // Makes c_col_tree an up-to-date collider of mesh (in the mesh's scene coordinates, surfaces
  // numbered from 1 in list order). Returns 0; a null mesh leaves everything as it is.
  int TreeCheck(const TMesh* mesh);
};
