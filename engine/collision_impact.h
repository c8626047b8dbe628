// TCollisionImpact: one hit of an entity in one collision update.
#pragma once

#include <memory>

class TEntity;
class TSurface;

// Written by the collision update and read through the entity's collision accessors.
class TCollisionImpact {
 public:
  float x = 0.0f, y = 0.0f, z = 0.0f;     // contact point, scene coordinates
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;  // normal of the surface hit, in the move's scaled space
  float time = 0.0f;                      // time of the hit within the move
  std::shared_ptr<TEntity> ent;           // the entity hit
  std::shared_ptr<TSurface> surf;         // the surface hit when ent is a mesh, else null
  int tri = 0;                            // triangle number within that surface
};
