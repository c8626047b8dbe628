// Axis-aligned box helpers: boxes from corners and triangles, and overlap tests.
#pragma once

// Per axis the smaller value goes to min and the larger to max.
void BoxFromCorners(float x1, float y1, float z1, float x2, float y2, float z2, float& min_x, float& min_y,
                    float& min_z, float& max_x, float& max_y, float& max_z);
// Bounds of three points; min starts at 1000000 and max at -1000000, so coordinates beyond
// those bounds are not covered.
void TriangleBox(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                 float& min_x, float& min_y, float& min_z, float& max_x, float& max_y, float& max_z);
// 1 when the boxes overlap on every axis (touching counts), else 0.
int BoxesOverlap(float min_x1, float min_y1, float min_z1, float max_x1, float max_y1, float max_z1,
                 float min_x2, float min_y2, float min_z2, float max_x2, float max_y2, float max_z2);
// 1 when the sphere reaches the box (squared distance to the box at most radius squared), else 0.
int SphereBoxOverlap(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z, float centre_x,
                     float centre_y, float centre_z, float radius);
