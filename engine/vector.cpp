// TVector operations that need square roots or degree trigonometry.
#include "engine/vector.h"

#include <cmath>

#include "engine/degrees.h"

// Takes the square root in double and narrows the result back to float.
float TVector::Length() const {
  return static_cast<float>(std::sqrt(static_cast<double>(SquaredLength())));
}

// Scales by one reciprocal square root instead of dividing each component; a squared length of 0
// returns early, leaving the vector unchanged.
int TVector::Normalize() {
  const float squared = SquaredLength();
  if (squared == 0.0f) return 0;
  const float k = static_cast<float>(1.0 / std::sqrt(static_cast<double>(squared)));
  x *= k;
  y *= k;
  z *= k;
  return 0;
}

// Relies on Normalize leaving a zero vector alone, so scaling by f keeps it zero; for example
// (3,0,4) with f 10 becomes (6,0,8).
float TVector::SetLength(float f) {
  Normalize();
  x *= f;
  y *= f;
  z *= f;
  return 0.0f;
}

int TVector::Compare(const TVector& other) const {
  if (x - other.x > 0.0f) return 1;
  if (other.x - x > 0.0f) return -1;
  if (y - other.y > 0.0f) return 1;
  if (other.y - y > 0.0f) return -1;
  if (z - other.z > 0.0f) return 1;
  if (other.z - z > 0.0f) return -1;
  return 0;
}

// Only x and z take part, so yaw ignores height.
float TVector::VectorYaw(float x_value, float /*y_value*/, float z_value) {
  return static_cast<float>(Atan2Deg(-x_value, z_value));
}

float TVector::VectorPitch(float x_value, float y_value, float z_value) {
  const double horizontal = std::sqrt(static_cast<double>(x_value) * x_value + static_cast<double>(z_value) * z_value);
  // Measures the angle from +y and subtracts 90, so a level direction gives 0.
  const double pitch = Atan2Deg(horizontal, y_value) - 90.0;
  // Straight-ahead directions come out as -0.0000x from the 90 degree offset; report them as level.
  if (pitch >= -0.0001 && pitch <= 0.0001) return 0.0f;
  return static_cast<float>(pitch);
}
