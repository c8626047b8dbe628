// Smooth vertex normals for one surface's raw arrays, welding vertices that share a position.
#pragma once

#include <cstdint>

// Two positions closer than this on every axis count as one point and share one normal.
inline constexpr float kWeldTolerance = 1e-6f;

// A vertex whose summed face normals cancel out (or that no triangle uses) has no direction of its
// own; it gets straight up, which is the same in scene and in stored (z-negated) space.
inline constexpr float kZeroSumNormal[3] = {0.0f, 1.0f, 0.0f};

// Fills normals (3 floats per vertex, for every vertex 0 .. vertex_count - 1) with the normalised
// sum of the unit face normals around each vertex's position. The arrays are a surface's as stored:
// corners are unsigned 16-bit (3 per triangle), coordinates 3 floats per vertex. Triangles with a
// corner at or past vertex_count, and triangles of zero area, contribute nothing.
void SmoothNormals(int triangle_count, int vertex_count, const uint16_t* corners, const float* coordinates,
                   float* normals);

// Corner k (0, 1 or 2) of triangle i as it was given to the surface: stored corners are reversed,
// so k = 0 reads corners[3i + 2]. Any other k gives 0.
int TriangleCorner(int i, int k, const uint16_t* corners);

// True when the segment p -> q crosses the triangle a, b, c from its front side. Then t is the
// fraction of the segment from p, and (u, v, w) are the barycentric weights of a, b, c at the
// crossing. On false the outputs are left as they were.
bool SegmentTriangleTest(const float p[3], const float q[3], const float a[3], const float b[3], const float c[3],
                         float& u, float& v, float& w, float& t);
