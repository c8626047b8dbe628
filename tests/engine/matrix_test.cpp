// Tests for TMatrix: layout, composition order, rotation steps and the rigid-body inverse.
#include "engine/matrix.h"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

namespace {

using Point = std::array<float, 3>;

// Row-vector convention: (x, y, z, 1) times the matrix.
Point TransformPoint(const TMatrix& m, const Point& p) {
  // Treats the point as (x, y, z, 1): each output component is the point dotted with column j plus
  // the translation row entry m[3][j]. Column 3 is never read, so there is no w or divide. For
  // example, identity translated by (1, 2, 3) maps (10, 20, 30) to (11, 22, 33).
  Point out{};
  for (int j = 0; j < 3; ++j) out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
  return out;
}

void ExpectPointNear(const Point& actual, const Point& expected, float tolerance = 1e-5f) {
  // Uses an absolute tolerance per component, so larger coordinates get no extra slack.
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(actual[j], expected[j], tolerance) << "component " << j;
}

void ExpectMatrixNear(const TMatrix& actual, const TMatrix& expected, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r) {
    // Checks all sixteen elements, column 3 included, so callers must set the expected column 3
    // themselves.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << "[" << r << "][" << c << "]";
  }
}

TMatrix RigidMatrix(float tx, float ty, float tz, float pitch, float yaw, float roll) {
  // Translate first, then Rotate. Because each operation acts on the point before what the matrix
  // already held, a point is rotated and then moved by (tx, ty, tz). Row 3 keeps the translation,
  // since rotations leave that row alone.
  TMatrix m;
  m.LoadIdentity();
  m.Translate(tx, ty, tz);
  m.Rotate(pitch, yaw, roll);
  return m;
}

}  // namespace

TEST(Matrix, NewMatrixIsZeroAndStoredRowByRow) {
  TMatrix m;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.Data()[i], 0.0f) << "element " << i;
  m[2][1] = 5.0f;
  m.grid[3][0] = 7.0f;
  // Storage is row-major with index r * 4 + c: element [2][1] is Data()[9] and [3][0] is
  // Data()[12].
  EXPECT_EQ(m.Data()[2 * 4 + 1], 5.0f);
  EXPECT_EQ(m.Data()[3 * 4 + 0], 7.0f);
  static_assert(sizeof(TMatrix) == 16 * sizeof(float), "handed to OpenGL as 16 packed floats");
}

TEST(Matrix, IdentityThenTranslateFillsTheTranslationRow) {
  TMatrix m;
  m.LoadIdentity();
  m.Translate(1, 2, 3);
  const float row3[4] = {1, 2, 3, 1};
  // Translate on identity writes the offset into row 3 and keeps [3][3] at 1.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(m[3][c], row3[c]);
  ExpectPointNear(TransformPoint(m, {10, 20, 30}), {11, 22, 33});
}

TEST(Matrix, SingleRotationStepsOnIdentity) {
  struct Case {
    const char* name;
    void (*apply)(TMatrix&);
    Point row0, row1, row2;
  };
  const Case cases[] = {
      // Local x turns to -z, local z to +x.
      {"Rotate yaw 90", [](TMatrix& m) { m.Rotate(0, 90, 0); }, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {"RotateYaw 90", [](TMatrix& m) { m.RotateYaw(90); }, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {"RotatePitch 90", [](TMatrix& m) { m.RotatePitch(90); }, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {"RotateRoll 90", [](TMatrix& m) { m.RotateRoll(90); }, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {"RotateYaw -90", [](TMatrix& m) { m.RotateYaw(-90); }, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
      {"RotateRoll 180", [](TMatrix& m) { m.RotateRoll(180); }, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMatrix m;
    m.LoadIdentity();
    // Translating first gives row 3 non-zero values, so the checks below can show that the
    // rotation leaves them untouched.
    m.Translate(4, 5, 6);
    c.apply(m);
    // Row i is the image of local axis i. For yaw 90, row 0 (0, 0, -1) says +x now points to -z.
    ExpectPointNear({m[0][0], m[0][1], m[0][2]}, c.row0);
    ExpectPointNear({m[1][0], m[1][1], m[1][2]}, c.row1);
    ExpectPointNear({m[2][0], m[2][1], m[2][2]}, c.row2);
    // Rotations never touch the translation row or column 3.
    EXPECT_EQ(m[3][0], 4.0f);
    EXPECT_EQ(m[3][1], 5.0f);
    EXPECT_EQ(m[3][2], 6.0f);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(m[r][3], r == 3 ? 1.0f : 0.0f);
  }
}

TEST(Matrix, RotateRollsThenPitchesThenYawsAPoint) {
  TMatrix m;
  m.LoadIdentity();
  m.Rotate(90, 90, 90);
  // Roll 90 sends +x to +y, pitch 90 sends +y to +z, yaw 90 sends +z to +x.
  ExpectPointNear(TransformPoint(m, {1, 0, 0}), {1, 0, 0});
  // +y: roll gives -x, pitch keeps -x, yaw gives +z.
  ExpectPointNear(TransformPoint(m, {0, 1, 0}), {0, 0, 1});
}

TEST(Matrix, OperationsActBeforeWhatTheMatrixHeld) {
  // Translate after a yaw moves along the rotated local axis.
  TMatrix turned;
  turned.LoadIdentity();
  turned.RotateYaw(90);
  turned.Translate(1, 0, 0);
  // The (1, 0, 0) step is taken in the yawed frame, so it lands at (0, 0, -1) rather than (1, 0,
  // 0).
  ExpectPointNear(TransformPoint(turned, {0, 0, 0}), {0, 0, -1});

  // Scale after a translation scales the point first; the translation row stays.
  TMatrix scaled;
  scaled.LoadIdentity();
  scaled.Translate(5, 0, 0);
  scaled.Scale(2, 3, 4);
  EXPECT_EQ(scaled[3][0], 5.0f);
  // (1, 1, 1) is scaled to (2, 3, 4) and then moved by the unchanged row 3 offset (5, 0, 0),
  // giving (7, 3, 4).
  ExpectPointNear(TransformPoint(scaled, {1, 1, 1}), {7, 3, 4});
}

TEST(Matrix, MultiplyAppliesTheArgumentFirst) {
  const TMatrix parent = RigidMatrix(10, 0, 0, 0, 90, 0);
  const TMatrix child = RigidMatrix(0, 2, 3, 30, -20, 45);
  TMatrix global = parent;
  // After this, a point goes through child first and then parent, which is how a child's global
  // matrix is built from its parent's.
  global.Multiply(child);
  const Point points[] = {{0, 0, 0}, {1, 0, 0}, {-2, 5, 0.5f}};
  for (const Point& p : points) {
    ExpectPointNear(TransformPoint(global, p), TransformPoint(parent, TransformPoint(child, p)), 1e-4f);
  }
}

TEST(Matrix, MultiplyWithItselfSquaresTheAffinePart) {
  TMatrix m = RigidMatrix(1, 2, 3, 0, 30, 0);
  // The scale makes the matrix non-rigid, so squaring tests general affine composition.
  m.Scale(2, 2, 2);
  const TMatrix before = m;
  m.Multiply(m);
  const Point p{0.5f, -1, 2};
  ExpectPointNear(TransformPoint(m, p), TransformPoint(before, TransformPoint(before, p)), 1e-4f);
}

TEST(Matrix, MultiplyNeverWritesColumnThreeEvenWithItself) {
  TMatrix m = RigidMatrix(1, 2, 3, 10, 30, -5);
  m[0][3] = 0.25f;
  m[1][3] = -3.0f;
  m[2][3] = 9.0f;
  // Non-standard column 3 values make any write to that column visible.
  m[3][3] = 2.0f;
  const TMatrix before = m;
  TMatrix from_copy = m;
  from_copy.Multiply(before);
  m.Multiply(m);
  // Aliasing: all results are computed before any is stored.
  EXPECT_EQ(m, from_copy);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(m[r][3], before[r][3]);
}

TEST(Matrix, InverseUndoesRigidTransforms) {
  struct Case {
    float tx, ty, tz, pitch, yaw, roll;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},        {1, 2, 3, 0, 0, 0},       {0, 0, 0, 30, 0, 0},
      {-5, 0.5f, 8, 10, 200, -45}, {100, -50, 25, 89, -179, 179}, {0.1f, 0.2f, 0.3f, -60, 45, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t(" << c.tx << "," << c.ty << "," << c.tz << ") r(" << c.pitch << ","
                                    << c.yaw << "," << c.roll << ")");
    TMatrix m = RigidMatrix(c.tx, c.ty, c.tz, c.pitch, c.yaw, c.roll);
    // Column 3 of the input is ignored by the construction.
    m[0][3] = 0.5f;
    m[2][3] = -2.0f;
    m[3][3] = 4.0f;
    const TMatrix inverse = m.Inverse();
    EXPECT_EQ(m[3][3], 4.0f);  // the receiver is unchanged
    TMatrix product = m;
    product.Multiply(inverse);  // inverse x m
    TMatrix expected = TMatrix::Identity();
    for (int r = 0; r < 4; ++r) expected[r][3] = m[r][3];  // Multiply leaves column 3 of the receiver
    ExpectMatrixNear(product, expected, 2e-4f);
    // The inverse gets a standard column 3 whatever the input held there.
    for (int r = 0; r < 4; ++r) EXPECT_EQ(inverse[r][3], r == 3 ? 1.0f : 0.0f);
    const Point p{3, -4, 5};
    // The round trip p to m to inverse must return p. The tolerance is widened because
    // translations of up to 100 magnify rounding.
    ExpectPointNear(TransformPoint(inverse, TransformPoint(m, p)), p, 2e-4f);
  }
}

TEST(Matrix, CopyAndOverwriteTakeAllSixteenElements) {
  TMatrix source;
  // Sixteen distinct values from -7.5 to 7.5 make any swapped or missed element show.
  for (int i = 0; i < 16; ++i) source.Data()[i] = static_cast<float>(i) - 7.5f;
  TMatrix target = TMatrix::Identity();
  target.Overwrite(source);
  EXPECT_EQ(target, source);
  TMatrix copy = source.Copy();
  copy[1][1] = 42.0f;
  // [1][1] is Data()[5], so the source still holds -2.5 after the copy is changed.
  EXPECT_EQ(source[1][1], 5.0f - 7.5f);  // a copy is independent
  // Overwriting from itself must leave every element as it was.
  target.Overwrite(target);
  EXPECT_EQ(target, source);
}

TEST(Matrix, RotateKeepsRowsOrthonormalOverAGridOfAngles) {
  // Nine pitches, nine yaws and seven rolls give 567 rotations. The ASSERT checks stop the test at
  // the first bad one.
  for (float pitch = -180; pitch <= 180; pitch += 45) {
    for (float yaw = -180; yaw <= 180; yaw += 45) {
      for (float roll = -180; roll <= 180; roll += 60) {
        TMatrix m;
        m.LoadIdentity();
        m.Rotate(pitch, yaw, roll);
        for (int a = 0; a < 3; ++a) {
          for (int b = 0; b < 3; ++b) {
            // Dot products of rows a and b: orthonormal rows give 1 on the diagonal and 0
            // elsewhere.
            const float dot = m[a][0] * m[b][0] + m[a][1] * m[b][1] + m[a][2] * m[b][2];
            ASSERT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5f) << pitch << " " << yaw << " " << roll;
          }
        }
        // Determinant +1: a rotation, never a reflection.
        const Point x{m[0][0], m[0][1], m[0][2]}, y{m[1][0], m[1][1], m[1][2]}, z{m[2][0], m[2][1], m[2][2]};
        // Computed as the scalar triple product x · (y × z).
        const float det = x[0] * (y[1] * z[2] - y[2] * z[1]) - x[1] * (y[0] * z[2] - y[2] * z[0]) +
                          x[2] * (y[0] * z[1] - y[1] * z[0]);
        ASSERT_NEAR(det, 1.0f, 1e-5f) << pitch << " " << yaw << " " << roll;
      }
    }
  }
}
