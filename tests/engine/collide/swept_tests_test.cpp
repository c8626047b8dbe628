// Tests for the swept sphere, edge, triangle and box tests, the contact rule and CollideEntity.
#include "engine/collide/swept_tests.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/collide/mesh_collider.h"

namespace {

// Selects which swept test RunCase calls, and so how SweptCase::g and size are read for the row.
enum class Shape { kTriangle, kSphere, kBox, kEdge };

// shape geometry: triangle corners g[0..2]; sphere centre g[0] and radius size; box g[0] .. g[1];
// edge p0 g[0], p1 g[1], side axis g[2], face normal g[3].
struct SweptCase {
  // Passed to SCOPED_TRACE, so a failing expectation names its row.
  const char* name;
  Shape shape;
  Vector g[4];
  float size;
  // Read as start x, y, z, then motion dx, dy, dz. For example, {0.25, 0.25, -1, 0, 0, 2} reaches
  // z = 0 at time (0 - -1) / 2 = 0.5.
  Line line;
  // Radius of the moving sphere. A value of 0 sweeps a bare ray.
  float r;
  float best;  // the record's time before the test
  // Expected result. Rows that miss hold 0 and kNoNormal in t and n, because those two are
  // compared only when hit is true.
  bool hit;
  float t;
  Vector n;
};

// The 1e-6 tolerance absorbs float rounding in the sqrt-based expected values, since these are
// computed separately from the tests' own arithmetic.
void ExpectContact(const Collision& collision, float t, const Vector& n) {
  EXPECT_NEAR(collision.time, t, 1e-6f);
  EXPECT_NEAR(collision.nx, n.x, 1e-6f);
  EXPECT_NEAR(collision.ny, n.y, 1e-6f);
  EXPECT_NEAR(collision.nz, n.z, 1e-6f);
}

// Dispatches one row. SweptEdgeTest takes its geometry first and the record last, unlike the other
// three tests.
bool RunCase(const SweptCase& c, Collision& collision) {
  switch (c.shape) {
    case Shape::kTriangle:
      return SweptTriangleTest(collision, c.line, c.r, c.g[0], c.g[1], c.g[2]);
    case Shape::kSphere:
      return SweptSphereTest(collision, c.line, c.r, c.g[0], c.size);
    case Shape::kBox:
      return SweptBoxTest(collision, c.line, c.r, c.g[0], c.g[1]);
    case Shape::kEdge:
      return SweptEdgeTest(c.g[0], c.g[1], c.g[2], c.g[3], c.line, c.r, collision);
  }
  // Reached only for a value outside the four enumerators.
  return false;
}

// The triangle faces -z: (t1 - t0) x (t2 - t0) = (0, 0, -1).
constexpr Vector kT0{0, 0, 0}, kT1{0, 1, 0}, kT2{1, 0, 0};
// Filler for rows that miss. It is never compared, because misses are checked against zero
// directly.
constexpr Vector kNoNormal{0, 0, 0};
const float kRoot8th = std::sqrt(0.125f);  // in-plane and out-of-plane distance of the edge contact
const float kRoot007 = std::sqrt(0.07f);   // out-of-plane distance of the corner contact
// For radii 1 and 2, which sum to 3, with the ray passing 2.5 to the side: 9 - 6.25 = 2.75 is the
// squared offset along z. Starting at z -4 with motion 8 gives t = (4 - sqrt 2.75) / 8.
const float kRoot275 = std::sqrt(2.75f);
// The sphere of radius 1 around corner (1, 1, 1) is met when (2 - 4t) * sqrt 3 = 1, so t = (2 -
// 1/sqrt 3) / 4 and each normal component is 1/sqrt 3.
const float kInvRoot3 = 1.0f / std::sqrt(3.0f);

// Worked rows, all starting at z -2 with motion 4. Face: z reaches -0.5 at t 0.375. Edge: (0.75,
// 0.75) lies sqrt 0.125 from the line x + y = 1, leaving sqrt(0.25 - 0.125) out of the plane, and
// the normal is (centre - contact point) / r. Edge cylinder: x -0.3 leaves 0.4 in z, so t = 1.6 /
// 4 = 0.4 with normal (-0.6, 0, -0.8). A start 0.0005 inside a unit sphere gives t = -0.0005 / 4.
const SweptCase kCases[] = {
    // Rays and spheres against one triangle.
    {"ray through the face", Shape::kTriangle, {kT0, kT1, kT2}, 0, {0.25f, 0.25f, -1, 0, 0, 2}, 0, 1, true, 0.5f,
     {0, 0, -1}},
    {"ray through an edge counts as inside", Shape::kTriangle, {kT0, kT1, kT2}, 0, {0.5f, 0.5f, -1, 0, 0, 2}, 0, 1,
     true, 0.5f, {0, 0, -1}},
    {"ray through a corner counts as inside", Shape::kTriangle, {kT0, kT1, kT2}, 0, {1, 0, -1, 0, 0, 2}, 0, 1, true,
     0.5f, {0, 0, -1}},
    {"ray just past an edge misses", Shape::kTriangle, {kT0, kT1, kT2}, 0, {0.5f, 0.5001f, -1, 0, 0, 2}, 0, 1, false,
     0, kNoNormal},
    {"ray from the back passes through", Shape::kTriangle, {kT0, kT1, kT2}, 0, {0.25f, 0.25f, 1, 0, 0, -2}, 0, 1,
     false, 0, kNoNormal},
    {"ray in the triangle's plane misses", Shape::kTriangle, {kT0, kT1, kT2}, 0, {-1, 0.25f, 0, 2, 0, 0}, 0, 1, false,
     0, kNoNormal},
    {"ray ending short of the face misses", Shape::kTriangle, {kT0, kT1, kT2}, 0, {0.25f, 0.25f, -1, 0, 0, 0.5f}, 0,
     1, false, 0, kNoNormal},
    {"ray ending on the face hits at time 1", Shape::kTriangle, {kT0, kT1, kT2}, 0, {0.25f, 0.25f, -1, 0, 0, 1}, 0, 1,
     true, 1.0f, {0, 0, -1}},
    {"contact later than the best time is refused", Shape::kTriangle, {kT0, kT1, kT2}, 0,
     {0.25f, 0.25f, -1, 0, 0, 2}, 0, 0.4f, false, 0, kNoNormal},
    {"contact at exactly the best time is taken", Shape::kTriangle, {kT0, kT1, kT2}, 0, {0.25f, 0.25f, -1, 0, 0, 2},
     0, 0.5f, true, 0.5f, {0, 0, -1}},
    {"sphere meets the face", Shape::kTriangle, {kT0, kT1, kT2}, 0, {0.25f, 0.25f, -2, 0, 0, 4}, 0.5f, 1, true,
     0.375f, {0, 0, -1}},
    {"sphere meets an edge", Shape::kTriangle, {kT0, kT1, kT2}, 0, {0.75f, 0.75f, -2, 0, 0, 4}, 0.5f, 1, true,
     (2 - kRoot8th) / 4, {0.5f, 0.5f, -2 * kRoot8th}},
    {"sphere meets a corner", Shape::kTriangle, {kT0, kT1, kT2}, 0, {-0.3f, -0.3f, -2, 0, 0, 4}, 0.5f, 1, true,
     (2 - kRoot007) / 4, {-0.6f, -0.6f, -2 * kRoot007}},
    {"sphere passing wide of the triangle misses", Shape::kTriangle, {kT0, kT1, kT2}, 0, {1, 1, -2, 0, 0, 4}, 0.5f, 1,
     false, 0, kNoNormal},
    {"sphere moving along the triangle's plane misses", Shape::kTriangle, {kT0, kT1, kT2}, 0, {-2, 0.25f, 0, 4, 0, 0},
     0.5f, 1, false, 0, kNoNormal},
    {"zero-area triangle never hits, with or without radius", Shape::kTriangle, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0,
     {0.5f, 0, -2, 0, 0, 4}, 0.5f, 1, false, 0, kNoNormal},

    // Spheres.
    {"ray at a sphere's centre", Shape::kSphere, {{0, 0, 0}}, 1, {0, 0, -2, 0, 0, 4}, 0, 1, true, 0.25f, {0, 0, -1}},
    {"moving radius adds to the sphere's", Shape::kSphere, {{0, 0, 0}}, 1, {2.5f, 0, -4, 0, 0, 8}, 2, 1, true,
     (4 - kRoot275) / 8, {2.5f / 3, 0, -kRoot275 / 3}},
    {"ray missing a sphere", Shape::kSphere, {{0, 0, 0}}, 1, {1.5f, 0, -2, 0, 0, 4}, 0, 1, false, 0, kNoNormal},
    {"ray starting inside a sphere is not stopped", Shape::kSphere, {{0, 0, 0}}, 1, {0, 0, 0, 0, 0, 4}, 0, 1, false, 0,
     kNoNormal},
    {"ray starting 0.0005 inside a sphere is stopped", Shape::kSphere, {{0, 0, 0}}, 1, {0, 0, -0.9995f, 0, 0, 4}, 0, 1,
     true, -0.000125f, {0, 0, -1}},
    {"ray starting 0.002 inside a sphere is not stopped", Shape::kSphere, {{0, 0, 0}}, 1, {0, 0, -0.998f, 0, 0, 4}, 0,
     1, false, 0, kNoNormal},
    {"zero-length motion never hits", Shape::kSphere, {{0, 0, 0}}, 1, {0, 0, -1, 0, 0, 0}, 0, 1, false, 0, kNoNormal},
    {"ray through the centre of a zero-radius sphere has no normal", Shape::kSphere, {{0, 0, 0}}, 0,
     {0, 0, -1, 0, 0, 2}, 0, 1, false, 0, kNoNormal},

    // Boxes: each face, in the order tested.
    {"box face -z", Shape::kBox, {{-1, -1, -1}, {1, 1, 1}}, 0, {0.5f, 0.25f, -3, 0, 0, 4}, 0, 1, true, 0.5f,
     {0, 0, -1}},
    {"box face +x", Shape::kBox, {{-1, -1, -1}, {1, 1, 1}}, 0, {3, 0.5f, 0.25f, -4, 0, 0}, 0, 1, true, 0.5f,
     {1, 0, 0}},
    {"box face +z", Shape::kBox, {{-1, -1, -1}, {1, 1, 1}}, 0, {0.25f, 0.5f, 3, 0, 0, -4}, 0, 1, true, 0.5f,
     {0, 0, 1}},
    {"box face -x", Shape::kBox, {{-1, -1, -1}, {1, 1, 1}}, 0, {-3, 0.5f, 0.25f, 4, 0, 0}, 0, 1, true, 0.5f,
     {-1, 0, 0}},
    {"box face +y", Shape::kBox, {{-1, -1, -1}, {1, 1, 1}}, 0, {0.5f, 3, 0.25f, 0, -4, 0}, 0, 1, true, 0.5f,
     {0, 1, 0}},
    {"box face -y", Shape::kBox, {{-1, -1, -1}, {1, 1, 1}}, 0, {0.5f, -3, 0.25f, 0, 4, 0}, 0, 1, true, 0.5f,
     {0, -1, 0}},
    {"ray along a box edge touches it", Shape::kBox, {{-1, -1, -1}, {1, 1, 1}}, 0, {1, 1, -3, 0, 0, 4}, 0, 1, true,
     0.5f, {0, 0, -1}},
    {"ray onto the edge of faces -z and +x takes the later-tested +x", Shape::kBox, {{-1, -1, -1}, {1, 1, 1}}, 0,
     {3, 0.5f, -3, -4, 0, 4}, 0, 1, true, 0.5f, {1, 0, 0}},
    {"ray starting inside a box is not stopped", Shape::kBox, {{-1, -1, -1}, {1, 1, 1}}, 0, {0, 0, 0, 0, 0, 4}, 0, 1,
     false, 0, kNoNormal},
    {"ray passing beside a box misses", Shape::kBox, {{-1, -1, -1}, {1, 1, 1}}, 0, {1.01f, 0, -3, 0, 0, 4}, 0, 1,
     false, 0, kNoNormal},
    {"sphere straight at a box corner meets the corner sphere", Shape::kBox, {{-1, -1, -1}, {1, 1, 1}}, 0,
     {3, 3, 3, -4, -4, -4}, 1, 1, true, (2 - kInvRoot3) / 4, {kInvRoot3, kInvRoot3, kInvRoot3}},
    {"flat box is hit through its broad face", Shape::kBox, {{-1, -1, 0}, {1, 1, 0}}, 0, {0.25f, 0.25f, -2, 0, 0, 4},
     0.5f, 1, true, 0.375f, {0, 0, -1}},
    {"flat box seen edge-on has no face to meet", Shape::kBox, {{-1, -1, 0}, {1, 1, 0}}, 0, {3, 0, 0, -4, 0, 0}, 0.5f,
     1, false, 0, kNoNormal},

    // One edge piece: the cylinder around p0 -> p1 and the sphere around p0.
    {"edge cylinder", Shape::kEdge, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, 0, {-0.3f, 0.5f, -2, 0, 0, 4}, 0.5f,
     1, true, 0.4f, {-0.6f, 0, -0.8f}},
    {"edge's first corner", Shape::kEdge, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, 0,
     {-0.3f, -0.3f, -2, 0, 0, 4}, 0.5f, 1, true, (2 - kRoot007) / 4, {-0.6f, -0.6f, -2 * kRoot007}},
    {"edge leaves its second corner to the next edge", Shape::kEdge, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, 0,
     {-0.3f, 1.3f, -2, 0, 0, 4}, 0.5f, 1, false, 0, kNoNormal},
    {"motion exactly along the edge finds neither cylinder nor corner", Shape::kEdge,
     {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, 0, {0.3f, -2, 0, 0, 4, 0}, 0.5f, 1, false, 0, kNoNormal},
    {"zero-length edge never hits", Shape::kEdge, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, -1}}, 0,
     {0, 0, -2, 0, 0, 4}, 0.5f, 1, false, 0, kNoNormal},
};

// Seeds every record and checks both outcomes exactly: either the expected contact, or the record
// left untouched.
TEST(SweptTests, ExactContactsAndMisses) {
  for (const SweptCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Collision collision;
    // The seeded time is the bound a contact may not exceed. With best 0.4 the contact at 0.5 is
    // refused, while best 0.5 takes it.
    collision.time = c.best;
    collision.surface = 7;  // the tests never touch surface and triangle
    collision.triangle = 9;
    const bool hit = RunCase(c, collision);
    EXPECT_EQ(hit, c.hit);
    EXPECT_EQ(collision.surface, 7);
    EXPECT_EQ(collision.triangle, 9);
    if (c.hit) {
      ExpectContact(collision, c.t, c.n);
    } else {
      // A miss leaves the record exactly as it was.
      EXPECT_EQ(collision.time, c.best);
      // A fresh record's normal is zero, so these checks show that no test wrote a normal on a
      // miss.
      EXPECT_EQ(collision.nx, 0.0f);
      EXPECT_EQ(collision.ny, 0.0f);
      EXPECT_EQ(collision.nz, 0.0f);
    }
  }
}

// Uses the default record time rather than each row's best, so the row whose contact was refused
// against best 0.4 hits here and is checked too.
TEST(SweptTests, EveryHitLeavesFiniteTimeAndUnitNormal) {
  for (const SweptCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Collision collision;
    // Misses are skipped; only rows that hit are checked here.
    if (!RunCase(c, collision)) continue;
    EXPECT_TRUE(std::isfinite(collision.time));
    // The squared length is checked instead of the length, so no sqrt is needed. The 1e-5
    // tolerance covers normals built from rounded square roots.
    EXPECT_NEAR(collision.nx * collision.nx + collision.ny * collision.ny + collision.nz * collision.nz, 1.0f, 1e-5f);
  }
}

// Two triangles met at exactly the same time and point: the plane z = 0 (normal -z) and the plane
// x = 0.25 (normal +x), with a diagonal ray through (0.25, 0.25, 0) at time 0.5.
TEST(SweptTests, TieAtEqualTimeGoesToTheLaterTested) {
  // At t = 0.5 the line is at (1.25 - 1, 0.25, -1 + 1) = (0.25, 0.25, 0). That point is inside the
  // floor triangle and on the wall plane.
  const Line line{1.25f, 0.25f, -1, -2, 0, 2};
  const Vector floor[3] = {kT0, kT1, kT2};
  // The corners lie in the plane x = 0.25, are ordered so that its normal is +x, and span y and z
  // widely around the contact point.
  const Vector wall[3] = {{0.25f, -1, -1}, {0.25f, 2, -1}, {0.25f, -1, 2}};

  Collision floor_last;
  // The wall is accepted first, and the floor at the same time 0.5 then replaces it. Equal time
  // counts as a hit, as in AcceptHit's "same time" row.
  ASSERT_TRUE(SweptTriangleTest(floor_last, line, 0, wall[0], wall[1], wall[2]));
  ASSERT_TRUE(SweptTriangleTest(floor_last, line, 0, floor[0], floor[1], floor[2]));
  EXPECT_EQ(floor_last.time, 0.5f);
  EXPECT_EQ(floor_last.nz, -1.0f);
  EXPECT_EQ(floor_last.nx, 0.0f);

  Collision wall_last;
  // The same pair in reverse order, so that the wall is the one that overwrites.
  ASSERT_TRUE(SweptTriangleTest(wall_last, line, 0, floor[0], floor[1], floor[2]));
  ASSERT_TRUE(SweptTriangleTest(wall_last, line, 0, wall[0], wall[1], wall[2]));
  EXPECT_EQ(wall_last.time, 0.5f);
  EXPECT_EQ(wall_last.nx, 1.0f);
  EXPECT_EQ(wall_last.nz, 0.0f);
}

// One AcceptHit proposal: time t and normal n, plus whether a record holding 0.5 should take them.
struct AcceptCase {
  const char* name;
  float t;
  Vector n;
  bool accepted;
};

// Line from (0, 0, 0) along +z; the record holds time 0.5.
const AcceptCase kAcceptCases[] = {
    {"earlier contact", 0.25f, {0, 0, -1}, true},
    {"same time", 0.5f, {0, 0, -1}, true},
    {"later contact", 0.75f, {0, 0, -1}, false},
    {"motion along the surface", 0.25f, {1, 0, 0}, false},
    {"motion away from the surface", 0.25f, {0, 0, 1}, false},
    {"start 0.001 behind the plane", -0.0005f, {0, 0, -1}, true},
    {"start 0.002 behind the plane", -0.001f, {0, 0, -1}, false},
    {"NaN time", std::nanf(""), {0, 0, -1}, false},
    {"minus infinite time", -INFINITY, {0, 0, -1}, false},
    {"NaN normal", 0.25f, {std::nanf(""), 0, -1}, false},
};

TEST(AcceptHit, TakesEarlierOrEqualContactsAgainstTheMotion) {
  // Length 2 along +z. Time -0.0005 is a start 0.001 behind the plane, and -0.001 is 0.002 behind,
  // so the accepted depth lies between them. Normal (1, 0, 0) is perpendicular to the motion and
  // (0, 0, 1) points along it; both are refused.
  const Line line{0, 0, 0, 0, 0, 2};
  for (const AcceptCase& c : kAcceptCases) {
    SCOPED_TRACE(c.name);
    Collision collision;
    collision.time = 0.5f;
    EXPECT_EQ(AcceptHit(collision, line, c.t, c.n), c.accepted);
    // A refused proposal leaves both the time and the normal as they were.
    EXPECT_EQ(collision.time, c.accepted ? c.t : 0.5f);
    EXPECT_EQ(collision.nz, c.accepted ? c.n.z : 0.0f);
  }
}

// Non-finite lines (an unprojection gone wrong) must not leave NaN in the record.
TEST(SweptTests, NonFiniteLinesNeverHit) {
  // Each line runs through all three tests on one shared record. Their results are ignored; only
  // whether the record stays finite matters.
  const float nan = std::nanf("");
  // 1e-45f rounds to the smallest positive subnormal float, whose reciprocal exceeds the float
  // range.
  const Line lines[] = {{nan, 0, -1, 0, 0, 2}, {0, 0, -1, 0, 0, nan}, {0, 0, -INFINITY, 0, 0, INFINITY},
                        {0.25f, 0.25f, -1, 0, 0, 1e-45f}};
  for (const Line& line : lines) {
    for (float r : {0.0f, 0.5f}) {
      Collision collision;
      SweptTriangleTest(collision, line, r, kT0, kT1, kT2);
      SweptSphereTest(collision, line, r, {0, 0, 0}, 1);
      SweptBoxTest(collision, line, r, {-1, -1, -1}, {1, 1, 1});
      EXPECT_TRUE(std::isfinite(collision.time));
      EXPECT_TRUE(std::isfinite(collision.nx) && std::isfinite(collision.ny) && std::isfinite(collision.nz));
    }
  }
}

// Edges and corners only matter for a swept sphere: a ray that misses the face takes no edge frame.
TEST(SweptTests, RaysRunNoEdgeTests) {
  // MatrixPool.counter is the measure here: any edge work on a ray would raise it.
  const uint32_t before = MatrixPool.counter;
  Collision collision;
  EXPECT_FALSE(SweptTriangleTest(collision, {0.5f, 0.5001f, -1, 0, 0, 2}, 0, kT0, kT1, kT2));
  EXPECT_FALSE(SweptBoxTest(collision, {1.01f, 0, -3, 0, 0, 4}, 0, {-1, -1, -1}, {1, 1, 1}));
  EXPECT_EQ(MatrixPool.counter, before);
  // A sphere that passes wide of the triangle must go through its edge tests.
  EXPECT_FALSE(SweptTriangleTest(collision, {1, 1, -2, 0, 0, 4}, 0.5f, kT0, kT1, kT2));
  // Exactly three more pool entries are expected for the missed triangle.
  EXPECT_EQ(MatrixPool.counter, before + 3);
}

// A ray grazing the edge between faces +x and -y: +x accepts at 0.49994, and rounding puts the
// later -y plane at 0.5, beyond the new best. Stopping there must still report the accepted face,
// or the caller would keep a changed record while believing this box missed.
TEST(SweptTests, BoxReportsAnAcceptedFaceWhenALaterFaceEndsTheTest) {
  const Vector box_min{-0x1.5bfc08p+1f, -0x1.6d03d8p+0f, -0x1.079ccp-1f};
  const Vector box_max{0x1.507438p+0f, 0x1.1efa84p+0f, 0x1.2eef3ep+1f};
  const Line line{0x1.233ee2p+2f, -0x1.6d1b58p+0f, -0x1.030db2p+3f, -0x1.9e514cp+2f, 0x1.78p-11f, 0x1.4ec982p+4f};
  Collision collision;
  ASSERT_TRUE(SweptBoxTest(collision, line, 0, box_min, box_max));
  // A time below 0.5 with normal +x shows that the accepted +x face is reported, not the later -y
  // plane.
  EXPECT_LT(collision.time, 0.5f);
  EXPECT_EQ(collision.nx, 1.0f);

  CollisionInfo info;
  // Target radius 1 with the same box as above. Method 3 is the box method, as in kEntityCases,
  // and the identity transform leaves the box where it is.
  UpdateCollisionInfo(info, 1, box_min.x, box_min.y, box_min.z, box_max.x, box_max.y, box_max.z);
  Collision through_entity;
  EXPECT_TRUE(CollideEntity(line, 0, Transform{}, nullptr, 3, through_entity, info));
  // Exact equality: going through CollideEntity must give the same time bit for bit as the direct
  // box test.
  EXPECT_EQ(through_entity.time, collision.time);
}

// i, j and k are the axis columns and position is the translation. Axis lengths carry the scale.
Transform Placed(Vector i, Vector j, Vector k, Vector position) { return {{i, j, k}, position}; }

struct EntityCase {
  const char* name;
  // Rows use 0 to 4: 1 sphere, 2 polygons through the collider, 3 box; 0 and 4 never hit.
  int method;
  Transform transform;
  Line line;
  bool hit;
  float t;
  Vector n;
};

// info: target radius 1, box (-1, -1, -2) .. (1, 1, 2); collider: one triangle at local z = 1
// facing -z with corners (0, 0), (0, 1), (1, 0).
const EntityCase kEntityCases[] = {
    {"sphere at the position", 1, Placed({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 5}), {0, 0, 0, 0, 0, 10}, true, 0.4f,
     {0, 0, -1}},
    {"sphere ignores the entity's scale", 1, Placed({5, 0, 0}, {0, 5, 0}, {0, 0, 5}, {0, 0, 5}), {0, 0, 0, 0, 0, 10},
     true, 0.4f, {0, 0, -1}},
    {"polygons take the full transform with scale", 2, Placed({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, 0}),
     {1.5f, 0.2f, 0, 0, 0, 10}, true, 0.2f, {0, 0, -1}},
    {"unscaled polygons miss where the scaled ones hit", 2, Placed({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}),
     {1.5f, 0.2f, 0, 0, 0, 10}, false, 0, {}},
    {"box turned 90 degrees about y meets a ray along x with its local z face", 3,
     Placed({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}), {-5, 0, 0, 10, 0, 0}, true, 0.3f, {-1, 0, 0}},
    {"box ignores the entity's scale", 3, Placed({0, 0, -3}, {0, 3, 0}, {3, 0, 0}, {0, 0, 0}), {-5, 0, 0, 10, 0, 0},
     true, 0.3f, {-1, 0, 0}},
    {"box follows the entity's position", 3, Placed({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 10, 0}),
     {0, 5, 0, 0, 10, 0}, true, 0.4f, {0, -1, 0}},
    {"box with an axis of scale 0 misses", 3, Placed({1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}),
     {0, -5, 0, 0, 10, 0}, false, 0, {}},
    {"method 0 never hits", 0, Placed({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 5}), {0, 0, 0, 0, 0, 10}, false, 0, {}},
    {"method 4 never hits", 4, Placed({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 5}), {0, 0, 0, 0, 0, 10}, false, 0, {}},
};

// Worked rows. A sphere of radius 1 at (0, 0, 5) stops a ray over z 0..10 at z 4, so t = 0.4.
// Scale 2 puts the triangle at z 2 with legs of 2; (1.5, 0.2) is inside since 1.5 + 0.2 <= 2,
// giving t = 0.2, while unscaled 1.7 > 1 misses. In the turned box, k maps local z -2..2 onto
// world x, and a ray from x -5 meets x -2 at t = 0.3.
TEST(CollideEntity, ChoosesTheTestByMethod) {
  MeshInfo info;
  const uint16_t corners[3] = {0, 1, 2};
  // The three corners (0, 0, 1), (0, 1, 1) and (1, 0, 1), at local z 1.
  const float coordinates[9] = {0, 0, 1, 0, 1, 1, 1, 0, 1};
  MeshInfoAddSurface(info, 1, 3, corners, coordinates, 1);
  // FreeMeshCollider releases the collider when the test ends, including after a failed ASSERT.
  std::unique_ptr<MeshCollider, void (*)(MeshCollider*)> collider(CreateMeshCollider(info), FreeMeshCollider);

  CollisionInfo target;
  // Radius 1 and box (-1, -1, -2) .. (1, 1, 2), shared by every row.
  UpdateCollisionInfo(target, 1.0f, -1, -1, -2, 1, 1, 2);
  for (const EntityCase& c : kEntityCases) {
    SCOPED_TRACE(c.name);
    Collision collision;
    EXPECT_EQ(CollideEntity(c.line, 0, c.transform, collider.get(), c.method, collision, target), c.hit);
    if (c.hit) {
      ExpectContact(collision, c.t, c.n);
    } else {
      // A fresh record's time is 1, and a miss must leave it unchanged.
      EXPECT_EQ(collision.time, 1.0f);
      EXPECT_EQ(collision.nx, 0.0f);
    }
  }
}

// Method 2 needs a collider. With nullptr there is nothing to test, so the call misses.
TEST(CollideEntity, PolygonMethodWithoutColliderMisses) {
  CollisionInfo target;
  Collision collision;
  const Transform identity;
  EXPECT_FALSE(CollideEntity({0.25f, 0.25f, 0, 0, 0, 10}, 0, identity, nullptr, 2, collision, target));
  // The record keeps its default time of 1, which shows that nothing was written.
  EXPECT_EQ(collision.time, 1.0f);
}

}  // namespace
