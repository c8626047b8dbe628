// TQuaternion: rotation quaternions turned into matrices and Euler angles, and interpolated.
#pragma once

#include "engine/matrix.h"

class TQuaternion {
public:
  float w = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  // Writes the rotation into rows 0 .. 2 (columns 0 .. 2) of m and sets [3][3] to 1; the
  // translation row and column 3 keep their values. Afterwards every element strictly within
  // 0.0001 of zero is snapped to 0. The quaternion is not normalised. Returns 0.
  static int QuatToMat(float w, float x, float y, float z, TMatrix& m);
  // Euler angles in degrees, extracted the way an entity reads its global rotation. Returns 0.
  static int QuatToEuler(float w, float x, float y, float z, float& pitch, float& yaw, float& roll);
  // Note the component order: x, y, z, w for each quaternion. Takes the shorter arc; the result
  // is not renormalised. Returns 1 when A and B are so close that A is copied, else 0.
  static int Slerp(float ax, float ay, float az, float aw, float bx, float by, float bz, float bw,
                   float& cx, float& cy, float& cz, float& cw, float t);
};
