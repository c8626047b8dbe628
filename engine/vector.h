// TVector: the engine's 3-component float vector value, with direction angles in degrees.
#pragma once

class TVector {
public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr TVector() = default;
  constexpr TVector(float x_value, float y_value, float z_value) : x(x_value), y(y_value), z(z_value) {}

  static constexpr TVector Create(float x_value, float y_value, float z_value) {
    return TVector(x_value, y_value, z_value);
  }

  constexpr TVector Copy() const { return *this; }
  constexpr TVector Add(const TVector& v) const { return TVector(x + v.x, y + v.y, z + v.z); }
  constexpr TVector Subtract(const TVector& v) const { return TVector(x - v.x, y - v.y, z - v.z); }
  constexpr TVector Multiply(float f) const { return TVector(x * f, y * f, z * f); }
  // Dividing by 0 gives the zero vector rather than infinities that would spread through a scene.
  constexpr TVector Divide(float f) const {
    return f == 0.0f ? TVector() : TVector(x / f, y / f, z / f);
  }
  constexpr float Dot(const TVector& v) const { return x * v.x + y * v.y + z * v.z; }
  constexpr TVector Cross(const TVector& v) const {
    return TVector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
  }
  constexpr float SquaredLength() const { return x * x + y * y + z * z; }
  float Length() const;

  // In place; a zero vector has no direction and is left as it is. Returns 0.
  int Normalize();
  // In place: direction kept, length f (a zero vector stays zero). Returns 0.
  float SetLength(float f);

  // Lexicographic on x, then y, then z: 1, -1 or 0.
  int Compare(const TVector& other) const;

  // Scene convention: yaw 0 looks along +z and grows toward -x; pitch 0 is level, positive looks down.
  static float VectorYaw(float x_value, float y_value, float z_value);
  static float VectorPitch(float x_value, float y_value, float z_value);

  constexpr bool operator==(const TVector&) const = default;
};
