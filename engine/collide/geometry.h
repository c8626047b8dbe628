// Plain records, scratch rings and result slots shared by picking, collisions and the mesh collider.
#pragma once

#include <cstdint>

// Every coordinate here is in scene (left-handed) space; the engine converts entity matrices before
// filling a Transform. The records are plain values: they can live on the stack or in a member, and
// the New*/Delete* functions exist for the engine code that keeps them on the heap.

struct Vector {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The segment runs from the origin (time 0) to origin + direction (time 1).
struct Line {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float dx = 0.0f, dy = 0.0f, dz = 0.0f;
};

// i, j and k are the images of the local x, y and z axes.
struct Matrix {
  Vector i{1.0f, 0.0f, 0.0f};
  Vector j{0.0f, 1.0f, 0.0f};
  Vector k{0.0f, 0.0f, 1.0f};
};

// A local point q maps to position + i*q.x + j*q.y + k*q.z.
struct Transform {
  Matrix matrix;
  Vector position;
};

// The running best contact of one query. Only contacts at or before `time` are accepted, so a fresh
// record takes contacts up to the end of the segment.
struct Collision {
  float time = 1.0f;
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;
  int surface = 0;   // 1-based surface of the last polygon contact
  int triangle = 0;  // that triangle's number within its surface
};

// One moving sphere or ellipsoid and the entity it is currently tested against. An ellipsoid with
// radii (rx, ry, rx) is swept as a sphere of radius rx in a space where every y is multiplied by
// y_scale = rx / ry.
struct CollisionInfo {
  Vector dest;   // where the move wants to end (scaled space)
  Vector src;    // start of the current segment (scaled space)
  Vector radii;  // x, y, and x again
  Vector start;  // the source position, unscaled, for undoing a move
  Transform scale;
  float radius = 0.0f;
  float y_unscale = 1.0f;
  float y_scale = 1.0f;
  int no_planes = 0;
  float planes[2][4] = {};  // nx, ny, nz, d of up to two sliding planes
  Line line;
  Vector dir0;
  float move_len = 0.0f;
  float move_len_xz = 0.0f;
  int hits = 0;
  float target_radius = 1.0f;
  Vector target_min{1.0f, 1.0f, 1.0f};
  Vector target_max{1.0f, 1.0f, 1.0f};
};

// Builds the record for a move from src to dest. Radii whose ratio is zero, infinite or not a number
// (a zero radius on one axis) leave the space unscaled, so y_scale and y_unscale stay finite.
CollisionInfo MakeCollisionInfo(const Vector& dest, const Vector& src, const Vector& radii);

// Heap records for the engine side; each New has its Delete. Delete of null does nothing.
Vector* NewVector(float x, float y, float z);
void UpdateVector(Vector& vector, float x, float y, float z);
void DeleteVector(Vector* vector);
float VectorX(const Vector& vector);
float VectorY(const Vector& vector);
float VectorZ(const Vector& vector);

Line* NewLine(float x, float y, float z, float dx, float dy, float dz);
void UpdateLine(Line& line, float x, float y, float z, float dx, float dy, float dz);
void DeleteLine(Line* line);

Matrix* NewMatrix(const Vector& i, const Vector& j, const Vector& k);
void UpdateMatrix(Matrix& matrix, const Vector& i, const Vector& j, const Vector& k);
void DeleteMatrix(Matrix* matrix);

Transform* NewTransform(const Matrix& matrix, const Vector& position);
void UpdateTransform(Transform& transform, const Matrix& matrix, const Vector& position);
void DeleteTransform(Transform* transform);

Collision* NewCollision();
void DeleteCollision(Collision* collision);

CollisionInfo* NewCollisionInfo(const Vector& dest, const Vector& src, const Vector& radii);
void UpdateCollisionInfo(CollisionInfo& info, float radius, float min_x, float min_y, float min_z, float max_x,
                         float max_y, float max_z);
void DeleteCollisionInfo(CollisionInfo* info);

// Scratch rings: taking a slot hands out slot (counter mod 64) and advances the counter, so a slot
// stays valid until 64 more slots of the same ring have been taken. The counter is unsigned so that
// it wraps to 0 instead of going negative after 2^32 takes.
inline constexpr int kRingSlots = 64;

struct MatrixRing {
  Matrix slots[kRingSlots];
  uint32_t counter = 0;
};

struct TransformRing {
  Transform slots[kRingSlots];
  uint32_t counter = 0;
};

// Constant-initialised to identity slots and a zero counter before any code runs.
extern MatrixRing MatrixPool;
extern TransformRing TransformPool;

Matrix& NextPoolMatrix();
Transform& NextPoolTransform();

// Results of the last pick or collision move. The writers (picking and the collision update) store
// into these slots directly; the getters below only read them. All zero at program start.
struct CollisionResults {
  float final_x = 0.0f, final_y = 0.0f, final_z = 0.0f;
  float hit_x = 0.0f, hit_y = 0.0f, hit_z = 0.0f;
  float hit_nx = 0.0f, hit_ny = 0.0f, hit_nz = 0.0f;
  float hit_time = 0.0f;
  int hit_surface = 0;
  int hit_triangle = 0;
};

extern CollisionResults collision_results;

// Copies the contact's normal, time, surface and triangle into the hit results.
void StoreHit(const Collision& collision);

float FinalX();
float FinalY();
float FinalZ();
float HitX();
float HitY();
float HitZ();
float HitNX();
float HitNY();
float HitNZ();
float HitTime();
int HitSurface();
int HitTriangle();

// Quaternion (w, x, y, z) of qz(-roll) * qx(-pitch) * qy(yaw), angles in radians (Hamilton product).
struct EulerQuat {
  float w, x, y, z;
};
EulerQuat EulerToQuat(float pitch, float yaw, float roll);
