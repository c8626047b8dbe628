// Tests for TQuaternion: matrix and Euler conversion, snapping, and spherical interpolation.
#include "engine/quaternion.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/degrees.h"

namespace {

// Stored w first, while TQuaternion::Slerp takes and writes x, y, z, w, so the calls below reorder
// the fields.
struct Quat {
  float w, x, y, z;
};

// Hamilton product; QuatToMat(a * b) is QuatToMat(a) times QuatToMat(b) as 3 x 3 grids.
Quat Product(const Quat& a, const Quat& b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// Unit quaternion for a turn about a unit axis, the half angle going into w; 90 degrees about z
// gives w = z = cos 45 ≈ 0.7071.
Quat AxisAngle(float ax, float ay, float az, double degrees) {
  const float c = static_cast<float>(CosDeg(degrees / 2));
  const float s = static_cast<float>(SinDeg(degrees / 2));
  return {c, ax * s, ay * s, az * s};
}

// The rotation that TMatrix::Rotate(pitch, yaw, roll) builds: each of its steps is a standard
// rotation by the negated angle, roll in front of pitch in front of yaw.
Quat FromRotate(float pitch, float yaw, float roll) {
  return Product(Product(AxisAngle(0, 0, 1, -roll), AxisAngle(1, 0, 0, -pitch)), AxisAngle(0, 1, 0, -yaw));
}

// Wraps a difference into -180 .. 180, so 179 against -179 gives fmod 358, which becomes -2.
float AngleDifference(float a, float b) {
  float d = std::fmod(a - b, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

}  // namespace

// QuatToMat overwrites the 3 x 3 rotation block, returns 0, and leaves the row-3 translation and
// [0][3] as they were.
TEST(Quaternion, IdentityWritesRotationOnlyAndKeepsTranslation) {
  TMatrix m;
  m[3][0] = 4;
  m[3][1] = 5;
  m[3][2] = 6;
  m[0][3] = 0.5f;
  m[1][1] = 99;  // stale rotation is overwritten
  EXPECT_EQ(TQuaternion::QuatToMat(1, 0, 0, 0, m), 0);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m[r][c], r == c ? 1.0f : 0.0f) << r << "," << c;
  }
  EXPECT_EQ(m[3][3], 1.0f);
  EXPECT_EQ(m[3][0], 4.0f);
  EXPECT_EQ(m[3][1], 5.0f);
  EXPECT_EQ(m[3][2], 6.0f);
  EXPECT_EQ(m[0][3], 0.5f);
}

// The band is symmetric: a negative z flips the sign of the element but is cleared the same way.
TEST(Quaternion, QuatToMatSnapsOnlyStrictlyTinyElements) {
  // With w = 1 and a small z, elements [0][1] and [1][0] are -2z and +2z.
  struct Case {
    float z;
    float expected_01;
  };
  const Case cases[] = {
      {0.000025f, 0.0f},          // 0.00005 is cleared
      {0.00004999f, 0.0f},        // just inside the band
      {0.00005f, -0.0001f},       // 0.0001 itself stays (strict bound)
      {0.0001f, -0.0002f},
      {-0.000025f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "z " << c.z);
    TMatrix m;
    TQuaternion::QuatToMat(1, 0, 0, c.z, m);
    EXPECT_EQ(m[0][1], c.expected_01);
    EXPECT_EQ(m[1][0], -c.expected_01);
  }
}

// With x 2 and y, z 0, [0][0] = 1 - 2(y² + z²) stays 1 and [1][1] = 1 - 2(x² + z²) = 1 - 8 = -7;
// the length-2 input is used as given.
TEST(Quaternion, QuatToMatDoesNotNormalise) {
  TMatrix m;
  TQuaternion::QuatToMat(0, 2, 0, 0, m);
  EXPECT_EQ(m[0][0], 1.0f);
  EXPECT_EQ(m[1][1], -7.0f);
  EXPECT_EQ(m[2][2], -7.0f);
}

// The outputs start at 9 to show that QuatToEuler writes all three.
TEST(Quaternion, QuatToEulerOfIdentityIsZero) {
  float pitch = 9, yaw = 9, roll = 9;
  EXPECT_EQ(TQuaternion::QuatToEuler(1, 0, 0, 0, pitch, yaw, roll), 0);
  EXPECT_EQ(pitch, 0.0f);
  EXPECT_EQ(yaw, 0.0f);
  EXPECT_EQ(roll, 0.0f);
}

// 294 angle sets; pitches stop at ±85, away from ±90, where yaw and roll can no longer be told
// apart.
TEST(Quaternion, AgreesWithRotateOverAGridOfAngles) {
  const float pitches[] = {-85, -45, -10, 0, 30, 60, 85};
  const float yaws[] = {-170, -90, -30, 0, 45, 120, 180};
  const float rolls[] = {-150, -60, 0, 20, 90, 170};
  for (float pitch : pitches) {
    for (float yaw : yaws) {
      for (float roll : rolls) {
        SCOPED_TRACE(testing::Message() << "pitch " << pitch << " yaw " << yaw << " roll " << roll);
        TMatrix rotated;
        rotated.LoadIdentity();
        rotated.Rotate(pitch, yaw, roll);
        const Quat q = FromRotate(pitch, yaw, roll);
        TMatrix converted;
        converted.LoadIdentity();
        TQuaternion::QuatToMat(q.w, q.x, q.y, q.z, converted);
        for (int r = 0; r < 3; ++r) {
          // The tolerance of 2e-4 is wider than the 0.0001 snapping band, so elements QuatToMat
          // clears still match.
          for (int c = 0; c < 3; ++c) ASSERT_NEAR(converted[r][c], rotated[r][c], 2e-4f) << r << "," << c;
        }
        // The extraction reads the matrix's own (OpenGL) pitch, which is the negated scene pitch.
        float p = 0, y = 0, r = 0;
        TQuaternion::QuatToEuler(q.w, q.x, q.y, q.z, p, y, r);
        ASSERT_NEAR(AngleDifference(p, -pitch), 0.0f, 0.02f);
        ASSERT_NEAR(AngleDifference(y, yaw), 0.0f, 0.02f);
        ASSERT_NEAR(AngleDifference(r, roll), 0.0f, 0.02f);
      }
    }
  }
}

// Slerp returns 1 when it copies the first input and 0 when it blends; inputs on opposite
// hemispheres, or B = -A, stand for the same rotation, so A or B is the expected result.
TEST(Quaternion, SlerpEndpointsAndSpecialCases) {
  const Quat a = AxisAngle(0, 1, 0, 40);
  const Quat b = AxisAngle(0.6f, 0, 0.8f, 100);
  const Quat neg_b{-b.w, -b.x, -b.y, -b.z};
  // Every component differs from a by less than 0.001, the copy threshold shown in the next test.
  const Quat near_a{a.w + 0.0009f, a.x - 0.0009f, a.y + 0.0005f, a.z};
  const Quat neg_a{-a.w, -a.x, -a.y, -a.z};
  struct Case {
    const char* name;
    Quat from, to;
    float t;
    Quat expected;
    int result;
  };
  const Case cases[] = {
      {"t 0 gives A", a, b, 0.0f, a, 0},
      {"t 1 gives B", a, b, 1.0f, b, 0},
      {"t 1 on the far hemisphere gives -B", a, neg_b, 1.0f, b, 0},
      {"nearly equal copies A", a, near_a, 0.7f, a, 1},
      {"B = -A is the same rotation", a, neg_a, 0.3f, a, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float cx = 0, cy = 0, cz = 0, cw = 0;
    const int result = TQuaternion::Slerp(c.from.x, c.from.y, c.from.z, c.from.w, c.to.x, c.to.y, c.to.z, c.to.w, cx,
                                          cy, cz, cw, c.t);
    EXPECT_EQ(result, c.result);
    EXPECT_NEAR(cw, c.expected.w, 1e-6f);
    EXPECT_NEAR(cx, c.expected.x, 1e-6f);
    EXPECT_NEAR(cy, c.expected.y, 1e-6f);
    EXPECT_NEAR(cz, c.expected.z, 1e-6f);
  }
}

TEST(Quaternion, SlerpCopyOfNearlyEqualInputIsExact) {
  float cx = 0, cy = 0, cz = 0, cw = 0;
  // 0.1005 differs from 0.1 by 0.0005, under 0.001, so the first input comes back unchanged.
  EXPECT_EQ(TQuaternion::Slerp(0.1f, 0.2f, 0.3f, 0.9f, 0.1005f, 0.2f, 0.3f, 0.9f, cx, cy, cz, cw, 0.5f), 1);
  EXPECT_EQ(cx, 0.1f);
  EXPECT_EQ(cy, 0.2f);
  EXPECT_EQ(cz, 0.3f);
  EXPECT_EQ(cw, 0.9f);
  // A difference of exactly 0.001 or more on any component blends instead.
  EXPECT_EQ(TQuaternion::Slerp(0, 0, 0, 1, 0, 0.002f, 0, 1, cx, cy, cz, cw, 0.5f), 0);
}

TEST(Quaternion, SlerpFollowsTheArcAtConstantSpeed) {
  const Quat a{1, 0, 0, 0};
  const Quat b = AxisAngle(0, 0, 1, 90);
  for (float t : {0.25f, 0.5f, 0.9f}) {
    SCOPED_TRACE(testing::Message() << "t " << t);
    float cx = 0, cy = 0, cz = 0, cw = 0;
    TQuaternion::Slerp(a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w, cx, cy, cz, cw, t);
    const Quat expected = AxisAngle(0, 0, 1, 90 * t);
    EXPECT_NEAR(cw, expected.w, 1e-5f);
    EXPECT_NEAR(cz, expected.z, 1e-5f);
    EXPECT_EQ(cx, 0.0f);
    EXPECT_EQ(cy, 0.0f);
  }
}

TEST(Quaternion, SlerpNeverProducesNaN) {
  // Nearly parallel (linear blend) and unnormalised inputs whose dot product exceeds 1.
  struct Case {
    Quat a, b;
  };
  // The second case's dot product is 4, outside acos's range of -1 .. 1, and the fourth has a
  // zero-length input.
  const Case cases[] = {
      {{1, 0, 0, 0}, {0.999999f, 0.0015f, 0, 0}},
      {{2, 0, 0, 0}, {2, 0, 0.01f, 0}},
      {{1, 0, 0, 0}, {0, 1, 0, 0}},  // orthogonal: omega 90
      {{0, 0, 0, 0}, {0, 0, 0.5f, 0}},
  };
  for (const Case& c : cases) {
    for (float t : {0.0f, 0.3f, 1.0f}) {
      float cx = 0, cy = 0, cz = 0, cw = 0;
      TQuaternion::Slerp(c.a.x, c.a.y, c.a.z, c.a.w, c.b.x, c.b.y, c.b.z, c.b.w, cx, cy, cz, cw, t);
      EXPECT_TRUE(std::isfinite(cx) && std::isfinite(cy) && std::isfinite(cz) && std::isfinite(cw)) << "t " << t;
    }
  }
}
