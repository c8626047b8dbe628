// Tests of the welded smooth normals and the segment-against-triangle test.
#include "engine/collide/smooth_normals.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/surface.h"

namespace {

struct Vec3 {
  float x, y, z;
};

Vec3 Normalised(Vec3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

// Raw arrays as a surface stores them; tests fill corners in stored order.
struct Mesh {
  std::vector<float> coordinates;
  std::vector<uint16_t> corners;
  std::vector<float> normals;

  int AddVertex(Vec3 p) {
    coordinates.insert(coordinates.end(), {p.x, p.y, p.z});
    return VertexCount() - 1;
  }
  void AddTriangle(int a, int b, int c) {
    corners.insert(corners.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
  }
  // Three new vertices (numbered in argument order) and the triangle over them; returns the first.
  int AddFace(Vec3 a, Vec3 b, Vec3 c) {
    const int first = AddVertex(a);
    AddVertex(b);
    AddVertex(c);
    AddTriangle(first, first + 1, first + 2);
    return first;
  }
  int VertexCount() const { return int(coordinates.size() / 3); }
  int TriangleCount() const { return int(corners.size() / 3); }
  void Smooth() {
    normals.assign(coordinates.size(), -99.0f);
    SmoothNormals(TriangleCount(), VertexCount(), corners.data(), coordinates.data(), normals.data());
  }
  Vec3 Normal(int vertex) const {
    return {normals[3 * vertex], normals[3 * vertex + 1], normals[3 * vertex + 2]};
  }
};

void ExpectNormal(const Mesh& mesh, int vertex, Vec3 expected) {
  const Vec3 n = mesh.Normal(vertex);
  EXPECT_NEAR(n.x, expected.x, 1e-5f) << "vertex " << vertex;
  EXPECT_NEAR(n.y, expected.y, 1e-5f) << "vertex " << vertex;
  EXPECT_NEAR(n.z, expected.z, 1e-5f) << "vertex " << vertex;
}

TEST(SmoothNormals, FlatGridGivesEveryVertexTheFaceNormal) {
  // A 3 x 3 grid of quads in the plane z = 2, split into counter-clockwise triangles: the normal
  // of (B - A) x (C - B) is +z everywhere, including the shared inner vertices.
  Mesh mesh;
  const int side = 4;
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) mesh.AddVertex({float(i), float(j), 2.0f});
  }
  for (int j = 0; j + 1 < side; ++j) {
    for (int i = 0; i + 1 < side; ++i) {
      const int v = j * side + i;
      mesh.AddTriangle(v, v + 1, v + side + 1);
      mesh.AddTriangle(v, v + side + 1, v + side);
    }
  }
  mesh.Smooth();
  for (int v = 0; v < mesh.VertexCount(); ++v) ExpectNormal(mesh, v, {0, 0, 1});
}

TEST(SmoothNormals, CubeCountsEveryTriangleOnce) {
  // A cube of 24 vertices: each face has its own 4 corners (counter-clockwise seen from outside)
  // and is split along the diagonal from its corner 0 to its corner 2, so those two corners are
  // used by both triangles of the face and count that face's normal twice.
  struct Face {
    Vec3 normal;
    std::array<Vec3, 4> quad;
  };
  const Face faces[] = {
      {{1, 0, 0}, {{{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}}},
      {{-1, 0, 0}, {{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}}},
      {{0, 1, 0}, {{{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}}},
      {{0, -1, 0}, {{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}}},
      {{0, 0, 1}, {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}}},
      {{0, 0, -1}, {{{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}}},
  };
  Mesh mesh;
  for (const Face& face : faces) {
    const int v = mesh.AddVertex(face.quad[0]);
    for (int k = 1; k < 4; ++k) mesh.AddVertex(face.quad[k]);
    mesh.AddTriangle(v, v + 1, v + 2);
    mesh.AddTriangle(v, v + 2, v + 3);
  }
  mesh.Smooth();

  const auto same = [](Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  for (int v = 0; v < mesh.VertexCount(); ++v) {
    const Vec3 corner{mesh.coordinates[3 * v], mesh.coordinates[3 * v + 1], mesh.coordinates[3 * v + 2]};
    Vec3 sum{0, 0, 0};
    for (const Face& face : faces) {
      for (int k = 0; k < 4; ++k) {
        if (!same(face.quad[k], corner)) continue;
        const float weight = (k == 0 || k == 2) ? 2.0f : 1.0f;
        sum = {sum.x + weight * face.normal.x, sum.y + weight * face.normal.y, sum.z + weight * face.normal.z};
      }
    }
    ExpectNormal(mesh, v, Normalised(sum));
  }

  // Spot checks by hand: (1, 1, 1) lies on the diagonal of +x, +y and +z, so it points along the
  // cube diagonal; (-1, 1, -1) lies only on the diagonal of the +y face: normalize(2 Y - X - Z).
  const float third = 1.0f / std::sqrt(3.0f);
  ExpectNormal(mesh, 2, {third, third, third});
  ExpectNormal(mesh, 8, Normalised({-1, 2, -1}));
  ExpectNormal(mesh, 7, Normalised({-1, 2, -1}));  // a copy of the same corner in the -x face
}

TEST(SmoothNormals, WeldsPositionsWithinTheTolerance) {
  // Two triangles at right angles meeting near the origin; the second's first vertex is offset.
  struct Case {
    const char* name;
    Vec3 offset;
    bool welded;
  };
  const Case cases[] = {
      {"identical", {0, 0, 0}, true},
      {"5e-7 on every axis", {5e-7f, 5e-7f, 5e-7f}, true},
      {"-5e-7 on every axis", {-5e-7f, -5e-7f, -5e-7f}, true},
      {"2e-6 on x", {2e-6f, 0, 0}, false},
      {"2e-6 on y", {0, 2e-6f, 0}, false},
      {"2e-6 on z", {0, 0, 2e-6f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh;
    mesh.AddFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0});  // +z
    mesh.AddFace(c.offset, {0, 1, 0}, {0, 1, 1});  // +x
    mesh.Smooth();
    const Vec3 shared = Normalised({1, 0, 1});
    ExpectNormal(mesh, 0, c.welded ? shared : Vec3{0, 0, 1});
    ExpectNormal(mesh, 3, c.welded ? shared : Vec3{1, 0, 0});
    ExpectNormal(mesh, 1, {0, 0, 1});
    ExpectNormal(mesh, 4, {1, 0, 0});
  }
}

TEST(SmoothNormals, ReachesVerticesPastSignedSixteenBits) {
  // Corners are unsigned: a triangle using vertices 40000 .. 40002 must read those, not
  // negative numbers before the start of the array.
  Mesh mesh;
  for (int v = 0; v < 40000; ++v) mesh.AddVertex({float(v), 0, 0});
  const int a = mesh.AddVertex({0, 0, 5});
  mesh.AddVertex({0, 1, 5});
  mesh.AddVertex({0, 1, 6});
  ASSERT_EQ(a, 40000);
  mesh.AddTriangle(a, a + 1, a + 2);
  mesh.Smooth();
  for (int v = a; v < a + 3; ++v) ExpectNormal(mesh, v, {1, 0, 0});
}

TEST(SmoothNormals, DegenerateAndCancellingFacesGiveNoNaN) {
  Mesh mesh;
  // A good face, then a zero-area face (a repeated corner) on two of its vertices.
  mesh.AddFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0});
  mesh.AddTriangle(0, 1, 1);
  // Two coincident faces of opposite winding: their normals cancel at all three positions.
  mesh.AddFace({5, 0, 0}, {6, 0, 0}, {6, 1, 0});
  mesh.AddTriangle(5, 4, 3);
  // A vertex no triangle uses.
  const int lonely = mesh.AddVertex({9, 9, 9});
  mesh.Smooth();

  for (float value : mesh.normals) ASSERT_TRUE(std::isfinite(value));
  for (int v = 0; v < 3; ++v) ExpectNormal(mesh, v, {0, 0, 1});
  const Vec3 fallback{kZeroSumNormal[0], kZeroSumNormal[1], kZeroSumNormal[2]};
  for (int v = 3; v < 6; ++v) ExpectNormal(mesh, v, fallback);
  ExpectNormal(mesh, lonely, fallback);
}

TEST(SmoothNormals, IgnoresTrianglesWithCornersPastTheVertexCount) {
  Mesh mesh;
  mesh.AddFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0});
  mesh.AddTriangle(0, 1, 60000);  // refers to a vertex the arrays do not hold
  mesh.Smooth();
  for (int v = 0; v < 3; ++v) ExpectNormal(mesh, v, {0, 0, 1});
}

TEST(SmoothNormals, WritesOnlyTheGivenVertexCount) {
  Mesh mesh;
  mesh.AddFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0});
  std::vector<float> normals(3 * 4, -7.0f);  // one slot more than the surface uses
  SmoothNormals(1, 3, mesh.corners.data(), mesh.coordinates.data(), normals.data());
  EXPECT_FLOAT_EQ(normals[8], 1.0f);
  for (int k = 9; k < 12; ++k) EXPECT_EQ(normals[k], -7.0f);
}

TEST(SmoothNormals, OnASurfaceGiveTheSceneFaceNormal) {
  // A surface stores z negated and corners reversed; the normals come out in the same layout, so
  // read back through the accessors they match the scene-space face normal of the triangle.
  TSurface surface;
  surface.AddVertex(0, 0, 0, 0, 0, 0);
  surface.AddVertex(1, 0, 2, 0, 0, 0);
  surface.AddVertex(0, 3, 1, 0, 0, 0);
  surface.AddTriangle(0, 1, 2);
  SmoothNormals(surface.CountTriangles(), surface.CountVertices(), surface.tris.data(), surface.vert_coords.data(),
                surface.vert_norm.data());
  const Vec3 face = Normalised({surface.TriangleNX(0), surface.TriangleNY(0), surface.TriangleNZ(0)});
  for (int v = 0; v < 3; ++v) {
    EXPECT_NEAR(surface.VertexNX(v), face.x, 1e-5f);
    EXPECT_NEAR(surface.VertexNY(v), face.y, 1e-5f);
    EXPECT_NEAR(surface.VertexNZ(v), face.z, 1e-5f);
  }
}

TEST(TriangleCorner, ReadsStoredCornersInReverse) {
  const uint16_t corners[] = {2, 1, 0, 65535, 40000, 7};
  EXPECT_EQ(TriangleCorner(0, 0, corners), 0);
  EXPECT_EQ(TriangleCorner(0, 2, corners), 2);
  EXPECT_EQ(TriangleCorner(1, 0, corners), 7);
  EXPECT_EQ(TriangleCorner(1, 1, corners), 40000);
  EXPECT_EQ(TriangleCorner(1, 2, corners), 65535);
  EXPECT_EQ(TriangleCorner(1, 3, corners), 0);
  EXPECT_EQ(TriangleCorner(0, -1, corners), 0);
}

TEST(SegmentTriangleTest, FindsFrontCrossingsOnly) {
  const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};  // front faces +z
  struct Case {
    const char* name;
    float p[3], q[3];
    bool hit;
    float u, v, w, t;
  };
  const Case cases[] = {
      {"through the inside from the front", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, true, 0.5f, 0.25f, 0.25f, 0.5f},
      {"at corner b, a quarter of the way", {1, 0, 1}, {1, 0, -3}, true, 0, 1, 0, 0.25f},
      {"from the back", {0.25f, 0.25f, -1}, {0.25f, 0.25f, 1}, false, 0, 0, 0, 0},
      {"parallel to the plane", {0.25f, 0.25f, 1}, {0.5f, 0.25f, 1}, false, 0, 0, 0, 0},
      {"stops short of the plane", {0.25f, 0.25f, 2}, {0.25f, 0.25f, 1}, false, 0, 0, 0, 0},
      {"passes beside the triangle", {1, 1, 1}, {1, 1, -1}, false, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    float u = -1, v = -1, w = -1, t = -1;
    ASSERT_EQ(SegmentTriangleTest(k.p, k.q, a, b, c, u, v, w, t), k.hit);
    if (k.hit) {
      EXPECT_NEAR(u, k.u, 1e-6f);
      EXPECT_NEAR(v, k.v, 1e-6f);
      EXPECT_NEAR(w, k.w, 1e-6f);
      EXPECT_NEAR(t, k.t, 1e-6f);
    } else {
      EXPECT_EQ(t, -1.0f);  // outputs untouched on a miss
    }
  }
}

}  // namespace
