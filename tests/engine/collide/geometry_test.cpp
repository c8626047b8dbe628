// Tests for the collision records, the collision info constructor, the scratch rings and EulerToQuat.
#include "engine/collide/geometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// A new record starts with time 1.0, the far end of the swept segment, with a zero normal and zero
// surface and triangle; a Collision on the stack gets the same defaults.
TEST(CollisionRecords, FreshCollisionTakesContactsUpToTheSegmentEnd) {
  Collision* collision = NewCollision();
  EXPECT_EQ(collision->time, 1.0f);
  EXPECT_EQ(collision->nx, 0.0f);
  EXPECT_EQ(collision->ny, 0.0f);
  EXPECT_EQ(collision->nz, 0.0f);
  EXPECT_EQ(collision->surface, 0);
  EXPECT_EQ(collision->triangle, 0);
  DeleteCollision(collision);

  const Collision on_stack;
  EXPECT_EQ(on_stack.time, 1.0f);
  EXPECT_EQ(on_stack.triangle, 0);
}

TEST(CollisionRecords, UpdatesCopyValuesAndTransformsHoldCopies) {
  Vector* i = NewVector(1, 2, 3);
  Vector* j = NewVector(4, 5, 6);
  Vector* k = NewVector(7, 8, 9);
  Matrix* matrix = NewMatrix(*i, *j, *k);
  Vector* position = NewVector(10, 11, 12);
  Transform* transform = NewTransform(*matrix, *position);

  // Changing the source records afterwards must not reach records built from them.
  UpdateVector(*i, -1, -2, -3);
  // The matrix kept 1 after i changed, so NewMatrix stored a copy of i rather than a reference to
  // it.
  EXPECT_EQ(matrix->i.x, 1.0f);
  UpdateMatrix(*matrix, *i, *j, *k);
  EXPECT_EQ(matrix->i.z, -3.0f);
  // UpdateMatrix changed the matrix, yet the transform still holds the value it copied at creation
  // until UpdateTransform copies again.
  EXPECT_EQ(transform->matrix.i.x, 1.0f);
  UpdateTransform(*transform, *matrix, *position);
  EXPECT_EQ(transform->matrix.i.y, -2.0f);
  EXPECT_EQ(transform->position.z, 12.0f);
  EXPECT_EQ(VectorX(*k), 7.0f);
  EXPECT_EQ(VectorY(*k), 8.0f);
  EXPECT_EQ(VectorZ(*k), 9.0f);

  Line* line = NewLine(1, 2, 3, 4, 5, 6);
  UpdateLine(*line, 6, 5, 4, 3, 2, 1);
  EXPECT_EQ(line->x, 6.0f);
  EXPECT_EQ(line->dz, 1.0f);

  DeleteLine(line);
  DeleteTransform(transform);
  DeleteVector(position);
  DeleteMatrix(matrix);
  DeleteVector(i);
  DeleteVector(j);
  DeleteVector(k);
  // Deleting a null vector must return quietly.
  DeleteVector(nullptr);
}

// Each case pairs the inputs dest, src and radii with the scale factors, scaled points and move
// lengths expected from them.
struct InfoCase {
  const char* name;
  Vector dest, src, radii;
  float y_scale, y_unscale;
  Vector scaled_dest, scaled_src;
  float move_len, move_len_xz;
};

// Exact binary fractions throughout, so every expected value compares exactly.
const InfoCase kInfoCases[] = {
    {"sphere stays unscaled", {3, 4, 0}, {0, 0, 0}, {1, 1, 1}, 1.0f, 1.0f, {3, 4, 0}, {0, 0, 0}, 5.0f, 3.0f},
    {"tall ellipsoid halves y", {0, 8, 3}, {0, 2, 0}, {1, 2, 1}, 0.5f, 2.0f, {0, 4, 3}, {0, 1, 0}, 4.242640687f, 3.0f},
    {"flat ellipsoid doubles y", {4, 1, 0}, {1, 1, 0}, {2, 1, 2}, 2.0f, 0.5f, {4, 2, 0}, {1, 2, 0}, 3.0f, 3.0f},
    // A zero radius on one axis gives no finite ratio: the move is swept unscaled.
    {"zero x radius stays unscaled", {0, 6, 0}, {0, 2, 0}, {0, 2, 0}, 1.0f, 1.0f, {0, 6, 0}, {0, 2, 0}, 4.0f, 0.0f},
    {"zero y radius stays unscaled", {0, 6, 0}, {0, 2, 0}, {1, 0, 1}, 1.0f, 1.0f, {0, 6, 0}, {0, 2, 0}, 4.0f, 0.0f},
};

// For example, "tall ellipsoid" has radii x 1 and y 2, so y_scale = 1 / 2 = 0.5; dest y 8 becomes
// 4 and src y 2 becomes 1; the move (0, 3, 3) is sqrt(18) ≈ 4.2426 long, and 3 of it lies in xz.
TEST(CollisionInfo, ScalesTheEllipsoidIntoASphere) {
  for (const InfoCase& c : kInfoCases) {
    SCOPED_TRACE(c.name);
    CollisionInfo* info = NewCollisionInfo(c.dest, c.src, c.radii);
    EXPECT_EQ(info->y_scale, c.y_scale);
    // y_unscale is the reciprocal of y_scale, used to map the scaled move back.
    EXPECT_EQ(info->y_unscale, c.y_unscale);
    EXPECT_EQ(info->scale.matrix.j.y, c.y_scale);
    // Only the y axis is scaled; x, z and the translation stay identity.
    EXPECT_EQ(info->scale.matrix.i.x, 1.0f);
    EXPECT_EQ(info->scale.matrix.k.z, 1.0f);
    EXPECT_EQ(info->scale.position.y, 0.0f);
    EXPECT_EQ(info->dest.y, c.scaled_dest.y);
    EXPECT_EQ(info->src.y, c.scaled_src.y);
    // Only y is scaled, so dest.x comes through unchanged.
    EXPECT_EQ(info->dest.x, c.dest.x);
    EXPECT_EQ(info->start.y, c.src.y);  // kept unscaled for undoing the move
    // The sphere's radius is taken from the x radius.
    EXPECT_EQ(info->radius, c.radii.x);
    // The swept line starts at the scaled source, and its delta, like dir0, is scaled dest minus
    // scaled src.
    EXPECT_EQ(info->line.x, c.scaled_src.x);
    EXPECT_EQ(info->line.y, c.scaled_src.y);
    EXPECT_EQ(info->line.dy, c.scaled_dest.y - c.scaled_src.y);
    EXPECT_EQ(info->dir0.y, c.scaled_dest.y - c.scaled_src.y);
    EXPECT_FLOAT_EQ(info->move_len, c.move_len);
    EXPECT_FLOAT_EQ(info->move_len_xz, c.move_len_xz);
    EXPECT_EQ(info->hits, 0);
    EXPECT_EQ(info->no_planes, 0);
    // Before any UpdateCollisionInfo the target fields all hold 1.
    EXPECT_EQ(info->target_radius, 1.0f);
    EXPECT_EQ(info->target_min.z, 1.0f);
    EXPECT_EQ(info->target_max.x, 1.0f);
    // Without the fallback, the zero-radius cases would divide by zero and yield an infinite or
    // NaN scale.
    EXPECT_TRUE(std::isfinite(info->y_scale) && std::isfinite(info->y_unscale));
    DeleteCollisionInfo(info);
  }
}

TEST(CollisionInfo, UpdateSetsOnlyTheTarget) {
  // With radii (1, 2, 1) the scale is 0.5, so dest y 4 is stored as 2.
  CollisionInfo info = MakeCollisionInfo({0, 4, 0}, {0, 0, 0}, {1, 2, 1});
  // Arguments are the target radius, then the min x, y, z, then the max x, y, z.
  UpdateCollisionInfo(info, 3.0f, -1, -2, -3, 1, 2, 3);
  EXPECT_EQ(info.target_radius, 3.0f);
  EXPECT_EQ(info.target_min.y, -2.0f);
  EXPECT_EQ(info.target_max.z, 3.0f);
  EXPECT_EQ(info.dest.y, 2.0f);
  EXPECT_EQ(info.y_scale, 0.5f);
}

// Every slot of both rings must start as identity: 1 on the diagonal, 0 elsewhere and a zero
// position.
TEST(ScratchRings, StartAsIdentityAndWrapAfterSixtyFourSlots) {
  for (int slot = 0; slot < kRingSlots; ++slot) {
    const Matrix& m = MatrixPool.slots[slot];
    const Transform& t = TransformPool.slots[slot];
    ASSERT_EQ(m.i.x, 1.0f);
    ASSERT_EQ(m.j.y, 1.0f);
    ASSERT_EQ(m.k.z, 1.0f);
    ASSERT_EQ(m.i.y, 0.0f);
    ASSERT_EQ(t.matrix.k.z, 1.0f);
    ASSERT_EQ(t.position.x, 0.0f);
  }
  Matrix& first = NextPoolMatrix();
  first.i.x = 42.0f;
  // The next 63 takes all return other slots, and the 65th take lands on the first slot again.
  for (int n = 1; n < kRingSlots; ++n) EXPECT_NE(&NextPoolMatrix(), &first);
  Matrix& again = NextPoolMatrix();
  EXPECT_EQ(&again, &first);
  // again aliases first, and Matrix{} is the identity, so this write restores first's i.x to 1.
  again = Matrix{};
  EXPECT_EQ(first.i.x, 1.0f);

  Transform& t0 = NextPoolTransform();
  for (int n = 1; n < kRingSlots; ++n) NextPoolTransform();
  EXPECT_EQ(&NextPoolTransform(), &t0);
}

// A signed counter would go negative after 2^31 takes and index before the array.
TEST(ScratchRings, CounterWrapsWithoutLeavingTheRing) {
  // 2^32 is a multiple of 64, so counter 4294967295 maps to slot 63; the increment then wraps the
  // unsigned counter to 0, the next take gets slot 0, and the counter ends at 1.
  MatrixPool.counter = std::numeric_limits<uint32_t>::max();
  Matrix& last = NextPoolMatrix();
  EXPECT_EQ(&last, &MatrixPool.slots[kRingSlots - 1]);
  EXPECT_EQ(&NextPoolMatrix(), &MatrixPool.slots[0]);
  EXPECT_EQ(MatrixPool.counter, 1u);

  TransformPool.counter = std::numeric_limits<uint32_t>::max();
  EXPECT_EQ(&NextPoolTransform(), &TransformPool.slots[kRingSlots - 1]);
  EXPECT_EQ(&NextPoolTransform(), &TransformPool.slots[0]);
}

TEST(ResultSlots, GettersReadWhatTheWritersStored) {
  // Value-initialising the shared results makes every getter read 0; the same reset at the end
  // keeps these numbers out of later tests.
  collision_results = {};
  EXPECT_EQ(HitTime(), 0.0f);
  EXPECT_EQ(HitTriangle(), 0);
  collision_results.final_x = 1;
  collision_results.final_y = 2;
  collision_results.final_z = 3;
  collision_results.hit_x = 4;
  collision_results.hit_y = 5;
  collision_results.hit_z = 6;
  collision_results.hit_nx = 7;
  collision_results.hit_ny = 8;
  collision_results.hit_nz = 9;
  collision_results.hit_time = 0.5f;
  collision_results.hit_surface = 11;
  collision_results.hit_triangle = 12;
  EXPECT_EQ(FinalX(), 1.0f);
  EXPECT_EQ(FinalY(), 2.0f);
  EXPECT_EQ(FinalZ(), 3.0f);
  EXPECT_EQ(HitX(), 4.0f);
  EXPECT_EQ(HitY(), 5.0f);
  EXPECT_EQ(HitZ(), 6.0f);
  EXPECT_EQ(HitNX(), 7.0f);
  EXPECT_EQ(HitNY(), 8.0f);
  EXPECT_EQ(HitNZ(), 9.0f);
  EXPECT_EQ(HitTime(), 0.5f);
  EXPECT_EQ(HitSurface(), 11);
  EXPECT_EQ(HitTriangle(), 12);
  collision_results = {};
}

// Rotates v by q as q * v * conj(q).
Vector Rotate(const EulerQuat& q, const Vector& v) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  // t = 2 * (q.xyz x v); v' = v + w t + q.xyz x t
  const float tx = 2 * (y * v.z - z * v.y), ty = 2 * (z * v.x - x * v.z), tz = 2 * (x * v.y - y * v.x);
  // For a unit quaternion this equals q * v * conj(q) without forming quaternion products, so the
  // case loop checks the norm first.
  return {v.x + w * tx + (y * tz - z * ty), v.y + w * ty + (z * tx - x * tz), v.z + w * tz + (x * ty - y * tx)};
}

struct QuatCase {
  const char* name;
  // Angles are given in degrees and multiplied by kRadians before the call.
  float pitch, yaw, roll;  // degrees, converted below
  Vector in, out;
};

// Right-handed rotations: yaw turns about +y, pitch and roll about -x and -z.
const QuatCase kQuatCases[] = {
    {"identity", 0, 0, 0, {1, 2, 3}, {1, 2, 3}},
    {"yaw 90 takes x to -z", 0, 90, 0, {1, 0, 0}, {0, 0, -1}},
    {"pitch 90 takes y to -z", 90, 0, 0, {0, 1, 0}, {0, 0, -1}},
    {"roll 90 takes x to -y", 0, 0, 90, {1, 0, 0}, {0, -1, 0}},
    {"yaw first, then pitch", 90, 90, 0, {1, 0, 0}, {0, -1, 0}},
    {"pitch before roll", 90, 0, 90, {1, 0, 0}, {0, -1, 0}},
};

TEST(EulerToQuat, ComposesYawThenPitchThenRoll) {
  constexpr float kRadians = 3.14159265358979f / 180.0f;
  for (const QuatCase& c : kQuatCases) {
    SCOPED_TRACE(c.name);
    // In "yaw first, then pitch", yaw takes x to -z and pitch 90 then takes -z to -y. In "pitch
    // before roll", pitch leaves x alone and roll takes it to -y, whereas roll first would end at
    // +z.
    const EulerQuat q = EulerToQuat(c.pitch * kRadians, c.yaw * kRadians, c.roll * kRadians);
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-6f);
    const Vector v = Rotate(q, c.in);
    EXPECT_NEAR(v.x, c.out.x, 1e-5f);
    EXPECT_NEAR(v.y, c.out.y, 1e-5f);
    EXPECT_NEAR(v.z, c.out.z, 1e-5f);
  }
}

}  // namespace
