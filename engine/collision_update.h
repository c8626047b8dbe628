// The collision world update: sweeps every entity with a collision type from its old position to
// where it is now, against the types its pairs name, records the impacts and stops or slides it.
#pragma once

class TEntity;

// One registered pair of collision types (TGlobal::Collisions adds and updates them in pair_list).
class TCollisionPair {
 public:
  int src_type = 0;    // type of the moving entities, 0 .. 99
  int des_type = 0;    // type of the entities they are tested against
  int col_method = 0;  // 1 the target's sphere (radius_x), 2 its mesh's triangles, 3 its box
  int response = 0;    // 1 stop, 2 slide, 3 slide measured in x and z, anything else slide unlimited
};

// The whole update; the engine's world step runs it before the animations. For every type 0 .. 99
// and every entity of that type in list order: the entity's impacts are cleared; a hidden entity
// is left at that; any other one is swept, as an ellipsoid of radii (radius_x, radius_y, radius_x),
// from (old_x, old_y, old_z) to its global position against every visible entity other than
// itself of each pair's destination type, in pair order, and its old position becomes its
// (possibly corrected) global position. An entity that has not moved is not tested at all. Lower
// types are resolved first, so later types meet them where they were put. Returns 0.
//
// Choices where the rules leave room:
// - A pair whose destination type lies outside 0 .. 99 is skipped.
// - An impact's time is the hit's time along the segment being swept (0 to 1), as CollisionTime
//   reads it, rather than always 0.
// - An entity with radius_x 0 and a non-zero radius_y is swept with a y-scale of 1, as a ray: the
//   ratio of its radii would be 0 or infinite.
//
// Allocates nothing per test: the records are reused, scratch matrices come from the rings, and
// an entity's impact array keeps its capacity from update to update.
int UpdateCollisions();

// True when the entity's global position differs from its old position (a NaN counts as equal).
bool EntityMoved(const TEntity& entity);
