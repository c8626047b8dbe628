// Single-precision vector arithmetic on the collision records, written out so every test rounds alike.
#pragma once

#include <cmath>

#include "engine/collide/geometry.h"

namespace collide {

inline Vector Add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector Scale(const Vector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector Cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vector& a) { return std::sqrt(Dot(a, a)); }

inline bool IsFinite(const Vector& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// Unit vector of a, or false when a has no direction (zero, too small to scale, or not finite):
// callers treat that as "no contact" rather than carry a NaN normal forward.
inline bool Normalized(const Vector& a, Vector& unit) {
  // Along one axis the unit is exactly +-1 there and the zeros stay as they are, which is what the
  // division gives; box faces and their edges all take this path, without root or division, and it
  // also holds where the squared length would overflow or underflow.
  const bool on_x = a.x != 0.0f, on_y = a.y != 0.0f, on_z = a.z != 0.0f;
  if (on_x + on_y + on_z == 1 && IsFinite(a)) {
    unit = {on_x ? std::copysign(1.0f, a.x) : a.x, on_y ? std::copysign(1.0f, a.y) : a.y,
            on_z ? std::copysign(1.0f, a.z) : a.z};
    return true;
  }
  const float length = Length(a);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  unit = {a.x / length, a.y / length, a.z / length};
  return IsFinite(unit);
}

inline Vector Origin(const Line& line) { return {line.x, line.y, line.z}; }
inline Vector Direction(const Line& line) { return {line.dx, line.dy, line.dz}; }

// position + i*q.x + j*q.y + k*q.z, per axis in that order.
inline Vector TransformPoint(const Transform& t, const Vector& q) {
  const Matrix& m = t.matrix;
  return {t.position.x + m.i.x * q.x + m.j.x * q.y + m.k.x * q.z,
          t.position.y + m.i.y * q.x + m.j.y * q.y + m.k.y * q.z,
          t.position.z + m.i.z * q.x + m.j.z * q.y + m.k.z * q.z};
}

}  // namespace collide
