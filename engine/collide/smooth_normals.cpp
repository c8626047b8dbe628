// Smooth vertex normals for one surface's raw arrays, welding vertices that share a position.
#include "engine/collide/smooth_normals.h"

#include <cmath>
#include <map>

namespace {

struct Position {
  float x, y, z;
};

struct NormalSum {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Ordering with a tolerance: positions that differ by at most kWeldTolerance on every axis compare
// equivalent and so land in one map entry (the first position seen there keys it).
struct PositionLess {
  // Axes are compared in x, y, z order; an axis within tolerance passes to the next, and on z such
  // positions compare as neither less nor greater.
  bool operator()(const Position& a, const Position& b) const {
    if (std::fabs(a.x - b.x) > kWeldTolerance) return a.x < b.x;
    if (std::fabs(a.y - b.y) > kWeldTolerance) return a.y < b.y;
    return std::fabs(a.z - b.z) > kWeldTolerance && a.z < b.z;
  }
};

using WeldMap = std::map<Position, NormalSum, PositionLess>;

// lower_bound finds the first entry not below position; when there is none, or position sorts
// before it, no entry is equivalent, so an empty sum is inserted at that hint; otherwise the
// existing welded sum is returned.
NormalSum& LookUp(WeldMap& map, const Position& position) {
  auto entry = map.lower_bound(position);
  if (entry == map.end() || map.key_comp()(position, entry->first)) {
    entry = map.emplace_hint(entry, position, NormalSum{});
  }
  return entry->second;
}

// No bounds check: callers keep vertex within 0 .. vertex_count - 1.
Position VertexPosition(const float* coordinates, int vertex) {
  const float* p = coordinates + 3 * vertex;
  return {p[0], p[1], p[2]};
}

// Unit normal of (b - a) x (c - b); false for a face without area, whose direction is undefined.
// Double precision keeps tiny but valid faces from underflowing to a zero length.
bool FaceNormal(const Position& a, const Position& b, const Position& c, NormalSum& normal) {
  // (b - a) x (c - b) equals (b - a) x (c - a), so the normal follows the usual winding of a, b,
  // c.
  const double e1x = double(b.x) - a.x, e1y = double(b.y) - a.y, e1z = double(b.z) - a.z;
  const double e2x = double(c.x) - b.x, e2y = double(c.y) - b.y, e2z = double(c.z) - b.z;
  const double nx = e1y * e2z - e1z * e2y;
  const double ny = e1z * e2x - e1x * e2z;
  const double nz = e1x * e2y - e1y * e2x;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // On false, normal is left untouched.
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  normal.x = float(nx / length);
  normal.y = float(ny / length);
  normal.z = float(nz / length);
  return true;
}

}  // namespace

int TriangleCorner(int i, int k, const uint16_t* corners) {
  if (corners == nullptr || i < 0 || k < 0 || k > 2) return 0;
  // Example: i = 1, k = 2 reads corners[3]; k = 0 reads corners[5].
  return corners[3 * i + 2 - k];
}

void SmoothNormals(int triangle_count, int vertex_count, const uint16_t* corners, const float* coordinates,
                   float* normals) {
  if (vertex_count <= 0 || coordinates == nullptr || normals == nullptr) return;
  // Without corners no face contributes, so every vertex gets kZeroSumNormal.
  if (corners == nullptr) triangle_count = 0;

  WeldMap map;
  for (int i = 0; i < triangle_count; ++i) {
    const uint16_t* tri = corners + 3 * i;
    // This range check also covers the reads through TriangleCorner below, which visit the same
    // three vertices.
    if (tri[0] >= vertex_count || tri[1] >= vertex_count || tri[2] >= vertex_count) continue;
    NormalSum face;
    if (!FaceNormal(VertexPosition(coordinates, tri[0]), VertexPosition(coordinates, tri[1]),
                    VertexPosition(coordinates, tri[2]), face)) {
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      // Corners that weld to one position add this face to that sum once per corner.
      NormalSum& sum = LookUp(map, VertexPosition(coordinates, TriangleCorner(i, k, corners)));
      sum.x += face.x;
      sum.y += face.y;
      sum.z += face.z;
    }
  }

  for (int j = 0; j < vertex_count; ++j) {
    // A vertex no kept triangle touched gets an empty entry here and so falls to kZeroSumNormal.
    const NormalSum& sum = LookUp(map, VertexPosition(coordinates, j));
    // Summing the squares in double keeps them from overflowing float.
    const double length = std::sqrt(double(sum.x) * sum.x + double(sum.y) * sum.y + double(sum.z) * sum.z);
    float* out = normals + 3 * j;
    if (length > 0.0 && std::isfinite(length)) {
      out[0] = float(sum.x / length);
      out[1] = float(sum.y / length);
      out[2] = float(sum.z / length);
    } else {
      out[0] = kZeroSumNormal[0];
      out[1] = kZeroSumNormal[1];
      out[2] = kZeroSumNormal[2];
    }
  }
}

bool SegmentTriangleTest(const float p[3], const float q[3], const float a[3], const float b[3], const float c[3],
                         float& u, float& v, float& w, float& t) {
  const auto sub = [](const float* x, const float* y, float* out) {
    out[0] = x[0] - y[0];
    out[1] = x[1] - y[1];
    out[2] = x[2] - y[2];
  };
  const auto cross = [](const float* x, const float* y, float* out) {
    out[0] = x[1] * y[2] - x[2] * y[1];
    out[1] = x[2] * y[0] - x[0] * y[2];
    out[2] = x[0] * y[1] - x[1] * y[0];
  };
  const auto dot = [](const float* x, const float* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };

  float ab[3], ac[3], qp[3], n[3], ap[3], e[3];
  sub(b, a, ab);
  sub(c, a, ac);
  // qp runs from q back to p, so d = qp . n is positive only when the segment moves against n;
  // parallel or back-side segments stop here.
  sub(p, q, qp);
  cross(ab, ac, n);
  const float d = dot(qp, n);
  if (d <= 0.0f) return false;

  sub(p, a, ap);
  // tt is p's height above the plane scaled by |n|; it must lie in [0, d] for the crossing to fall
  // between p and q.
  float tt = dot(ap, n);
  if (tt < 0.0f || tt > d) return false;

  cross(qp, ap, e);
  // vv and ww are barycentric weights scaled by d; dividing once at the end keeps the comparisons
  // exact against d.
  float vv = dot(ac, e);
  if (vv < 0.0f || vv > d) return false;
  float ww = -dot(ab, e);
  if (ww < 0.0f || vv + ww > d) return false;

  // The outputs are written only after every check has passed.
  const float inverse = 1.0f / d;
  t = tt * inverse;
  v = vv * inverse;
  w = ww * inverse;
  u = 1.0f - v - w;
  return true;
}
