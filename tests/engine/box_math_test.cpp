// Tests for the axis-aligned box helpers.
#include "engine/box_math.h"

#include <gtest/gtest.h>

namespace {

// Groups the six floats that the box helpers take as separate arguments.
struct Box {
  float min[3];
  float max[3];
};

// Passes both boxes to BoxesOverlap as min x, y, z then max x, y, z, first a and then b.
int Overlap(const Box& a, const Box& b) {
  return BoxesOverlap(a.min[0], a.min[1], a.min[2], a.max[0], a.max[1], a.max[2], b.min[0], b.min[1], b.min[2],
                      b.max[0], b.max[1], b.max[2]);
}

// Compares exactly, with no tolerance; a failure message names the axis.
void ExpectBox(const Box& actual, const Box& expected) {
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(actual.min[axis], expected.min[axis]) << "axis " << axis;
    EXPECT_EQ(actual.max[axis], expected.max[axis]) << "axis " << axis;
  }
}

}  // namespace

// Min and max are chosen separately on each axis. In the second case x comes from b's corner, y
// from a's, and equal z gives a flat box.
TEST(BoxMath, BoxFromCornersOrdersEachAxis) {
  struct Case {
    float a[3];
    float b[3];
    Box expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 2, 3}, {{0, 0, 0}, {1, 2, 3}}},
      {{5, -1, 2}, {-5, 1, 2}, {{-5, -1, 2}, {5, 1, 2}}},   // mixed order, equal z
      {{-1, -2, -3}, {-4, -5, -6}, {{-4, -5, -6}, {-1, -2, -3}}},
  };
  for (const Case& c : cases) {
    Box box{};
    BoxFromCorners(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2], box.min[0], box.min[1], box.min[2], box.max[0],
                   box.max[1], box.max[2]);
    ExpectBox(box, c.expected);
  }
}

// The x values 1, -4 and 2 give -4 .. 2, the y values -2, 5 and 2 give -2 .. 5, and the z values
// 3, 0 and -6 give -6 .. 3.
TEST(BoxMath, TriangleBoxBoundsAllThreePoints) {
  Box box{{99, 99, 99}, {-99, -99, -99}};  // stale values must be replaced, not merged
  TriangleBox(1, -2, 3, -4, 5, 0, 2, 2, -6, box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]);
  ExpectBox(box, {{-4, -2, -6}, {2, 5, 3}});

  // A degenerate triangle (all three points equal) gives a point box.
  TriangleBox(7, 8, 9, 7, 8, 9, 7, 8, 9, box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]);
  ExpectBox(box, {{7, 8, 9}, {7, 8, 9}});
}

// Touching faces and corners count as overlap. Every case is checked in both argument orders. The
// z-only case overlaps on x and y, so only the z test can separate the boxes.
TEST(BoxMath, BoxesOverlapOnEveryAxisTouchingIncluded) {
  const Box unit{{0, 0, 0}, {1, 1, 1}};
  struct Case {
    const char* name;
    Box other;
    int expected;
  };
  const Case cases[] = {
      {"shared face", {{1, 0, 0}, {2, 1, 1}}, 1},
      {"shared corner", {{1, 1, 1}, {2, 2, 2}}, 1},
      {"contained", {{0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}}, 1},
      {"containing", {{-5, -5, -5}, {5, 5, 5}}, 1},
      {"apart on x", {{1.01f, 0, 0}, {2, 1, 1}}, 0},
      {"apart on y", {{0, -2, 0}, {1, -0.01f, 1}}, 0},
      {"apart on z only", {{0, 0, 1.5f}, {1, 1, 3}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Overlap(unit, c.other), c.expected);
    EXPECT_EQ(Overlap(c.other, unit), c.expected);
  }
}

// The test measures the distance from the centre to the nearest point of the box. At (2, 2, 2)
// that point is the corner (1, 1, 1), at sqrt(3). At (-1, -1, 0.5) it is the edge point (0, 0,
// 0.5), at sqrt(2) ~ 1.414 < 1.5.
TEST(BoxMath, SphereBoxOverlapUsesDistanceToTheBox) {
  struct Case {
    const char* name;
    float centre[3];
    float radius;
    int expected;
  };
  // Box [0, 1] on every axis.
  const Case cases[] = {
      {"centre inside, zero radius", {0.5f, 0.5f, 0.5f}, 0, 1},
      {"touching a face", {3, 0.5f, 0.5f}, 2, 1},
      {"short of a face", {3, 0.5f, 0.5f}, 1.99f, 0},
      {"below the box", {0.5f, -2, 0.5f}, 1.5f, 0},
      {"near a corner, reaching", {2, 2, 2}, 1.75f, 1},   // distance sqrt(3) ~ 1.732
      {"near a corner, short", {2, 2, 2}, 1.7f, 0},       // within reach of each face plane but not the corner
      {"near an edge", {-1, -1, 0.5f}, 1.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SphereBoxOverlap(0, 0, 0, 1, 1, 1, c.centre[0], c.centre[1], c.centre[2], c.radius), c.expected);
  }
}
