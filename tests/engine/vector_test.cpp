// Tests for TVector: arithmetic, zero-vector safety, ordering and direction angles.
#include "engine/vector.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Compares each component on its own against an absolute tolerance. The default of 1e-6 suits
// results near unit size, so checks with larger or longer-computed values pass a looser bound.
void ExpectVectorNear(const TVector& actual, const TVector& expected, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Fails if any component is NaN or infinite. The zero-length and zero-divisor tests use it, where
// only finiteness is required.
bool IsFinite(const TVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

TEST(Vector, NewVectorIsZero) {
  const TVector v;
  EXPECT_EQ(v, TVector(0, 0, 0));
}

TEST(Vector, ArithmeticReturnsNewVectorsAndLeavesOperandsAlone) {
  const TVector a = TVector::Create(1, 2, 3);
  const TVector b = TVector::Create(-4, 5, 0.5f);
  struct Case {
    const char* name;
    TVector result;
    TVector expected;
  };
  // Every result is computed before the checks at the end confirm that a and b are unchanged. The
  // cross entry spells out y*z' - z*y', z*x' - x*z', x*y' - y*x', which gives (-14, -12.5, 13).
  const Case cases[] = {
      {"add", a.Add(b), {-3, 7, 3.5f}},
      {"subtract", a.Subtract(b), {5, -3, 2.5f}},
      {"multiply", a.Multiply(-2), {-2, -4, -6}},
      {"divide", a.Divide(4), {0.25f, 0.5f, 0.75f}},
      {"cross", a.Cross(b), {2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4}},
      {"copy", a.Copy(), {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectVectorNear(c.result, c.expected);
  }
  EXPECT_EQ(a, TVector(1, 2, 3));
  EXPECT_EQ(b, TVector(-4, 5, 0.5f));
  // 1*-4 + 2*5 + 3*0.5 = 7.5.
  EXPECT_FLOAT_EQ(a.Dot(b), -4 + 10 + 1.5f);
}

TEST(Vector, CrossIsRightHandedAndPerpendicular) {
  // The x axis crossed with the y axis gives +z. Swapping the operands negates the result, as the
  // next line checks.
  ExpectVectorNear(TVector(1, 0, 0).Cross(TVector(0, 1, 0)), TVector(0, 0, 1));
  ExpectVectorNear(TVector(0, 1, 0).Cross(TVector(1, 0, 0)), TVector(0, 0, -1));
  const TVector a(0.3f, -1.2f, 2.0f);
  const TVector b(4.0f, 0.5f, -0.7f);
  const TVector c = a.Cross(b);
  // The tolerance is 1e-5 because the products of components up to about 4 in size collect
  // rounding error.
  EXPECT_NEAR(c.Dot(a), 0.0f, 1e-5f);
  EXPECT_NEAR(c.Dot(b), 0.0f, 1e-5f);
}

TEST(Vector, LengthNormalizeAndSetLength) {
  TVector v(3, 0, -4);
  EXPECT_FLOAT_EQ(v.Length(), 5.0f);
  EXPECT_FLOAT_EQ(v.SquaredLength(), 25.0f);
  // A return of 0 here means the normalization succeeded: (3, 0, -4) has length 5, so it becomes
  // (0.6, 0, -0.8).
  EXPECT_EQ(v.Normalize(), 0);
  ExpectVectorNear(v, TVector(0.6f, 0, -0.8f));
  EXPECT_NEAR(v.Length(), 1.0f, 1e-6f);

  TVector w(0, 2, 2);
  // A negative length reverses the direction. (0, 2, 2) is rescaled to length 3 and flipped, so
  // each leg is -3/sqrt(2), about -2.1213.
  EXPECT_EQ(w.SetLength(-3), 0.0f);
  const float leg = -3.0f / std::sqrt(2.0f);
  ExpectVectorNear(w, TVector(0, leg, leg), 1e-5f);
}

TEST(Vector, ZeroVectorAndZeroDivisorStayFinite) {
  TVector normalized;
  normalized.Normalize();
  EXPECT_EQ(normalized, TVector(0, 0, 0));

  TVector lengthened;
  lengthened.SetLength(7);
  EXPECT_EQ(lengthened, TVector(0, 0, 0));

  // A vector whose squared length underflows to 0 has no usable direction either.
  TVector tiny(1e-30f, 0, 0);
  // The test does not require any particular result here, only that no NaN or infinity appears.
  tiny.Normalize();
  EXPECT_TRUE(IsFinite(tiny));

  // Both signed zeros are tried, and each must give the zero vector rather than infinities.
  for (float zero : {0.0f, -0.0f}) {
    const TVector divided = TVector(1, -2, 3).Divide(zero);
    EXPECT_TRUE(IsFinite(divided));
    EXPECT_EQ(divided, TVector(0, 0, 0));
  }
}

TEST(Vector, CompareIsLexicographicOnXThenYThenZ) {
  struct Case {
    TVector a;
    TVector b;
    int expected;
  };
  // Compare returns 1, -1 or 0. The last case shows that 0.0 and -0.0 count as equal.
  const Case cases[] = {
      {{1, 5, 0}, {1, 2, 9}, 1},     // x equal, y larger
      {{1, 2, 9}, {1, 5, 0}, -1},
      {{2, 0, 0}, {1, 9, 9}, 1},     // x decides before y and z
      {{0, 9, 9}, {1, 0, 0}, -1},
      {{1, 2, 3}, {1, 2, 4}, -1},    // z decides last
      {{1, 2, 4}, {1, 2, 3}, 1},
      {{1, 2, 3}, {1, 2, 3}, 0},
      {{0.0f, 0, 0}, {-0.0f, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.a.x << "," << c.a.y << "," << c.a.z << ") vs (" << c.b.x << ","
                                    << c.b.y << "," << c.b.z << ")");
    EXPECT_EQ(c.a.Compare(c.b), c.expected);
  }
}

TEST(Vector, DirectionAnglesFollowTheSceneConvention) {
  struct Case {
    TVector direction;
    float yaw;
    float pitch;
  };
  // The last case is 180 less about 0.0573 degrees, the angle whose tangent is 0.001/1.
  const Case cases[] = {
      {{0, 0, 1}, 0, 0},        // straight ahead
      {{1, 0, 0}, -90, 0},      // positive yaw turns toward -x
      {{-1, 0, 0}, 90, 0},
      {{0, 0, -1}, -180, 0},    // -x is -0 here, and atan2(-0, -1) is -180
      {{1, 0, 1}, -45, 0},
      {{0, 1, 0}, 0, -90},      // up is negative pitch
      {{0, -1, 0}, 0, 90},      // positive pitch looks down
      {{0, -1, 1}, 0, 45},
      {{0, 2, -2}, -180, -45},
      {{-0.001f, 0, -1}, 179.94271f, 0},
  };
  for (const Case& c : cases) {
    const TVector& d = c.direction;
    SCOPED_TRACE(testing::Message() << "(" << d.x << "," << d.y << "," << d.z << ")");
    EXPECT_NEAR(TVector::VectorYaw(d.x, d.y, d.z), c.yaw, 1e-4f);
    EXPECT_NEAR(TVector::VectorPitch(d.x, d.y, d.z), c.pitch, 1e-4f);
  }
}

// EXPECT_EQ is used instead of a tolerance because the snap must give exactly zero.
TEST(Vector, NearlyLevelPitchIsExactlyZero) {
  // The 90 degree offset leaves a residue of about 1e-14 for a level direction.
  EXPECT_EQ(TVector::VectorPitch(0, 0, 1), 0.0f);
  // A level direction off the z axis must snap as well.
  EXPECT_EQ(TVector::VectorPitch(5, 0, -3), 0.0f);
  // About 0.0000057 degrees: inside the snapping band.
  EXPECT_EQ(TVector::VectorPitch(0, 1e-7f, 1), 0.0f);
  // About 0.00057 degrees: outside it.
  EXPECT_NEAR(TVector::VectorPitch(0, 1e-5f, 1), -0.000573f, 1e-6f);
}
