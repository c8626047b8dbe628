// The collision update's sweep, its stop and slide response, and the end of a move.
#include "engine/collide/collision_response.h"

#include <cmath>

#include "engine/collide/record_math.h"
#include "engine/collide/swept_tests.h"

namespace {

using collide::Add;
using collide::Cross;
using collide::Dot;
using collide::Scale;
using collide::Sub;

constexpr int kMaxHits = 10;
// The sliding plane lies this far in front of the sphere's centre at contact, so the next pass
// starts clear of the surface it slid along.
constexpr float kPlaneGap = 0.001f;
constexpr float kParallelPlanes = 0.999999f;
constexpr float kShortestSlide = 1e-6f;

Vector PlaneNormal(const float plane[4]) { return {plane[0], plane[1], plane[2]}; }

float PlaneDistance(const float plane[4], const Vector& point) { return Dot(PlaneNormal(plane), point) + plane[3]; }

// The move ends where the segment now starts.
bool StopAtSource(CollisionInfo& info) {
  info.dest = info.src;
  return false;
}

}  // namespace

bool DetectCollision(const CollisionInfo& info, Collision& col, const Transform& transform,
                     const MeshCollider* collider, int method) {
  const Transform* target = &transform;
  if (info.y_scale != 1.0f) {
    Matrix& matrix = NextPoolMatrix();
    Transform& scaled = NextPoolTransform();
    const float s = info.y_scale;
    const Matrix& m = transform.matrix;
    matrix = {{m.i.x, m.i.y * s, m.i.z}, {m.j.x, m.j.y * s, m.j.z}, {m.k.x, m.k.y * s, m.k.z}};
    scaled = {matrix, {transform.position.x, transform.position.y * s, transform.position.z}};
    target = &scaled;
  }
  if (!CollideEntity(info.line, info.radius, *target, collider, method, col, info)) return false;
  StoreHit(col);
  return true;
}

void StoreContactPoint(const CollisionInfo& info, const Collision& col) {
  const Vector n{col.nx, col.ny, col.nz};
  const Vector centre = Add(collide::Origin(info.line), Scale(collide::Direction(info.line), col.time));
  const Vector contact = Sub(centre, Scale(n, info.radius));
  collision_results.hit_x = contact.x;
  collision_results.hit_y = contact.y * info.y_unscale;
  collision_results.hit_z = contact.z;
}

bool RespondToCollision(CollisionInfo& info, Collision& col, int response) {
  StoreContactPoint(info, col);
  if (++info.hits == kMaxHits) return false;

  const Vector n{col.nx, col.ny, col.nz};
  const Vector origin = collide::Origin(info.line);
  const Vector direction = collide::Direction(info.line);
  const float d = -Dot(n, Add(origin, Scale(direction, col.time))) - kPlaneGap;

  // Back up along the segment to the sliding plane; the rest of the move shrinks with it.
  const float t = -(Dot(n, origin) + d) / Dot(n, direction);
  col.time = t;
  if (t > 0.0f) {
    info.src = Add(origin, Scale(direction, t));
    info.move_len *= 1.0f - t;
    info.move_len_xz *= 1.0f - t;
  }
  if (response == 1) return StopAtSource(info);

  const Vector q = Sub(info.dest, Scale(n, Dot(n, info.dest) + d));
  if (info.no_planes == 0) {
    info.dest = q;
  } else if (info.no_planes == 1) {
    const float* first = info.planes[0];
    const Vector m = PlaneNormal(first);
    const float e = first[3];
    if (PlaneDistance(first, q) >= 0.0f) {
      info.dest = q;
      info.no_planes = 0;
    } else if (std::fabs(Dot(m, n)) >= kParallelPlanes) {
      // Wedged between two planes that face the same or opposite ways: no way along either.
      info.hits = kMaxHits;
      return false;
    } else {
      // Along the line where the two planes meet.
      // Not parallel, so the cross product has a length.
      const Vector cross = Cross(n, m);
      const Vector u = Scale(cross, 1.0f / collide::Length(cross));
      const Vector on_plane = Scale(n, -d);
      const Vector p1 = Sub(on_plane, Scale(n, Dot(n, on_plane) + d));
      const Vector w = Cross(n, u);
      const float s = -(Dot(m, p1) + e) / Dot(m, w);
      const Vector p2 = Add(p1, Scale(w, s));
      info.dest = Add(p2, Scale(u, Dot(u, Sub(info.dest, p2)) / Dot(u, u)));
    }
  } else {
    if (PlaneDistance(info.planes[0], q) < 0.0f || PlaneDistance(info.planes[1], q) < 0.0f) {
      return StopAtSource(info);
    }
    info.dest = q;
    info.no_planes = 0;
  }

  Vector v = Sub(info.dest, info.src);
  if (Dot(v, info.dir0) <= 0.0f) return StopAtSource(info);
  if (response == 2) {
    const float length = collide::Length(v);
    if (length <= kShortestSlide) return StopAtSource(info);
    if (info.move_len < length) v = Scale(v, info.move_len / length);
  } else if (response == 3) {
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    if (length <= kShortestSlide) return StopAtSource(info);
    if (info.move_len_xz < length) v = Scale(v, info.move_len_xz / length);
  }

  info.line = {info.src.x, info.src.y, info.src.z, v.x, v.y, v.z};
  info.dest = Add(info.src, v);
  float* plane = info.planes[info.no_planes];
  plane[0] = n.x;
  plane[1] = n.y;
  plane[2] = n.z;
  plane[3] = d;
  ++info.no_planes;
  return true;
}

bool FinishCollisions(const CollisionInfo& info) {
  if (info.hits == 0) return false;
  CollisionResults& r = collision_results;
  if (info.hits >= kMaxHits) {
    r.final_x = info.start.x;
    r.final_y = info.start.y;
    r.final_z = info.start.z;
  } else {
    r.final_x = info.dest.x;
    r.final_y = info.dest.y * info.y_unscale;
    r.final_z = info.dest.z;
  }
  return true;
}
