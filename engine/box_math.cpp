// Axis-aligned box helpers.
#include "engine/box_math.h"

#include <algorithm>

namespace {

void Order(float a, float b, float& low, float& high) {
  low = std::min(a, b);
  high = std::max(a, b);
}

void Extend(float value, float& low, float& high) {
  if (value < low) low = value;
  if (value > high) high = value;
}

// The squared gap from p to the range, 0 inside it; p = 5 with range 0 .. 3 gives 4.
float AxisDistanceSquared(float p, float low, float high) {
  if (p < low) return (p - low) * (p - low);
  if (p > high) return (p - high) * (p - high);
  return 0.0f;
}

}  // namespace

void BoxFromCorners(float x1, float y1, float z1, float x2, float y2, float z2, float& min_x, float& min_y,
                    float& min_z, float& max_x, float& max_y, float& max_z) {
  Order(x1, x2, min_x, max_x);
  Order(y1, y2, min_y, max_y);
  Order(z1, z2, min_z, max_z);
}

void TriangleBox(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                 float& min_x, float& min_y, float& min_z, float& max_x, float& max_y, float& max_z) {
  // The sentinels are replaced by the first point on each axis that lies inside them.
  min_x = min_y = min_z = 1000000.0f;
  max_x = max_y = max_z = -1000000.0f;
  for (float x : {x0, x1, x2}) Extend(x, min_x, max_x);
  for (float y : {y0, y1, y2}) Extend(y, min_y, max_y);
  for (float z : {z0, z1, z2}) Extend(z, min_z, max_z);
}

int BoxesOverlap(float min_x1, float min_y1, float min_z1, float max_x1, float max_y1, float max_z1,
                 float min_x2, float min_y2, float min_z2, float max_x2, float max_y2, float max_z2) {
  // Boxes overlap only when their ranges meet on all three axes; x ranges 0 .. 2 and 2 .. 5 touch
  // and count as meeting.
  const bool overlap = max_x1 >= min_x2 && max_x2 >= min_x1 && max_y1 >= min_y2 && max_y2 >= min_y1 &&
                       max_z1 >= min_z2 && max_z2 >= min_z1;
  return overlap ? 1 : 0;
}

int SphereBoxOverlap(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z, float centre_x,
                     float centre_y, float centre_z, float radius) {
  // Squared distance from the centre to the nearest point of the box. Example: centre (5, 0, 0),
  // box 0 .. 3 on every axis, radius 2 gives d = 4, which is at most 4, so the result is 1.
  const float d = AxisDistanceSquared(centre_x, min_x, max_x) + AxisDistanceSquared(centre_y, min_y, max_y) +
                  AxisDistanceSquared(centre_z, min_z, max_z);
  return d <= radius * radius ? 1 : 0;
}
