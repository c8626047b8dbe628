// Meshes built by hand for the mesh tests: a clean engine world plus boxes and single triangles
// placed in scene coordinates.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "engine/mesh.h"
#include "engine/surface.h"
#include "tests/engine/entity_world_fixture.h"

class MeshWorld : public EntityWorld {
 protected:
  static std::shared_ptr<TMesh> Mesh(TEntity* parent = nullptr) { return TMesh::CreateMesh(parent); }

  // An axis-aligned box from low to high as 8 shared corners and 12 outward-facing triangles; each
  // corner's normal points away from the centre, so edits that must keep normals can be checked.
  static void AddBox(TSurface& surface, Placement low, Placement high) {
    const int first = surface.CountVertices();
    for (int i = 0; i < 8; ++i) {
      const float x = (i & 1) ? high.x : low.x;
      const float y = (i & 2) ? high.y : low.y;
      const float z = (i & 4) ? high.z : low.z;
      const int v = surface.AddVertex(x, y, z, 0, 0, 0);
      surface.VertexNormal(v, (i & 1) ? 0.577f : -0.577f, (i & 2) ? 0.577f : -0.577f, (i & 4) ? 0.577f : -0.577f);
    }
    // Faces as corner quads (a, b, c, d) in an order that turns the same way seen from outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
      surface.AddTriangle(first + f[0], first + f[1], first + f[2]);
      surface.AddTriangle(first + f[0], first + f[2], first + f[3]);
    }
  }

  // The unit cube of the mesh tests: one surface, -1 to 1 on every axis.
  static std::shared_ptr<TMesh> Cube(TEntity* parent = nullptr) {
    auto mesh = Mesh(parent);
    AddBox(*mesh->CreateSurface(nullptr), {-1, -1, -1}, {1, 1, 1});
    return mesh;
  }

  // A triangle of the given size with its right angle at (x, y, z), facing -z: motion along +z
  // meets its front. Returns the triangle's number.
  static int AddFacingMinusZ(TSurface& surface, float x, float y, float z, float size = 1.0f) {
    const int a = surface.AddVertex(x, y, z, 0, 0, 0);
    const int b = surface.AddVertex(x, y + size, z, 0, 0, 0);
    const int c = surface.AddVertex(x + size, y, z, 0, 0, 0);
    return surface.AddTriangle(a, b, c) - 1;
  }
};
