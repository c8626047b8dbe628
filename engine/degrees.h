// Degree-based trigonometry shared by the engine: every engine angle is in degrees, and the
// work is done in double precision; callers round to float where they store a result.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

inline constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
inline constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

inline double SinDeg(double degrees) { return std::sin(degrees * kRadiansPerDegree); }
inline double CosDeg(double degrees) { return std::cos(degrees * kRadiansPerDegree); }
inline double TanDeg(double degrees) { return std::tan(degrees * kRadiansPerDegree); }

// Inputs a rounding step outside [-1, 1] are clamped, so a cosine of 1.0000001 gives 0, not NaN.
inline double AcosDeg(double value) { return std::acos(std::clamp(value, -1.0, 1.0)) * kDegreesPerRadian; }
inline double AsinDeg(double value) { return std::asin(std::clamp(value, -1.0, 1.0)) * kDegreesPerRadian; }
inline double AtanDeg(double value) { return std::atan(value) * kDegreesPerRadian; }
inline double Atan2Deg(double y, double x) { return std::atan2(y, x) * kDegreesPerRadian; }
