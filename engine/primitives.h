// The built-in meshes made in code: cube, sphere, cylinder and cone, each a new TMesh under parent.
#pragma once

#include <memory>

class TEntity;
class TMesh;

// Segment limits. A surface's triangle corners are 16-bit, so no primitive may hold more than
// 65,536 vertices on one surface: a sphere of s segments holds 8 s^2 - 4 s, which passes that
// from 91 segments, so the sphere stops at 90. Cylinders and cones hold about 2 s per surface.
inline constexpr int kSphereMinSegments = 2;
inline constexpr int kSphereMaxSegments = 90;
inline constexpr int kRoundMinSegments = 3;  // cylinder and cone
inline constexpr int kRoundMaxSegments = 100;

// A cube from -1 to 1 on every axis: one surface, 24 vertices with face normals, 12 triangles.
std::shared_ptr<TMesh> CreateCube(TEntity* parent = nullptr);
// A sphere of radius 1 around the origin; null (and nothing made) outside 2 .. 90 segments.
std::shared_ptr<TMesh> CreateSphere(int segments, TEntity* parent = nullptr);
// Radius 1 around the y axis from y -1 to 1; solid 1 adds a second surface with both caps.
// Null outside 3 .. 100 segments.
std::shared_ptr<TMesh> CreateCylinder(int segments, int solid, TEntity* parent = nullptr);
// Tip at (0, 1, 0), base of radius 1 at y -1; solid 1 adds a base surface. Null outside
// 3 .. 100 segments.
std::shared_ptr<TMesh> CreateCone(int segments, int solid, TEntity* parent = nullptr);
