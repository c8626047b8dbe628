// One move of the collision update: a sweep against one target, the stop or slide that answers the
// nearest hit, and where the move ends.
#pragma once

#include "engine/collide/geometry.h"

struct MeshCollider;

// The move runs in the info's scaled space (every y times y_scale), where the moving ellipsoid is a
// sphere of info.radius; contact points and final positions come back in scene units.

// Sweeps info.line against one target placed by transform (taken into the scaled space first when
// y_scale is not 1), by method: 1 sphere, 2 the collider's triangles, 3 box. On a hit col holds it
// (it only ever takes hits at or before its time) and its normal, time, surface and triangle are
// copied into the hit results. Takes one matrix and one transform from the rings when scaling.
bool DetectCollision(const CollisionInfo& info, Collision& col, const Transform& transform,
                     const MeshCollider* collider, int method);

// The contact point of col's hit in scene units (the centre at contact moved one radius against the
// normal, y unscaled) into HitX, HitY, HitZ.
void StoreContactPoint(const CollisionInfo& info, const Collision& col);

// Answers the nearest hit of a detection pass, by response: 1 stop just short of the contact,
// 2 slide, 3 slide with the length measured in x and z, anything else slide without a length limit.
// A slide meeting a second plane follows the crease of the two. True when the move goes on along
// the new info.line; false when it ends (a stop, nothing left to slide, a slide against the move's
// first direction, or the tenth hit or two parallel planes, which send the entity back to its start).
// Stores the contact point as StoreContactPoint does.
bool RespondToCollision(CollisionInfo& info, Collision& col, int response);

// Where the move ends, into FinalX, FinalY, FinalZ: dest after 1 to 9 hits, the start after 10.
// False (and nothing stored) when nothing was hit: the entity stays where it is.
bool FinishCollisions(const CollisionInfo& info);
