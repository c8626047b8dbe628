// TQuaternion conversions and spherical interpolation, in degrees.
#include "engine/quaternion.h"

#include <cmath>

#include "engine/degrees.h"

int TQuaternion::QuatToMat(float w, float x, float y, float z, TMatrix& m) {
  float(&g)[4][4] = m.grid;
  g[0][0] = 1.0f - 2.0f * (y * y + z * z);
  g[0][1] = 2.0f * (x * y - w * z);
  g[0][2] = 2.0f * (x * z + w * y);
  g[1][0] = 2.0f * (x * y + w * z);
  g[1][1] = 1.0f - 2.0f * (x * x + z * z);
  g[1][2] = 2.0f * (y * z - w * x);
  g[2][0] = 2.0f * (x * z - w * y);
  g[2][1] = 2.0f * (y * z + w * x);
  g[2][2] = 1.0f - 2.0f * (x * x + y * y);
  g[3][3] = 1.0f;
  // Rounding leaves tiny residues where an exact rotation has 0; clear them (bounds are strict).
  for (auto& row : g) {
    for (float& v : row) {
      if (v > -0.0001f && v < 0.0001f) v = 0.0f;
    }
  }
  return 0;
}

int TQuaternion::QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll) {
  TMatrix m;
  QuatToMat(w, x, y, z, m);
  const float(&g)[4][4] = m.grid;
  const double horizontal = std::sqrt(static_cast<double>(g[2][0]) * g[2][0] + static_cast<double>(g[2][2]) * g[2][2]);
  pitch = static_cast<float>(Atan2Deg(g[2][1], horizontal));
  yaw = static_cast<float>(Atan2Deg(g[2][0], g[2][2]));
  roll = static_cast<float>(Atan2Deg(g[0][1], g[1][1]));
  return 0;
}

int TQuaternion::Slerp(float ax, float ay, float az, float aw, float bx, float by, float bz, float bw,
                       float& cx, float& cy, float& cz, float& cw, float t) {
  if (std::fabs(ax - bx) < 0.001f && std::fabs(ay - by) < 0.001f && std::fabs(az - bz) < 0.001f &&
      std::fabs(aw - bw) < 0.001f) {
    cx = ax;
    cy = ay;
    cz = az;
    cw = aw;
    return 1;
  }

  float cosom = ax * bx + ay * by + az * bz + aw * bw;
  float tx = bx, ty = by, tz = bz, tw = bw;
  if (!(cosom > 0.0f)) {
    // q and -q are the same rotation; blending towards -B takes the shorter arc.
    cosom = -cosom;
    tx = -bx;
    ty = -by;
    tz = -bz;
    tw = -bw;
  }

  float scale0;
  float scale1;
  if (1.0f - cosom > 0.0001f) {
    // cosom lies in [0, 0.9999) here, so omega is at least 0.8 degrees and sinom is never 0.
    const float omega = static_cast<float>(AcosDeg(cosom));
    const float sinom = static_cast<float>(SinDeg(omega));
    scale0 = static_cast<float>(SinDeg((1.0f - t) * omega) / sinom);
    scale1 = static_cast<float>(SinDeg(t * omega) / sinom);
  } else {
    scale0 = 1.0f - t;
    scale1 = t;
  }

  cw = scale0 * aw + scale1 * tw;
  cx = scale0 * ax + scale1 * tx;
  cy = scale0 * ay + scale1 * ty;
  cz = scale0 * az + scale1 * tz;
  return 0;
}
