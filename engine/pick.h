// TPick: which entity lies first along a line (camera, entity, free line, line of sight), and the
// results of the last pick.
#pragma once

#include <memory>

#include "engine/collide/geometry.h"

class TCamera;
class TEntity;
class TSurface;
struct MeshCollider;

// Everything here runs on the main thread: the results, the pick list and the collision result
// slots are shared, and a pick inside another pick overwrites its results (EntityVisible saves and
// restores them). Positions, directions and results are in scene coordinates.
class TPick {
 public:
  // Results of the last pick. A miss resets only picked_ent (null) and picked_time (1); the rest
  // keep the values of the last hit.
  static inline float picked_x = 0.0f, picked_y = 0.0f, picked_z = 0.0f;
  static inline float picked_nx = 0.0f, picked_ny = 0.0f, picked_nz = 0.0f;  // unit, against the line
  static inline float picked_time = 0.0f;  // 0 at the line's start, 1 at its end
  // Counted, so a picked entity freed afterwards is still safe to compare against.
  static inline std::shared_ptr<TEntity> picked_ent;
  static inline std::shared_ptr<TSurface> picked_surf;
  static inline int picked_tri = 0;

  // True: entities whose pick sphere the line misses, or enters later than the best hit so far,
  // are not tested. False tests every pickable entity; the results are the same either way, and
  // the tests and benchmarks compare the two.
  static inline bool broad_phase = true;

  // From the camera's near plane to its far plane through window point x, y (pixels, y down), with
  // the matrices of the camera's last render. A camera that has not rendered, or whose matrices
  // cannot be inverted, gives a miss.
  static TEntity* CameraPick(const TCamera* camera, float x, float y);
  // From the entity's global position to range units along its own (scaled) z axis.
  static TEntity* EntityPick(const TEntity* entity, float range);
  // From (x, y, z) to (x + dx, y + dy, z + dz), swept by a sphere of radius (0 for a ray).
  static TEntity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius);
  // 1 when nothing pickable other than destination lies first on the line between the two global
  // positions; 0 when something else is hit first or either entity is null. The results of the
  // last pick are left as they were.
  static int EntityVisible(const TEntity* source, const TEntity* destination);

  static float PickedX() { return picked_x; }
  static float PickedY() { return picked_y; }
  static float PickedZ() { return picked_z; }
  static float PickedNX() { return picked_nx; }
  static float PickedNY() { return picked_ny; }
  static float PickedNZ() { return picked_nz; }
  static float PickedTime() { return picked_time; }
  static TEntity* PickedEntity() { return picked_ent.get(); }
  static TSurface* PickedSurface() { return picked_surf.get(); }
  static int PickedTriangle() { return picked_tri; }

  // The search behind every pick: each visible entity of pick_list with a pick mode, in list order,
  // tested by its mode (1 sphere, 2 polygons, 3 box). The nearest hit wins; of equally near hits
  // the one later in the list. A mesh's collider is brought up to date whenever the walk reaches
  // it, tested or not.
  static TEntity* Pick(float ax, float ay, float az, float bx, float by, float bz, float radius);
};

// One entity's test: the line swept by radius against the entity placed by transform, by method
// (1 sphere of info.target_radius, 2 the collider's triangles, 3 the box in info). On an accepted
// hit, stores point, normal, time, surface and triangle in collision_results and returns true.
bool DetectPick(const CollisionInfo& info, const Line& line, float radius, Collision& collision,
                const Transform& transform, const MeshCollider* collider, int method);
