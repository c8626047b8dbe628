// Builds the cube, sphere, cylinder and cone meshes with fixed vertex layouts and texture coordinates.
#include "engine/primitives.h"

#include "engine/degrees.h"
#include "engine/mesh.h"
#include "engine/surface.h"

namespace {

// Vertices on a sphere's one surface: six per cap step and four per band quad, 2 s steps around.
constexpr long SphereVertexCount(long s) { return s == 2 ? 16 : 2 * s * 6 + 2 * s * (s - 2) * 4; }
static_assert(SphereVertexCount(kSphereMaxSegments) <= 65536, "sphere corners must stay 16-bit");
static_assert(SphereVertexCount(kSphereMaxSegments + 1) > 65536, "the sphere limit is the largest that fits");
static_assert(2 * (kRoundMaxSegments + 1) <= 65536, "cylinder and cone corners must stay 16-bit");

struct CubeVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// Four vertices per face, each face with its own normal, so the edges stay sharp.
constexpr CubeVertex kCubeVertices[24] = {
    {-1, -1, -1, 0, 0, -1, 0, 1}, {-1, 1, -1, 0, 0, -1, 0, 0}, {1, 1, -1, 0, 0, -1, 1, 0},
    {1, -1, -1, 0, 0, -1, 1, 1},  {-1, -1, 1, 0, 0, 1, 1, 1},  {-1, 1, 1, 0, 0, 1, 1, 0},
    {1, 1, 1, 0, 0, 1, 0, 0},     {1, -1, 1, 0, 0, 1, 0, 1},   {-1, -1, 1, 0, -1, 0, 0, 1},
    {-1, 1, 1, 0, 1, 0, 0, 0},    {1, 1, 1, 0, 1, 0, 1, 0},    {1, -1, 1, 0, -1, 0, 1, 1},
    {-1, -1, -1, 0, -1, 0, 0, 0}, {-1, 1, -1, 0, 1, 0, 0, 1},  {1, 1, -1, 0, 1, 0, 1, 1},
    {1, -1, -1, 0, -1, 0, 1, 0},  {-1, -1, 1, -1, 0, 0, 0, 1}, {-1, 1, 1, -1, 0, 0, 0, 0},
    {1, 1, 1, 1, 0, 0, 1, 0},     {1, -1, 1, 1, 0, 0, 1, 1},   {-1, -1, -1, -1, 0, 0, 1, 1},
    {-1, 1, -1, -1, 0, 0, 1, 0},  {1, 1, -1, 1, 0, 0, 0, 0},   {1, -1, -1, 1, 0, 0, 0, 1},
};

constexpr int kCubeTriangles[12][3] = {{0, 1, 2},    {0, 2, 3},    {6, 5, 4},    {7, 6, 4},
                                       {14, 13, 9},  {10, 14, 9},  {8, 12, 15},  {8, 15, 11},
                                       {22, 18, 19}, {23, 22, 19}, {16, 17, 21}, {16, 21, 20}};

// A point at longitude a (degrees) on a circle of radius r; longitude 90 is (x 0, z r).
double RingX(double a, double r) { return -CosDeg(a) * r; }
double RingZ(double a, double r) { return SinDeg(a) * r; }

int AddRingVertex(TSurface& surface, double a, double r, double y, double u, double v) {
  return surface.AddVertex(static_cast<float>(RingX(a, r)), static_cast<float>(y), static_cast<float>(RingZ(a, r)),
                           static_cast<float>(u), static_cast<float>(v), 0.0f);
}

// Texture-coordinate set 1 copied from set 0.
void CopyTexCoords(TSurface& surface, int vertex) {
  surface.VertexTexCoords(vertex, surface.VertexU(vertex, 0), surface.VertexV(vertex, 0), 0.0f, 1);
}

// A vertex with set 1 equal to set 0.
int AddMirroredRingVertex(TSurface& surface, double a, double r, double y, double u, double v) {
  const int vertex = AddRingVertex(surface, a, r, y, u, v);
  CopyTexCoords(surface, vertex);
  return vertex;
}

// A cone's tip, at the top of the u column it serves.
int AddTip(TSurface& surface, double u) {
  const int vertex = surface.AddVertex(0.0f, 1.0f, 0.0f, static_cast<float>(u), 0.0f, 0.0f);
  CopyTexCoords(surface, vertex);
  return vertex;
}

// A cap or base vertex, mapped flat from above: uv follows x and z.
int AddCapVertex(TSurface& surface, double a, double y) {
  const double x = RingX(a, 1.0);
  const double z = RingZ(a, 1.0);
  return AddMirroredRingVertex(surface, a, 1.0, y, x / 2.0 + 0.5, z / 2.0 + 0.5);
}

void BuildTwoSegmentSphere(TSurface& surface) {
  const int s = 2;
  const double d = 360.0 / (2.0 * s);
  const double udiv = 1.0 / (2.0 * s);
  double u = 1.0;
  double a = 90.0;
  for (int i = 0; i < 2 * s; ++i) {
    const int north = surface.AddVertex(0, 1, 0, static_cast<float>(u - udiv / 2.0), 0, 0);
    const int south = surface.AddVertex(0, -1, 0, static_cast<float>(u - udiv / 2.0), 1, 0);
    const int p0 = AddRingVertex(surface, a, 1.0, 0.0, u, 0.5);
    a += d;
    if (a >= 360.0) a -= 360.0;
    u -= udiv;
    const int p1 = AddRingVertex(surface, a, 1.0, 0.0, u, 0.5);
    surface.AddTriangle(north, p0, p1);
    surface.AddTriangle(p1, p0, south);
  }
}

void BuildSphere(TSurface& surface, int s) {
  const double d = 360.0 / (2.0 * s);
  const double udiv = 1.0 / (2.0 * s);
  const double vdiv = 1.0 / s;
  const double ring_radius = SinDeg(d);
  const double ring_height = CosDeg(d);

  // Caps: the poles fan out to the first ring below and above. The poles and caps keep set 1 at 0.
  double u = 1.0;
  double a = 90.0;
  for (int i = 0; i < 2 * s; ++i) {
    const int north = surface.AddVertex(0, 1, 0, static_cast<float>(u - udiv / 2.0), 0, 0);
    const int south = surface.AddVertex(0, -1, 0, static_cast<float>(u - udiv / 2.0), 1, 0);
    const int t0 = AddRingVertex(surface, a, ring_radius, ring_height, u, vdiv);
    const int b0 = AddRingVertex(surface, a, ring_radius, -ring_height, u, 1.0 - vdiv);
    a += d;
    u -= udiv;
    const int t1 = AddRingVertex(surface, a, ring_radius, ring_height, u, vdiv);
    const int b1 = AddRingVertex(surface, a, ring_radius, -ring_height, u, 1.0 - vdiv);
    surface.AddTriangle(north, t0, t1);
    surface.AddTriangle(b1, b0, south);
  }

  // Bands between the rings, a quad of four own vertices per ring and longitude step.
  u = 1.0;
  a = 90.0;
  for (int i = 0; i < 2 * s; ++i) {
    double v = vdiv;
    for (int k = 1; k <= s - 2; ++k) {
      const double p = k * d;
      const double q = (k + 1) * d;
      const int q0 = AddMirroredRingVertex(surface, a, SinDeg(p), CosDeg(p), u, v);
      const int q1 = AddMirroredRingVertex(surface, a, SinDeg(q), CosDeg(q), u, v + vdiv);
      const int q2 = AddMirroredRingVertex(surface, a + d, SinDeg(p), CosDeg(p), u - udiv, v);
      const int q3 = AddMirroredRingVertex(surface, a + d, SinDeg(q), CosDeg(q), u - udiv, v + vdiv);
      surface.AddTriangle(q2, q0, q1);
      surface.AddTriangle(q3, q2, q1);
      v += vdiv;
    }
    u -= udiv;
    a += d;
  }
}

}  // namespace

std::shared_ptr<TMesh> CreateCube(TEntity* parent) {
  auto mesh = TMesh::CreateMesh(parent);
  TSurface* surface = mesh->CreateSurface(nullptr);
  for (const CubeVertex& c : kCubeVertices) {
    const int vertex = surface->AddVertex(c.x, c.y, c.z, c.u, c.v, 0.0f);
    surface->VertexNormal(vertex, c.nx, c.ny, c.nz);
    surface->VertexTexCoords(vertex, c.u, c.v, 0.0f, 1);
  }
  for (const auto& t : kCubeTriangles) surface->AddTriangle(t[0], t[1], t[2]);
  return mesh;
}

std::shared_ptr<TMesh> CreateSphere(int segments, TEntity* parent) {
  if (segments < kSphereMinSegments || segments > kSphereMaxSegments) return nullptr;
  auto mesh = TMesh::CreateMesh(parent);
  TSurface* surface = mesh->CreateSurface(nullptr);
  if (segments == 2) {
    BuildTwoSegmentSphere(*surface);
  } else {
    BuildSphere(*surface, segments);
  }
  mesh->UpdateNormals();
  return mesh;
}

std::shared_ptr<TMesh> CreateCylinder(int segments, int solid, TEntity* parent) {
  if (segments < kRoundMinSegments || segments > kRoundMaxSegments) return nullptr;
  const int s = segments;
  const double d = 360.0 / s;
  const double udiv = 1.0 / s;
  auto mesh = TMesh::CreateMesh(parent);
  TSurface& side = *mesh->CreateSurface(nullptr);

  if (solid == 1) {
    TSurface& caps = *mesh->CreateSurface(nullptr);
    double a = 90.0;
    const int t0 = AddCapVertex(caps, a, 1.0);
    const int b0 = AddCapVertex(caps, a, -1.0);
    a += d;
    int t1 = AddCapVertex(caps, a, 1.0);
    int b1 = AddCapVertex(caps, a, -1.0);
    for (int i = 1; i <= s - 2; ++i) {
      a += d;
      const int t2 = AddCapVertex(caps, a, 1.0);
      const int b2 = AddCapVertex(caps, a, -1.0);
      caps.AddTriangle(t0, t1, t2);
      caps.AddTriangle(b2, b1, b0);
      t1 = t2;
      b1 = b2;
    }
  }

  // Two rings of s + 1 vertices; the last of each repeats the first position with u 0 (the seam).
  const int top_first = side.CountVertices();
  for (const double y : {1.0, -1.0}) {
    double a = 90.0;
    double u = 1.0;
    const double v = y > 0.0 ? 0.0 : 1.0;
    AddMirroredRingVertex(side, a, 1.0, y, u, v);
    for (int i = 0; i < s; ++i) {
      a += d;
      u -= udiv;
      AddMirroredRingVertex(side, a, 1.0, y, u, v);
    }
  }
  const int bottom_first = top_first + s + 1;
  for (int l = 1; l <= s; ++l) {
    side.AddTriangle(top_first + l, top_first + l - 1, bottom_first + l - 1);
    side.AddTriangle(bottom_first + l, top_first + l, bottom_first + l - 1);
  }

  mesh->UpdateNormals();
  return mesh;
}

std::shared_ptr<TMesh> CreateCone(int segments, int solid, TEntity* parent) {
  if (segments < kRoundMinSegments || segments > kRoundMaxSegments) return nullptr;
  const int s = segments;
  const double d = 360.0 / s;
  const double udiv = 1.0 / s;
  auto mesh = TMesh::CreateMesh(parent);
  TSurface& side = *mesh->CreateSurface(nullptr);
  TSurface* base = solid == 1 ? mesh->CreateSurface(nullptr) : nullptr;

  double u = 1.0;
  double a = 90.0;
  // Every side triangle gets its own tip vertex, so each can carry its own u at the top.
  int tip = AddTip(side, u - udiv / 2.0);
  int br = AddMirroredRingVertex(side, a, 1.0, -1.0, u, 1.0);
  const int f0 = base != nullptr ? AddCapVertex(*base, a, -1.0) : 0;
  a += d;
  int bl = AddMirroredRingVertex(side, a, 1.0, -1.0, u - udiv, 1.0);
  int f1 = base != nullptr ? AddCapVertex(*base, a, -1.0) : 0;
  side.AddTriangle(bl, tip, br);

  for (int i = 1; i <= s - 1; ++i) {
    br = bl;
    u -= udiv;
    tip = AddTip(side, u - udiv / 2.0);
    a += d;
    bl = AddMirroredRingVertex(side, a, 1.0, -1.0, u - udiv, 1.0);
    side.AddTriangle(bl, tip, br);
    if (base != nullptr) {
      // The last of these closes back on f0's position and has no area; it is kept so the base
      // keeps its fixed layout of s - 1 triangles. Its closing vertex copies f0 exactly: summed
      // angles miss 90 + 360 by a rounding step, which would give the flat triangle a noise normal
      // that normal smoothing counts in full and that can turn a rim normal inward.
      const int f2 = AddCapVertex(*base, a, -1.0);
      if (i == s - 1) {
        base->VertexCoords(f2, base->VertexX(f0), base->VertexY(f0), base->VertexZ(f0));
        base->VertexTexCoords(f2, base->VertexU(f0, 0), base->VertexV(f0, 0), 0.0f, 0);
        base->VertexTexCoords(f2, base->VertexU(f0, 1), base->VertexV(f0, 1), 0.0f, 1);
      }
      base->AddTriangle(f2, f1, f0);
      f1 = f2;
    }
  }

  mesh->UpdateNormals();
  return mesh;
}
