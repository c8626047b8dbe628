// Record constructors, the scratch rings, the result slots and their getters.
#include "engine/collide/geometry.h"

#include <cmath>

#include "engine/collide/record_math.h"

constinit MatrixRing MatrixPool;
constinit TransformRing TransformPool;
constinit CollisionResults collision_results;

// The ellipsoid's x radius becomes the sphere radius and y is stretched to match: radii (2, 1, 2)
// give y_scale 2 and y_unscale 0.5, so a src of (0, 3, 0) becomes (0, 6, 0) while start keeps (0,
// 3, 0).
CollisionInfo MakeCollisionInfo(const Vector& dest, const Vector& src, const Vector& radii) {
  CollisionInfo info;
  info.dest = dest;
  info.src = src;
  info.radii = radii;
  // start is copied before any scaling, which is why FinishCollisions can hand it back as a final
  // position without multiplying by y_unscale.
  info.start = src;
  info.radius = radii.x;
  // Equal radii skip this block and leave y_scale at exactly 1, the value DetectCollision checks
  // before it builds a scaled transform.
  if (radii.y != radii.x) {
    const float y_scale = radii.x / radii.y;
    const float y_unscale = 1.0f / y_scale;
    if (std::isfinite(y_scale) && std::isfinite(y_unscale) && y_scale != 0.0f) {
      info.y_scale = y_scale;
      info.y_unscale = y_unscale;
      info.scale.matrix.j.y = y_scale;
      info.dest.y *= y_scale;
      info.src.y *= y_scale;
    }
  }
  // The direction is taken after scaling, so dir0 and move_len are in scaled space while
  // move_len_xz ignores y: src (0, 0, 0) and dest (3, 4, 0) with y_scale 2 give direction (3, 8,
  // 0), move_len about 8.54 and move_len_xz 3.
  const Vector direction = collide::Sub(info.dest, info.src);
  info.line = {info.src.x, info.src.y, info.src.z, direction.x, direction.y, direction.z};
  // dir0 stays the first direction of the whole move; RespondToCollision ends the move when a
  // slide points against it.
  info.dir0 = direction;
  info.move_len = collide::Length(direction);
  info.move_len_xz = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  return info;
}

Vector* NewVector(float x, float y, float z) { return new Vector{x, y, z}; }
void UpdateVector(Vector& vector, float x, float y, float z) { vector = {x, y, z}; }
void DeleteVector(Vector* vector) { delete vector; }
float VectorX(const Vector& vector) { return vector.x; }
float VectorY(const Vector& vector) { return vector.y; }
float VectorZ(const Vector& vector) { return vector.z; }

Line* NewLine(float x, float y, float z, float dx, float dy, float dz) { return new Line{x, y, z, dx, dy, dz}; }
void UpdateLine(Line& line, float x, float y, float z, float dx, float dy, float dz) {
  line = {x, y, z, dx, dy, dz};
}
void DeleteLine(Line* line) { delete line; }

Matrix* NewMatrix(const Vector& i, const Vector& j, const Vector& k) { return new Matrix{i, j, k}; }
void UpdateMatrix(Matrix& matrix, const Vector& i, const Vector& j, const Vector& k) { matrix = {i, j, k}; }
void DeleteMatrix(Matrix* matrix) { delete matrix; }

Transform* NewTransform(const Matrix& matrix, const Vector& position) { return new Transform{matrix, position}; }
void UpdateTransform(Transform& transform, const Matrix& matrix, const Vector& position) {
  transform = {matrix, position};
}
void DeleteTransform(Transform* transform) { delete transform; }

Collision* NewCollision() { return new Collision; }
void DeleteCollision(Collision* collision) { delete collision; }

CollisionInfo* NewCollisionInfo(const Vector& dest, const Vector& src, const Vector& radii) {
  return new CollisionInfo(MakeCollisionInfo(dest, src, radii));
}

// Only the target fields change, so the move's segment, sliding planes and hit count carry over
// from one target to the next.
void UpdateCollisionInfo(CollisionInfo& info, float radius, float min_x, float min_y, float min_z, float max_x,
                         float max_y, float max_z) {
  info.target_radius = radius;
  info.target_min = {min_x, min_y, min_z};
  info.target_max = {max_x, max_y, max_z};
}

void DeleteCollisionInfo(CollisionInfo* info) { delete info; }

// The counter wraps from 4294967295 (slot 63) to 0 (slot 0), and because 2^32 is a multiple of 64
// the slot sequence runs on without a jump.
Matrix& NextPoolMatrix() { return MatrixPool.slots[MatrixPool.counter++ % kRingSlots]; }
Transform& NextPoolTransform() { return TransformPool.slots[TransformPool.counter++ % kRingSlots]; }

void StoreHit(const Collision& collision) {
  CollisionResults& r = collision_results;
  r.hit_nx = collision.nx;
  r.hit_ny = collision.ny;
  r.hit_nz = collision.nz;
  r.hit_time = collision.time;
  r.hit_surface = collision.surface;
  r.hit_triangle = collision.triangle;
}

float FinalX() { return collision_results.final_x; }
float FinalY() { return collision_results.final_y; }
float FinalZ() { return collision_results.final_z; }
float HitX() { return collision_results.hit_x; }
float HitY() { return collision_results.hit_y; }
float HitZ() { return collision_results.hit_z; }
float HitNX() { return collision_results.hit_nx; }
float HitNY() { return collision_results.hit_ny; }
float HitNZ() { return collision_results.hit_nz; }
float HitTime() { return collision_results.hit_time; }
int HitSurface() { return collision_results.hit_surface; }
int HitTriangle() { return collision_results.hit_triangle; }

namespace {

// Kept in double so the half-angle sines and cosines and both products round to float only once,
// at the end.
struct Quat {
  double w, x, y, z;
};

// Hamilton product a * b; it does not commute, so the order of the calls below fixes the order of
// the rotations.
Quat Hamilton(const Quat& a, const Quat& b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

}  // namespace

EulerQuat EulerToQuat(float pitch, float yaw, float roll) {
  // A rotation by an angle uses the cosine and sine of half of it; pitch and roll are negated
  // here, yaw is not.
  const double half_pitch = -static_cast<double>(pitch) / 2.0;
  const double half_yaw = static_cast<double>(yaw) / 2.0;
  const double half_roll = -static_cast<double>(roll) / 2.0;
  const Quat qz{std::cos(half_roll), 0.0, 0.0, std::sin(half_roll)};
  const Quat qx{std::cos(half_pitch), std::sin(half_pitch), 0.0, 0.0};
  const Quat qy{std::cos(half_yaw), 0.0, std::sin(half_yaw), 0.0};
  // Yaw alone shows the result: yaw π leaves qz and qx as (1, 0, 0, 0), so q is qy = (cos π/2, 0,
  // sin π/2, 0), about (0, 0, 1, 0).
  const Quat q = Hamilton(Hamilton(qz, qx), qy);
  return {static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)};
}
