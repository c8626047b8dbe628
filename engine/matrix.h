// TMatrix: the engine's 4 x 4 float transform in the row-vector convention (row 3 is the
// translation), stored row by row so that OpenGL can load it as it is.
#pragma once

class TMatrix {
public:
  // grid[r][c]: row r, column c. A new matrix is all zero, not the identity.
  float grid[4][4] = {};

  float* operator[](int row) { return grid[row]; }
  const float* operator[](int row) const { return grid[row]; }
  // The 16 floats in storage order, for glLoadMatrixf / glMultMatrixf.
  const float* Data() const { return &grid[0][0]; }
  float* Data() { return &grid[0][0]; }

  static TMatrix Identity();

  // The int results are always 0; every operation except Copy and Inverse works in place.
  int LoadIdentity();
  TMatrix Copy() const { return *this; }
  int Overwrite(const TMatrix& m);
  // Rigid-body inverse: exact only when rows 0 .. 2 are orthonormal (no scale or shear).
  TMatrix Inverse() const;
  // this := m x this over columns 0 .. 2; column 3 is left alone. m may be this matrix itself.
  int Multiply(const TMatrix& m);
  int Translate(float x, float y, float z);
  int Scale(float x, float y, float z);
  // Degrees. Yaw step, then pitch step, then roll step, each placed in front of the matrix.
  int Rotate(float pitch, float yaw, float roll);
  int RotatePitch(float angle);
  int RotateYaw(float angle);
  int RotateRoll(float angle);

  bool operator==(const TMatrix& other) const;
};
