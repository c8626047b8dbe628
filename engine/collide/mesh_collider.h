// A mesh's triangles in a bounding-box tree, queried with a swept sphere (picking and collisions).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/collide/geometry.h"

// One triangle of the collider. Corners index the collider's vertex array, which holds every
// surface's vertices one after the other; they are 32-bit, so a mesh may hold any number of
// surfaces of up to 65,536 vertices each.
struct MeshTriangle {
  int surface;  // 1-based position of the surface in the mesh
  uint32_t corner0, corner1, corner2;
  int triangle;  // 0-based number within its surface
};

// Input of a build, filled surface by surface.
struct MeshInfo {
  std::vector<MeshTriangle> triangles;
  std::vector<float> vertices;  // x, y, z per vertex
};

inline constexpr int kLeafTriangles = 16;

struct MeshColliderNode {
  // min x, y, z, max x, y, z of every corner below, in the mesh's own coordinates
  float box[6];
  std::unique_ptr<MeshColliderNode> left, right;
  // Positions into MeshCollider::triangles; non-empty exactly in the leaves that hold triangles.
  std::vector<int> triangle_list;
};

struct MeshCollider {
  std::vector<float> vertices;
  std::vector<MeshTriangle> triangles;
  std::unique_ptr<MeshColliderNode> root;
  std::vector<MeshColliderNode*> leaves;  // depth first, left before right; owned through root
};

MeshInfo* CreateMeshInfo();
void FreeMeshInfo(MeshInfo* info);

// Appends one surface: triangle_count triangles of 3 corners and vertex_count vertices of 3 floats.
// The corners are the surface's own vertex numbers (0 .. vertex_count - 1), as a surface stores them,
// in the order given to AddTriangle; the info adds its running vertex count itself, so callers pass
// no offset. Coordinates are scene coordinates. A surface without triangles or without vertices
// contributes nothing (and does not shift the next surface's vertices); a triangle with a corner
// outside its surface is left out.
void MeshInfoAddSurface(MeshInfo& info, int triangle_count, int vertex_count, const uint16_t* corners,
                        const float* coordinates, int surface);

// Copies the info's arrays and builds the tree: leaves of at most 16 triangles, each split at the
// median centre along the widest axis (ties y, then z, then x; equal centres keep input order).
MeshCollider* CreateMeshCollider(const MeshInfo& info);
void FreeMeshCollider(MeshCollider* collider);

// Sweeps a sphere of the given radius along the line against the mesh placed by the transform.
// On a hit the collision holds the nearest contact (of equally near ones, the last tested) with its
// surface and triangle numbers. A transform whose 3x3 part is singular misses.
bool MeshColliderCollide(const MeshCollider& collider, const Line& line, float radius, const Transform& transform,
                         Collision& collision);

// True if any triangle of a, placed by a_to_b (a's coordinates into b's), crosses a triangle of b.
bool MeshMeshCollide(const MeshCollider& a, const MeshCollider& b, const Transform& a_to_b);
