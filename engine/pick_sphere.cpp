// Picking's broad phase: making an entity's pick sphere from its pick shape and testing a line
// against it.
#include "engine/pick_sphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/collide/geometry.h"
#include "engine/collide/mesh_collider.h"
#include "engine/entity.h"

namespace {

// The exact tests work in single precision; a hit they accept lies within a few float roundings
// of the shape they test. A thousand times float precision, relative to the sizes involved,
// keeps every such hit inside the sphere and costs nothing measurable in culling.
constexpr double kRelativeSlack = 1e-4;

struct Vec3 {
  double x, y, z;
};

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
bool IsZero(const Vec3& a) { return a.x == 0.0 && a.y == 0.0 && a.z == 0.0; }

// The entity's scene-space axes and position, as picking hands them to the exact tests.
struct SceneFrame {
  Vec3 i, j, k, position;
};

SceneFrame FrameOf(const TMatrix& g) {
  return {{g[0][0], g[0][1], -g[0][2]}, {g[1][0], g[1][1], -g[1][2]}, {-g[2][0], -g[2][1], g[2][2]},
          {g[3][0], g[3][1], -g[3][2]}};
}

// Corner k of a box: max x when bit 1 is set, max y when bit 2, max z when bit 4.
Vec3 Corner(const float box[6], int k) {
  return {(k & 1) ? box[3] : box[0], (k & 2) ? box[4] : box[1], (k & 4) ? box[5] : box[2]};
}

// The shape inputs of the entity's pick test, as the sphere records them. Polygons without a
// collider (or with an empty one) record NaNs, which differ from every real box.
void CurrentShape(const TEntity& entity, const MeshCollider* collider, float shape[6]) {
  std::fill(shape, shape + 6, 0.0f);
  switch (entity.pick_mode) {
    case 1:
      shape[0] = entity.radius_x;
      break;
    case 2:
      if (collider != nullptr && collider->root != nullptr && !collider->triangles.empty()) {
        std::copy(collider->root->box, collider->root->box + 6, shape);
      } else {
        std::fill(shape, shape + 6, std::numeric_limits<float>::quiet_NaN());
      }
      break;
    case 3:
      shape[0] = entity.box_x, shape[1] = entity.box_y, shape[2] = entity.box_z;
      shape[3] = entity.box_x + entity.box_w, shape[4] = entity.box_y + entity.box_h;
      shape[5] = entity.box_z + entity.box_d;
      break;
    default:
      break;
  }
}

// Centre and radius of the sphere around the eight corners of box, each placed by map.
template <class Map>
void SphereAroundCorners(const float box[6], Map map, TPickSphere& sphere) {
  const Vec3 centre = map({(double(box[0]) + box[3]) / 2.0, (double(box[1]) + box[4]) / 2.0,
                           (double(box[2]) + box[5]) / 2.0});
  double radius = 0.0;
  for (int k = 0; k < 8; ++k) radius = std::max(radius, Length(map(Corner(box, k)) - centre));
  sphere.x = static_cast<float>(centre.x), sphere.y = static_cast<float>(centre.y);
  sphere.z = static_cast<float>(centre.z);
  // Rounded up, so the float radius never falls short of the double one.
  sphere.radius = std::nextafter(static_cast<float>(radius), std::numeric_limits<float>::infinity());
}

// The box test measures the box along the entity's axes with the scale divided out (the rows of
// `rows` are the unit axes): a local point l is the scene point position + rows^-1 l.
void BoxSphere(const SceneFrame& frame, const float box[6], TPickSphere& sphere) {
  if (IsZero(frame.i) || IsZero(frame.j) || IsZero(frame.k)) {
    sphere.reach = TPickSphere::kNeverHits;  // an axis without length leaves no box to hit
    return;
  }
  const Vec3 i = frame.i * (1.0 / Length(frame.i)), j = frame.j * (1.0 / Length(frame.j));
  const Vec3 k = frame.k * (1.0 / Length(frame.k));
  // The inverse of the matrix with rows i, j, k has the columns j x k, k x i, i x j over det.
  const double det = Dot(i, Cross(j, k));
  if (!(std::fabs(det) > 1e-6)) {
    sphere.reach = TPickSphere::kAlwaysTest;  // axes all but flat: the box has no bounded image
    return;
  }
  const Vec3 c0 = Cross(j, k) * (1.0 / det), c1 = Cross(k, i) * (1.0 / det), c2 = Cross(i, j) * (1.0 / det);
  const Vec3 position = frame.position;
  SphereAroundCorners(box, [&](const Vec3& l) { return position + c0 * l.x + c1 * l.y + c2 * l.z; }, sphere);
  // Local coordinates rounded in the test stretch by the inverse's size when mapped back.
  const double stretch = std::sqrt(Dot(c0, c0) + Dot(c1, c1) + Dot(c2, c2));
  sphere.slack_scale = static_cast<float>(std::max(1.0, stretch));
  sphere.reach = TPickSphere::kSphere;
}

void MakeSphere(const TEntity& entity, const float shape[6], TPickSphere& sphere) {
  sphere.mat = entity.mat;
  std::copy(shape, shape + 6, sphere.shape);
  sphere.mode = entity.pick_mode;
  sphere.slack_scale = 1.0f;
  const SceneFrame frame = FrameOf(entity.mat);
  switch (entity.pick_mode) {
    case 1:  // a sphere at the position, neither scaled nor turned
      sphere.x = static_cast<float>(frame.position.x), sphere.y = static_cast<float>(frame.position.y);
      sphere.z = static_cast<float>(frame.position.z);
      sphere.radius = std::fabs(entity.radius_x);
      sphere.reach = TPickSphere::kSphere;
      break;
    case 2:  // the collider's triangles placed by the full transform
      if (std::isnan(shape[0])) {
        sphere.reach = TPickSphere::kNeverHits;
        break;
      }
      SphereAroundCorners(
          shape, [&](const Vec3& q) { return frame.position + frame.i * q.x + frame.j * q.y + frame.k * q.z; },
          sphere);
      sphere.reach = TPickSphere::kSphere;
      break;
    case 3:
      BoxSphere(frame, shape, sphere);
      break;
    default:  // other modes never hit
      sphere.reach = TPickSphere::kNeverHits;
      break;
  }
  if (sphere.reach != TPickSphere::kSphere) return;
  // The sphere's own share of the rounding margin; the line's share is added per pick.
  const double size = std::sqrt(double(sphere.x) * sphere.x + double(sphere.y) * sphere.y + double(sphere.z) * sphere.z) +
                      sphere.radius;
  sphere.radius = std::nextafter(static_cast<float>(sphere.radius + kRelativeSlack * size * sphere.slack_scale),
                                 std::numeric_limits<float>::infinity());
  if (!(std::isfinite(sphere.x) && std::isfinite(sphere.y) && std::isfinite(sphere.z) &&
        std::isfinite(sphere.radius) && std::isfinite(sphere.slack_scale))) {
    sphere.reach = TPickSphere::kAlwaysTest;
  }
}

bool Stale(const TEntity& entity, const float shape[6], const TPickSphere& sphere) {
  // Compared bit for bit: any writer of the matrix (transforms, the renderer turning a sprite,
  // animation, collisions) is seen without telling anyone, and a rewrite with the same values
  // keeps the sphere.
  return sphere.reach == TPickSphere::kUnknown || sphere.mode != entity.pick_mode ||
         std::memcmp(sphere.shape, shape, sizeof(sphere.shape)) != 0 ||
         std::memcmp(sphere.mat.Data(), entity.mat.Data(), sizeof(float) * 16) != 0;
}

}  // namespace

PickSphereLine MakePickSphereLine(const Line& line) {
  PickSphereLine l;
  l.ox = line.x, l.oy = line.y, l.oz = line.z;
  l.dx = line.dx, l.dy = line.dy, l.dz = line.dz;
  l.length_squared = l.dx * l.dx + l.dy * l.dy + l.dz * l.dz;
  l.scale = std::sqrt(l.ox * l.ox + l.oy * l.oy + l.oz * l.oz) + std::sqrt(l.length_squared);
  l.usable = l.length_squared > 0.0 && std::isfinite(l.length_squared) && std::isfinite(l.scale);
  return l;
}

bool PickSphereMayHit(TEntity& entity, const MeshCollider* collider, const PickSphereLine& line, float radius,
                      float best_time) {
  if (!line.usable) return true;
  float shape[6];
  CurrentShape(entity, collider, shape);
  TPickSphere& sphere = entity.pick_sphere;
  if (Stale(entity, shape, sphere)) MakeSphere(entity, shape, sphere);
  if (sphere.reach == TPickSphere::kNeverHits) return false;
  if (sphere.reach != TPickSphere::kSphere) return true;

  const double wx = line.ox - sphere.x, wy = line.oy - sphere.y, wz = line.oz - sphere.z;
  const double swept = std::fabs(double(radius));
  const double reach = sphere.radius + swept + kRelativeSlack * (1.0 + line.scale + swept) * sphere.slack_scale;
  const double b = wx * line.dx + wy * line.dy + wz * line.dz;
  const double c = wx * wx + wy * wy + wz * wz - reach * reach;
  const double discriminant = b * b - line.length_squared * c;
  if (discriminant < 0.0) return false;
  const double entry = (-b - std::sqrt(discriminant)) / line.length_squared;
  return !(entry > best_time);
}
