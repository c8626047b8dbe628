// Tests of the cube, sphere, cylinder and cone builders: counts, layouts, bounds, winding and limits.
#include "engine/primitives.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/mesh.h"
#include "engine/surface.h"
#include "tests/engine/entity_world_fixture.h"

namespace {

// Uses the EntityWorld fixture, whose entity_list these tests read to see whether a builder
// registered a mesh.
class Primitives : public EntityWorld {};

struct Vec3 {
  double x, y, z;
};

// Converts a vertex's coordinates to doubles, so the cross and dot products below are worked in
// double precision.
Vec3 Position(const TSurface& s, int v) { return {s.VertexX(v), s.VertexY(v), s.VertexZ(v)}; }
Vec3 Minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Cross product of two vectors; given two edges of a triangle in corner order, reversing that
// order flips the sign of the result.
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

struct SurfaceCount {
  int vertices, triangles;
};

// One entry per builder; surfaces lists the expected vertex and triangle counts in surface order,
// surface 1 first.
struct CountCase {
  std::string name;
  std::shared_ptr<TMesh> (*make)();
  std::vector<SurfaceCount> surfaces;
  bool reaches_every_axis;  // longitudes include 0, 90, 180 and 270, so x and z span -1 .. 1
};

// Sphere of s segments: 12 s cap vertices and 8 s (s - 2) band vertices; 4 s + 4 s (s - 2) triangles.
const CountCase kCountCases[] = {
    {"cube", [] { return CreateCube(); }, {{24, 12}}, true},
    {"sphere2", [] { return CreateSphere(2); }, {{16, 8}}, true},
    {"sphere3", [] { return CreateSphere(3); }, {{36 + 24, 12 + 12}}, false},
    {"sphere8", [] { return CreateSphere(8); }, {{480, 224}}, true},
    {"sphere90", [] { return CreateSphere(90); }, {{64440, 360 + 180 * 88 * 2}}, true},
    {"cylinder3", [] { return CreateCylinder(3, 0); }, {{8, 6}}, false},
    {"cylinder3solid", [] { return CreateCylinder(3, 1); }, {{8, 6}, {6, 2}}, false},
    {"cylinder100solid", [] { return CreateCylinder(100, 1); }, {{202, 200}, {200, 196}}, true},
    {"cone3", [] { return CreateCone(3, 0); }, {{7, 3}}, false},
    {"cone3solid", [] { return CreateCone(3, 1); }, {{7, 3}, {4, 2}}, false},
    {"cone100solid", [] { return CreateCone(100, 1); }, {{201, 100}, {101, 99}}, true},
};

// For each builder this checks the counts on every surface, that every triangle corner names an
// existing vertex, that each triangle with area winds outward, that vertex normals are unit length
// and point away from the origin, and the mesh bounds.
TEST_F(Primitives, CountsBoundsWindingAndNormalsPerShape) {
  for (const CountCase& c : kCountCases) {
    SCOPED_TRACE(c.name);
    const auto mesh = c.make();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->CountSurfaces(), static_cast<int>(c.surfaces.size()));
    for (int n = 1; n <= mesh->CountSurfaces(); ++n) {
      SCOPED_TRACE("surface " + std::to_string(n));
      // Surfaces are numbered from 1 here while c.surfaces starts at 0, hence the n - 1 below.
      const TSurface& s = *mesh->GetSurface(n);
      ASSERT_EQ(s.CountVertices(), c.surfaces[n - 1].vertices);
      ASSERT_EQ(s.CountTriangles(), c.surfaces[n - 1].triangles);
      int outward = 0, flat = 0;
      for (int t = 0; t < s.CountTriangles(); ++t) {
        int corner[3];
        for (int k = 0; k < 3; ++k) {
          corner[k] = s.TriangleVertex(t, k);
          // Checked before Position reads the corners, so a bad index stops this surface instead
          // of reading past its vertices.
          ASSERT_LT(corner[k], s.CountVertices()) << "triangle " << t;
        }
        const Vec3 p0 = Position(s, corner[0]), p1 = Position(s, corner[1]), p2 = Position(s, corner[2]);
        // Edges taken in corner order, so which side of the triangle this normal lies on records
        // the triangle's winding.
        const Vec3 normal = Cross(Minus(p1, p0), Minus(p2, p1));
        // A zero-area triangle has no facing, so it is counted as flat and held to the allowance
        // below instead of the outward check.
        if (Length(normal) < 1e-9) {
          ++flat;
          continue;
        }
        // Every shape is convex around the origin, so an outward face has the origin behind it.
        const Vec3 centre{(p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3, (p0.z + p1.z + p2.z) / 3};
        // On the cube's top face, for instance, the centre has y 1 and an outward normal is along
        // +y, so the dot product is positive.
        EXPECT_GT(Dot(normal, centre), 0.0) << "triangle " << t << " faces inward";
        outward += Dot(normal, centre) > 0.0 ? 1 : 0;
      }
      // Every triangle must be either flat or outward; the EXPECT_GT above names the ones that are
      // not.
      EXPECT_EQ(outward + flat, s.CountTriangles());
      // Only a solid cone's closing base triangle may be flat.
      EXPECT_LE(flat, c.name.starts_with("cone") && n == 2 ? 1 : 0);
      for (int v = 0; v < s.CountVertices(); ++v) {
        const Vec3 p = Position(s, v);
        const Vec3 normal{s.VertexNX(v), s.VertexNY(v), s.VertexNZ(v)};
        ASSERT_NEAR(Length(normal), 1.0, 1e-3) << "vertex " << v;
        // A normal on the same side of the origin as its vertex; for a cylinder cap vertex at y -1
        // the normal must point down.
        ASSERT_GT(Dot(normal, p), 0.0) << "vertex " << v << " normal points inward";
      }
    }
    // GetBounds fills min_x through max_z and cull_radius from the vertices; those fields are read
    // only after this call.
    mesh->GetBounds();
    // Minimums first, then maximums, so k below 3 expects -1, k 3 and up expects 1, and k % 3 == 1
    // picks out y.
    const float bounds[6] = {mesh->min_x, mesh->min_y, mesh->min_z, mesh->max_x, mesh->max_y, mesh->max_z};
    for (int k = 0; k < 6; ++k) {
      const float limit = k < 3 ? -1.0f : 1.0f;
      // The y bounds are held to -1 and 1 for every shape; x and z reach the axes only when a
      // longitude lands on them, otherwise they just have to fall between 0.4 and 1 in size.
      if (c.reaches_every_axis || k % 3 == 1) {
        EXPECT_NEAR(bounds[k], limit, 1e-5f) << "bound " << k;
      } else {
        EXPECT_LE(std::fabs(bounds[k]), 1.0f + 1e-5f) << "bound " << k;
        EXPECT_GT(std::fabs(bounds[k]), 0.4f) << "bound " << k;
      }
    }
  }
}

// Together with the counts accepted above, this pins both ends: cylinders and cones are built from
// 3 to 100 segments, spheres from 2, and every refused count returns nullptr.
TEST_F(Primitives, SegmentCountsOutsideTheRangesMakeNothing) {
  struct Case {
    std::string name;
    std::shared_ptr<TMesh> (*make)();
  };
  const Case cases[] = {
      {"sphere -1", [] { return CreateSphere(-1); }},   {"sphere 1", [] { return CreateSphere(1); }},
      {"sphere 101", [] { return CreateSphere(101); }}, {"cylinder 2", [] { return CreateCylinder(2, 1); }},
      {"cylinder 101", [] { return CreateCylinder(101, 0); }}, {"cone 0", [] { return CreateCone(0, 1); }},
      {"cone 2", [] { return CreateCone(2, 0); }},      {"cone 101", [] { return CreateCone(101, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.make(), nullptr);
    // Checked after each refused build, so a builder that registers an entity before giving up
    // fails here.
    EXPECT_TRUE(entity_list.empty());
  }
}

// From 91 segments a sphere needs more than 65,536 vertices on its one surface, and 16-bit corners
// would wrap onto the wrong vertices; such a sphere is refused instead of built corrupted.
TEST_F(Primitives, SphereRefusesSegmentCountsWhoseCornersWouldNotFitSixteenBits) {
  // By the count formula above, 91 segments give 12·91 + 8·91·89 = 65,884 vertices, past 65,536,
  // while 90 give 64,440.
  EXPECT_EQ(CreateSphere(91), nullptr);
  EXPECT_EQ(CreateSphere(100), nullptr);
  EXPECT_TRUE(entity_list.empty());

  const auto largest = CreateSphere(kSphereMaxSegments);
  ASSERT_NE(largest, nullptr);
  const TSurface& s = *largest->GetSurface(1);
  // 65,536 is the number of distinct 16-bit indices, 0 through 65,535.
  ASSERT_LE(s.CountVertices(), 65536);
  // The last band quad names the last vertices made; wrapped corners would name early ones.
  const int last = s.CountTriangles() - 1;
  EXPECT_EQ(s.TriangleVertex(last, 0), s.CountVertices() - 1);
  EXPECT_EQ(s.TriangleVertex(last, 1), s.CountVertices() - 2);
  EXPECT_EQ(s.TriangleVertex(last, 2), s.CountVertices() - 3);
}

// Samples the cube's 24 vertices (four per face, each face with its own normal) and five of its 12
// triangles against fixed tables.
TEST_F(Primitives, CubeFollowsItsVertexAndTriangleTables) {
  const auto cube = CreateCube();
  const TSurface& s = *cube->GetSurface(1);
  struct Expected {
    int vertex;
    float x, y, z, nx, ny, nz, u, v;
  };
  const Expected rows[] = {
      {0, -1, -1, -1, 0, 0, -1, 0, 1}, {4, -1, -1, 1, 0, 0, 1, 1, 1},  {9, -1, 1, 1, 0, 1, 0, 0, 0},
      {11, 1, -1, 1, 0, -1, 0, 1, 1},  {14, 1, 1, -1, 0, 1, 0, 1, 1},  {16, -1, -1, 1, -1, 0, 0, 0, 1},
      {19, 1, -1, 1, 1, 0, 0, 1, 1},   {23, 1, -1, -1, 1, 0, 0, 0, 1},
  };
  for (const Expected& e : rows) {
    SCOPED_TRACE(e.vertex);
    EXPECT_EQ(s.VertexX(e.vertex), e.x);
    EXPECT_EQ(s.VertexY(e.vertex), e.y);
    EXPECT_EQ(s.VertexZ(e.vertex), e.z);
    EXPECT_EQ(s.VertexNX(e.vertex), e.nx);
    EXPECT_EQ(s.VertexNY(e.vertex), e.ny);
    EXPECT_EQ(s.VertexNZ(e.vertex), e.nz);
    // Both texture coordinate sets, 0 and 1, hold the same u and v for each sampled cube vertex.
    for (int set = 0; set < 2; ++set) {
      EXPECT_EQ(s.VertexU(e.vertex, set), e.u);
      EXPECT_EQ(s.VertexV(e.vertex, set), e.v);
    }
  }
  // triangles[i] is the expected corner list of triangle numbers[i].
  const int triangles[][3] = {{0, 1, 2}, {7, 6, 4}, {14, 13, 9}, {8, 15, 11}, {16, 21, 20}};
  const int numbers[] = {0, 3, 4, 7, 11};
  for (int i = 0; i < 5; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.TriangleVertex(numbers[i], k), triangles[i][k]);
  }
  cube->GetBounds();
  // Every corner is at (±1, ±1, ±1), which is sqrt(1 + 1 + 1) ≈ 1.732 from the origin, the cull
  // radius GetBounds must give.
  EXPECT_NEAR(cube->cull_radius, std::sqrt(3.0f), 1e-5f);
}

TEST_F(Primitives, RoundShapesStartAtLongitudeNinetyAndRunUDownFromOne) {
  // Two-segment sphere: poles first, then the equator at longitude 90 (z 1) and 180 (x 1).
  const auto sphere = CreateSphere(2);
  const TSurface& s = *sphere->GetSurface(1);
  EXPECT_FLOAT_EQ(s.VertexY(0), 1.0f);
  EXPECT_FLOAT_EQ(s.VertexU(0, 0), 0.875f);
  EXPECT_FLOAT_EQ(s.VertexV(1, 0), 1.0f);
  EXPECT_NEAR(s.VertexZ(2), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(s.VertexU(2, 0), 1.0f);
  EXPECT_NEAR(s.VertexX(3), 1.0f, 1e-6f);
  // u falls by 0.25 per 90 degrees of longitude on two segments: 1.0 at longitude 90, 0.75 at 180.
  EXPECT_FLOAT_EQ(s.VertexU(3, 0), 0.75f);
  EXPECT_FLOAT_EQ(s.VertexV(3, 0), 0.5f);

  // Larger spheres: cap vertices keep set 1 at zero, band vertices copy set 0.
  const auto banded = CreateSphere(4);
  const TSurface& b = *banded->GetSurface(1);
  // The 12 s cap vertices come before the band, so with s = 4 the first band vertex is 48.
  const int first_band = 12 * 4;
  EXPECT_EQ(b.VertexU(2, 1), 0.0f);
  EXPECT_EQ(b.VertexV(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(b.VertexV(2, 0), 0.25f);
  for (int v = first_band; v < first_band + 4; ++v) {
    EXPECT_EQ(b.VertexU(v, 1), b.VertexU(v, 0));
    EXPECT_EQ(b.VertexV(v, 1), b.VertexV(v, 0));
    EXPECT_GT(b.VertexV(v, 0), 0.0f);
  }

  // Cylinder side: the seam vertex repeats the first position with u 0; caps map x, z to uv.
  const auto cylinder = CreateCylinder(4, 1);
  const TSurface& side = *cylinder->GetSurface(1);
  // Vertex 0 starts the ring at u 1 and vertex 4 closes it at u 0, so the texture wraps once
  // around the side.
  EXPECT_FLOAT_EQ(side.VertexU(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(side.VertexU(4, 0), 0.0f);
  EXPECT_NEAR(side.VertexX(4), side.VertexX(0), 1e-6f);
  EXPECT_NEAR(side.VertexZ(4), side.VertexZ(0), 1e-6f);
  EXPECT_FLOAT_EQ(side.VertexV(5, 0), 1.0f);
  EXPECT_FLOAT_EQ(side.VertexY(5), -1.0f);
  const TSurface& caps = *cylinder->GetSurface(2);
  for (int v = 0; v < caps.CountVertices(); ++v) {
    // Maps x and z in -1 .. 1 onto 0 .. 1: x -1 gives u 0 and x 1 gives u 1.
    EXPECT_NEAR(caps.VertexU(v, 0), caps.VertexX(v) / 2 + 0.5f, 1e-6f);
    EXPECT_NEAR(caps.VertexV(v, 0), caps.VertexZ(v) / 2 + 0.5f, 1e-6f);
    EXPECT_EQ(caps.VertexU(v, 1), caps.VertexU(v, 0));
  }

  // Cone: each side triangle has its own tip, centred on its u column.
  const auto cone = CreateCone(4, 0);
  const TSurface& c = *cone->GetSurface(1);
  // Four segments make u columns 0.25 wide, so the expected values 0.875 and 0.625 are the centres
  // of 0.75 .. 1 and 0.5 .. 0.75.
  EXPECT_FLOAT_EQ(c.VertexU(0, 0), 0.875f);
  EXPECT_FLOAT_EQ(c.VertexU(3, 0), 0.625f);
  EXPECT_FLOAT_EQ(c.VertexY(3), 1.0f);
}

// Each builder takes an optional parent; all four meshes must register in entity_list with class
// "Mesh" and become children of that parent.
TEST_F(Primitives, ShapesAreMadeUnderTheGivenParent) {
  const auto parent = Pivot();
  const std::shared_ptr<TMesh> made[] = {CreateCube(parent.get()), CreateSphere(5, parent.get()),
                                         CreateCylinder(5, 1, parent.get()), CreateCone(5, 1, parent.get())};
  for (const auto& mesh : made) {
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetParent(), parent.get());
    EXPECT_EQ(mesh->EntityClass(), "Mesh");
    EXPECT_TRUE(InList(entity_list, mesh.get()));
  }
  EXPECT_EQ(parent->CountChildren(), 4);
}

}  // namespace
