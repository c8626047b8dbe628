// Exact swept-sphere tests: the contact rule, sphere, edge, triangle and box, and the per-entity dispatch.
#include "engine/collide/swept_tests.h"

#include <cmath>

#include "engine/collide/mesh_collider.h"
#include "engine/collide/record_math.h"

using collide::Add;
using collide::Cross;
using collide::Direction;
using collide::Dot;
using collide::Normalized;
using collide::Origin;
using collide::Scale;
using collide::Sub;

namespace {

// How far behind a contact plane the start may lie and still count (scene units).
constexpr float kStartTolerance = 0.001f;

// Smaller root of a*t^2 + b*t + c = 0. No root for a = 0, a negative discriminant, or anything that
// is not a finite number, so a NaN never reaches the contact rule.
bool SmallerRoot(float a, float b, float c, float& t) {
  if (a == 0.0f) return false;
  const float disc = b * b - 4.0f * a * c;
  if (!(disc >= 0.0f)) return false;
  const float root = std::sqrt(disc);
  const float t1 = (-b - root) / (2.0f * a);
  const float t2 = (root - b) / (2.0f * a);
  t = t1 < t2 ? t1 : t2;
  return std::isfinite(t);
}

// Coordinates of q in the frame (side, along, normal) anchored at p0.
Vector EdgeLocal(const Matrix& frame, const Vector& p0, const Vector& q) {
  const Vector rel = Sub(q, p0);
  return {Dot(frame.i, rel), Dot(frame.j, rel), Dot(frame.k, rel)};
}

// Plane time of the sphere's centre against a face with unit normal n through corner q0, offset by r.
// False when the face cannot be met from this side.
bool FacePlaneTime(const Line& line, float r, const Vector& n, const Vector& q0, float& t) {
  const float nd = Dot(n, Direction(line));
  if (!(nd < 0.0f)) return false;
  const float plane_d = -Dot(n, q0) - r;
  t = -(Dot(n, Origin(line)) + plane_d) / nd;
  return std::isfinite(t);
}

// Unit side normal of the edge from a to b in a face with normal n; it points into the face.
bool SideNormal(const Vector& n, const Vector& a, const Vector& b, Vector& side) {
  return Normalized(Cross(n, Sub(b, a)), side);
}

// Side planes are inclusive, so a point on an edge or corner is inside.
bool InsideSide(const Vector& side, const Vector& corner, const Vector& p) {
  return Dot(side, p) - Dot(side, corner) >= 0.0f;
}

}  // namespace

bool AcceptHit(Collision& collision, const Line& line, float t, const Vector& n) {
  if (!std::isfinite(t) || !collide::IsFinite(n)) return false;
  if (t > collision.time) return false;
  const Vector d = Direction(line);
  if (!(Dot(d, n) < 0.0f)) return false;
  const Vector o = Origin(line);
  const float start_in_front = Dot(n, o) - Dot(n, Add(o, Scale(d, t)));
  if (!(start_in_front >= -kStartTolerance)) return false;
  collision.time = t;
  collision.nx = n.x;
  collision.ny = n.y;
  collision.nz = n.z;
  return true;
}

bool SweptSphereTest(Collision& collision, const Line& line, float r, const Vector& centre, float sphere_radius) {
  const float radius = r + sphere_radius;
  const Vector d = Direction(line);
  const Vector w = Sub(Origin(line), centre);
  float t;
  if (!SmallerRoot(Dot(d, d), 2.0f * Dot(w, d), Dot(w, w) - radius * radius, t)) return false;
  if (t > collision.time) return false;
  Vector n;
  if (!Normalized(Add(w, Scale(d, t)), n)) return false;
  return AcceptHit(collision, line, t, n);
}

bool SweptEdgeTest(const Vector& p0, const Vector& p1, const Vector& side, const Vector& face_normal, const Line& line,
                   float r, Collision& collision) {
  const Vector edge = Sub(p1, p0);
  const float length = collide::Length(edge);
  Vector along;
  if (!Normalized(edge, along)) return false;

  Matrix& frame = NextPoolMatrix();
  frame = {side, along, face_normal};
  const Vector s = EdgeLocal(frame, p0, Origin(line));
  const Vector d = Sub(EdgeLocal(frame, p0, Add(Origin(line), Direction(line))), s);

  float t;
  if (!SmallerRoot(d.x * d.x + d.z * d.z, 2.0f * (s.x * d.x + s.z * d.z), s.x * s.x + s.z * s.z - r * r, t)) {
    return false;
  }
  if (t > collision.time) return false;
  const float h = s.y + d.y * t;
  if (!(h <= length)) return false;

  Vector local_normal;
  if (h >= 0.0f) {
    local_normal = {s.x + d.x * t, 0.0f, s.z + d.z * t};
  } else {
    if (!SmallerRoot(Dot(d, d), 2.0f * Dot(s, d), Dot(s, s) - r * r, t)) return false;
    if (t > collision.time) return false;
    local_normal = Add(s, Scale(d, t));
  }
  const Vector world =
      Add(Add(Scale(frame.i, local_normal.x), Scale(frame.j, local_normal.y)), Scale(frame.k, local_normal.z));
  Vector n;
  if (!Normalized(world, n)) return false;
  return AcceptHit(collision, line, t, n);
}

bool SweptTriangleTest(Collision& collision, const Line& line, float r, const Vector& t0, const Vector& t1,
                       const Vector& t2) {
  Vector n;
  if (!Normalized(Cross(Sub(t1, t0), Sub(t2, t0)), n)) return false;
  float t;
  if (!FacePlaneTime(line, r, n, t0, t)) return false;
  if (t > collision.time) return false;

  const Vector corners[3] = {t0, t1, t2};
  Vector sides[3];
  for (int k = 0; k < 3; ++k) {
    if (!SideNormal(n, corners[k], corners[(k + 1) % 3], sides[k])) return false;
  }
  const Vector p = Add(Origin(line), Scale(Direction(line), t));
  bool inside = true;
  for (int k = 0; k < 3 && inside; ++k) inside = InsideSide(sides[k], corners[k], p);
  if (inside) return AcceptHit(collision, line, t, n);
  if (!(r > 0.0f)) return false;

  bool hit = false;
  for (int k = 0; k < 3; ++k) {
    hit = SweptEdgeTest(corners[k], corners[(k + 1) % 3], sides[k], n, line, r, collision) || hit;
  }
  return hit;
}

bool SweptBoxTest(Collision& collision, const Line& line, float r, const Vector& box_min, const Vector& box_max) {
  // Corner k takes x from the max corner when bit 1 is set, y when bit 2, z when bit 4.
  Vector box[8];
  for (int k = 0; k < 8; ++k) {
    box[k] = {(k & 1) ? box_max.x : box_min.x, (k & 2) ? box_max.y : box_min.y, (k & 4) ? box_max.z : box_min.z};
  }
  static constexpr int kFaces[6][4] = {{2, 3, 1, 0}, {3, 7, 5, 1}, {7, 6, 4, 5},
                                       {6, 2, 0, 4}, {6, 7, 3, 2}, {0, 1, 5, 4}};
  bool result = false;
  for (const auto& face : kFaces) {
    const Vector q[4] = {box[face[0]], box[face[1]], box[face[2]], box[face[3]]};
    Vector n;
    // A face of zero area (a flat box) has no normal: it is skipped, the others still count.
    if (!Normalized(Cross(Sub(q[1], q[0]), Sub(q[2], q[0])), n)) continue;
    float t;
    if (!FacePlaneTime(line, r, n, q[0], t)) continue;
    // Once a front face lies beyond the best time the box is done; a face accepted before this
    // still counts, so the caller learns that the record changed.
    if (t > collision.time) return result;

    const Vector p = Add(Origin(line), Scale(Direction(line), t));
    Vector sides[4];
    bool sides_ok = true;
    for (int k = 0; k < 4 && sides_ok; ++k) sides_ok = SideNormal(n, q[k], q[(k + 1) % 4], sides[k]);
    if (!sides_ok) continue;
    bool inside = true;
    for (int k = 0; k < 4 && inside; ++k) inside = InsideSide(sides[k], q[k], p);
    if (inside) {
      result = AcceptHit(collision, line, t, n) || result;
    } else if (r > 0.0f) {
      for (int k = 0; k < 4; ++k) {
        result = SweptEdgeTest(q[k], q[(k + 1) % 4], sides[k], n, line, r, collision) || result;
      }
    }
  }
  return result;
}

bool CollideEntity(const Line& line, float r, const Transform& transform, const MeshCollider* collider, int method,
                   Collision& collision, const CollisionInfo& info) {
  switch (method) {
    case 1:
      return SweptSphereTest(collision, line, r, transform.position, info.target_radius);
    case 2:
      return collider != nullptr && MeshColliderCollide(*collider, line, r, transform, collision);
    case 3: {
      // The box is measured in scene units along the entity's axes, so the scale is divided out;
      // an axis of scale 0 leaves no box to hit.
      Vector i, j, k;
      if (!Normalized(transform.matrix.i, i) || !Normalized(transform.matrix.j, j) ||
          !Normalized(transform.matrix.k, k)) {
        return false;
      }
      const Vector& p = transform.position;
      // The frame and its inverse take ring slots like every other ring user, so how long a caller's
      // slot survives does not depend on the method; the local line is mapped directly below.
      Matrix& rows = NextPoolMatrix();
      rows = {i, j, k};
      Transform& inverse = NextPoolTransform();
      inverse = {rows, {-Dot(i, p), -Dot(j, p), -Dot(k, p)}};

      const Vector o = Origin(line);
      const Vector end = Add(o, Direction(line));
      const Vector o_rel = Sub(o, p);
      const Vector end_rel = Sub(end, p);
      const Vector local_o{Dot(i, o_rel), Dot(j, o_rel), Dot(k, o_rel)};
      const Vector local_end{Dot(i, end_rel), Dot(j, end_rel), Dot(k, end_rel)};
      const Vector local_d = Sub(local_end, local_o);
      const Line local{local_o.x, local_o.y, local_o.z, local_d.x, local_d.y, local_d.z};
      if (!SweptBoxTest(collision, local, r, info.target_min, info.target_max)) return false;
      const Vector n = Add(Add(Scale(i, collision.nx), Scale(j, collision.ny)), Scale(k, collision.nz));
      collision.nx = n.x;
      collision.ny = n.y;
      collision.nz = n.z;
      return true;
    }
    default:
      return false;
  }
}
