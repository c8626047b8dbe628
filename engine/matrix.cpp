// TMatrix operations: each new transform is put in front of the receiver (row-vector order).
#include "engine/matrix.h"

#include "engine/degrees.h"

namespace {

struct SinCos {
  float s;
  float c;
};

// Narrows both results to float, as the matrix stores floats.
SinCos AngleSinCos(float degrees) {
  return {static_cast<float>(SinDeg(degrees)), static_cast<float>(CosDeg(degrees))};
}

}  // namespace

// Needed because a default TMatrix is all zero.
TMatrix TMatrix::Identity() {
  TMatrix m;
  m.LoadIdentity();
  return m;
}

int TMatrix::LoadIdentity() {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) grid[r][c] = r == c ? 1.0f : 0.0f;
  }
  return 0;
}

int TMatrix::Overwrite(const TMatrix& m) {
  if (&m != this) *this = m;
  return 0;
}

// Transposes the 3 x 3 part and sets row 3 to minus the translation times that transpose. Example:
// an identity rotation with row 3 (5, 0, 0) gives (-5, 0, 0).
TMatrix TMatrix::Inverse() const {
  TMatrix n;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) n.grid[i][j] = grid[j][i];
  }
  n.grid[3][3] = 1.0f;
  const float t0 = grid[3][0];
  const float t1 = grid[3][1];
  const float t2 = grid[3][2];
  for (int j = 0; j < 3; ++j) {
    n.grid[3][j] = -(t0 * grid[j][0] + t1 * grid[j][1] + t2 * grid[j][2]);
  }
  return n;
}

int TMatrix::Multiply(const TMatrix& m) {
  // The result goes into a temporary first, so m may be this matrix itself.
  float result[4][3];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) {
      result[i][j] = m.grid[i][0] * grid[0][j] + m.grid[i][1] * grid[1][j] + m.grid[i][2] * grid[2][j] +
                     m.grid[i][3] * grid[3][j];
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) grid[i][j] = result[i][j];
  }
  return 0;
}

int TMatrix::Translate(float x, float y, float z) {
  for (int j = 0; j < 3; ++j) {
    // Moves along the matrix's own axes. After Scale(2, 2, 2), Translate(1, 0, 0) adds (2, 0, 0)
    // to row 3.
    grid[3][j] = x * grid[0][j] + y * grid[1][j] + z * grid[2][j] + grid[3][j];
  }
  return 0;
}

// Scales rows 0 .. 2 only, so the translation in row 3 stays as it is.
int TMatrix::Scale(float x, float y, float z) {
  for (int j = 0; j < 3; ++j) {
    grid[0][j] *= x;
    grid[1][j] *= y;
    grid[2][j] *= z;
  }
  return 0;
}

int TMatrix::Rotate(float pitch, float yaw, float roll) {
  RotateYaw(yaw);
  RotatePitch(pitch);
  RotateRoll(roll);
  return 0;
}

// Mixes rows 1 and 2. At 90 degrees row 1 becomes the old row 2 and row 2 the negated old row 1.
int TMatrix::RotatePitch(float angle) {
  const auto [s, c] = AngleSinCos(angle);
  for (int j = 0; j < 3; ++j) {
    const float row1 = grid[1][j];
    const float row2 = grid[2][j];
    grid[1][j] = c * row1 + s * row2;
    grid[2][j] = -s * row1 + c * row2;
  }
  return 0;
}

int TMatrix::RotateYaw(float angle) {
  const auto [s, c] = AngleSinCos(angle);
  for (int j = 0; j < 3; ++j) {
    const float row0 = grid[0][j];
    const float row2 = grid[2][j];
    grid[0][j] = c * row0 - s * row2;
    grid[2][j] = s * row0 + c * row2;
  }
  return 0;
}

int TMatrix::RotateRoll(float angle) {
  const auto [s, c] = AngleSinCos(angle);
  for (int j = 0; j < 3; ++j) {
    const float row0 = grid[0][j];
    const float row1 = grid[1][j];
    grid[0][j] = c * row0 + s * row1;
    grid[1][j] = -s * row0 + c * row1;
  }
  return 0;
}

// Exact float equality with no tolerance, so a NaN entry makes even a matrix unequal to itself.
bool TMatrix::operator==(const TMatrix& other) const {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (grid[r][c] != other.grid[r][c]) return false;
    }
  }
  return true;
}
