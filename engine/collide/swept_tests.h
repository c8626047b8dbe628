// Exact swept-sphere tests (a ray is radius 0) against spheres, triangles, edges and boxes.
#pragma once

#include "engine/collide/geometry.h"

struct MeshCollider;

// Every test sweeps a sphere of radius r whose centre runs along the line from time 0 to time 1 and
// hands its contact to AcceptHit. A contact is taken when its time is at or before collision.time,
// the motion runs against the unit normal n, and the start lies at most 0.001 behind the plane
// through the contact with normal n. A tie at exactly the best time is taken, so of two equal
// contacts the later-tested one wins. Only time and normal are written; true means they were.
// Degenerate input (zero motion, zero-area faces, zero-length edges, non-finite values) never hits.
bool AcceptHit(Collision& collision, const Line& line, float t, const Vector& n);

// A sphere of radius sphere_radius around centre; it sees the moving sphere's radius r added to its own.
bool SweptSphereTest(Collision& collision, const Line& line, float r, const Vector& centre, float sphere_radius);

// The cylinder of radius r around p0 -> p1 and the sphere of radius r around p0 (the sphere around p1
// belongs to the next edge). side is the in-face axis across the edge, face_normal the face's normal;
// both unit and perpendicular to the edge. Motion exactly along the edge finds nothing.
bool SweptEdgeTest(const Vector& p0, const Vector& p1, const Vector& side, const Vector& face_normal, const Line& line,
                   float r, Collision& collision);

// One-sided: only motion against (t1 - t0) x (t2 - t0) hits. Points on an edge count as inside.
// With r > 0 the three edges and corners are tested too, all three always.
bool SweptTriangleTest(Collision& collision, const Line& line, float r, const Vector& t0, const Vector& t1,
                       const Vector& t2);

// An axis-aligned box from box_min to box_max, face by face (-z, +x, +z, -x, +y, -y). A front face
// whose plane is reached later than the best time ends the test.
bool SweptBoxTest(Collision& collision, const Line& line, float r, const Vector& box_min, const Vector& box_max);

// Methods (pick modes and collision methods): 1 a sphere of info.target_radius at the transform's
// position (no scale, no rotation); 2 the triangles of the collider placed by the full transform
// (false without a collider); 3 the box info.target_min .. target_max in the transform's rotation
// with the scale removed, normal returned in scene axes. Any other method never hits.
bool CollideEntity(const Line& line, float r, const Transform& transform, const MeshCollider* collider, int method,
                   Collision& collision, const CollisionInfo& info);
