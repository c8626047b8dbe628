// Picking's broad phase: each pickable entity's bounding sphere in scene space, and the test that
// tells a pick which entities it need not hand to the exact swept tests.
#pragma once

class TEntity;
struct Line;
struct MeshCollider;

// One pick's line in double precision, made once per pick.
struct PickSphereLine {
  double ox = 0.0, oy = 0.0, oz = 0.0;
  double dx = 0.0, dy = 0.0, dz = 0.0;
  double length_squared = 0.0;  // d . d
  double scale = 0.0;           // |o| + |d|: how large the rounding of the exact tests can be
  bool usable = false;          // false for a line of no length or with a value that is not finite
};

PickSphereLine MakePickSphereLine(const Line& line);

// False only when no hit on the entity could be accepted: the line, followed both ways without
// end, misses the entity's pick sphere (widened by the swept radius and a margin for rounding),
// or enters it later than best_time. A hit lies on what the exact test reaches, inside the
// sphere, so it could come no earlier. Remakes the entity's sphere first when the entity moved or
// its pick shape changed (mode, radius, box, or for polygons the collider's bounds). collider is
// the mesh's current collider, null for an entity that has none.
bool PickSphereMayHit(TEntity& entity, const MeshCollider* collider, const PickSphereLine& line, float radius,
                      float best_time);
