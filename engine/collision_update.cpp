// The collision world update and the registration of the pairs of types it handles.
#include "engine/collision_update.h"

#include <memory>

#include "engine/col_tree.h"
#include "engine/collide/collision_response.h"
#include "engine/collide/geometry.h"
#include "engine/engine_state.h"
#include "engine/entity.h"
#include "engine/global.h"
#include "engine/mesh.h"
#include "engine/surface.h"

namespace {

// Rewritten for every target, so the update allocates no transform of its own.
constinit Transform target_transform;

bool IsCollisionType(int type) { return type >= 0 && type < kCollisionTypeCount; }

// A comparison with a NaN is false both ways, so a NaN coordinate counts as unmoved.
bool Differs(float a, float b) { return a < b || a > b; }

// The target's global matrix (OpenGL handedness) in scene coordinates: every element that couples
// z with x or y, and the position's z, changes sign.
void SetTargetTransform(const TEntity& target) {
  const TMatrix& g = target.mat;
  Matrix matrix;
  UpdateMatrix(matrix, {g[0][0], g[0][1], -g[0][2]}, {g[1][0], g[1][1], -g[1][2]}, {-g[2][0], -g[2][1], g[2][2]});
  UpdateTransform(target_transform, matrix, {g[3][0], g[3][1], -g[3][2]});
}

// The surface numbered from 1 as a counted reference, which the impact holds; null for 0 or a
// number past the mesh's surfaces.
std::shared_ptr<TSurface> NumberedSurface(const TMesh& mesh, int number) {
  if (number < 1 || mesh.surf_list == nullptr) return nullptr;
  for (const auto& surface : *mesh.surf_list) {
    if (--number == 0) return surface;
  }
  return nullptr;
}

// The nearest hit of one pass over every pair of the moving entity's type: the target and the
// response of the pair it was found through. Of equally near hits the last one found wins.
struct PassHit {
  std::shared_ptr<TEntity> target;
  int response = 0;
};

// The target's sphere radius and box go into info for every target but one tested by its triangles.
PassHit DetectPass(const TEntity& mover, int type, CollisionInfo& info, Collision& col) {
  PassHit nearest;
  for (const auto& pair : pair_list) {
    if (pair == nullptr || pair->src_type != type || !IsCollisionType(pair->des_type)) continue;
    const auto& targets = type_lists[pair->des_type];
    if (targets == nullptr) continue;
    for (const auto& target : *targets) {
      if (target == nullptr || target.get() == &mover || target->Hidden() == 1) continue;
      SetTargetTransform(*target);
      if (pair->col_method != 2) {
        UpdateCollisionInfo(info, target->radius_x, target->box_x, target->box_y, target->box_z,
                            target->box_x + target->box_w, target->box_y + target->box_h,
                            target->box_z + target->box_d);
      }
      const MeshCollider* collider = nullptr;
      if (TMesh* mesh = TMesh::Cast(target.get()); mesh != nullptr && mesh->col_tree != nullptr) {
        // Built the first time anything reaches the mesh, whatever the method.
        mesh->col_tree->TreeCheck(mesh);
        collider = mesh->col_tree->c_col_tree;
      }
      if (DetectCollision(info, col, target_transform, collider, pair->col_method)) {
        nearest.target = target;
        nearest.response = pair->response;
      }
    }
  }
  return nearest;
}

void RecordImpact(TEntity& mover, const std::shared_ptr<TEntity>& target) {
  TCollisionImpact& impact = mover.collision.emplace_back();
  impact.x = HitX();
  impact.y = HitY();
  impact.z = HitZ();
  impact.nx = HitNX();
  impact.ny = HitNY();
  impact.nz = HitNZ();
  impact.time = HitTime();
  impact.ent = target;
  if (const TMesh* mesh = TMesh::Cast(target.get())) impact.surf = NumberedSurface(*mesh, HitSurface());
  impact.tri = HitTriangle();
  ++mover.no_collisions;
}

void SweepEntity(TEntity& mover, int type) {
  mover.no_collisions = 0;
  mover.collision.clear();  // keeps its capacity for the next update
  if (mover.Hidden() == 1) return;

  const float radius_x = mover.radius_x;
  CollisionInfo info = MakeCollisionInfo({mover.EntityX(1), mover.EntityY(1), mover.EntityZ(1)},
                                         {mover.old_x, mover.old_y, mover.old_z},
                                         {radius_x, mover.radius_y, radius_x});
  if (EntityMoved(mover)) {
    for (;;) {
      Collision col;
      const PassHit hit = DetectPass(mover, type, info, col);
      if (hit.target == nullptr) break;
      StoreContactPoint(info, col);
      RecordImpact(mover, hit.target);
      if (!RespondToCollision(info, col, hit.response)) break;
    }
  }
  if (FinishCollisions(info)) mover.PositionEntity(FinalX(), FinalY(), FinalZ(), 1);
  mover.old_x = mover.EntityX(1);
  mover.old_y = mover.EntityY(1);
  mover.old_z = mover.EntityZ(1);
}

}  // namespace

bool EntityMoved(const TEntity& entity) {
  return Differs(entity.EntityX(1), entity.old_x) || Differs(entity.EntityY(1), entity.old_y) ||
         Differs(entity.EntityZ(1), entity.old_z);
}

int UpdateCollisions() {
  for (int type = 0; type < kCollisionTypeCount; ++type) {
    const auto& movers = type_lists[type];
    if (movers == nullptr) continue;
    for (const auto& mover : *movers) {
      if (mover != nullptr) SweepEntity(*mover, type);
    }
  }
  return 0;
}

int TGlobal::Collisions(int src_type, int dest_type, int method, int response) {
  for (const auto& pair : pair_list) {
    if (pair != nullptr && pair->src_type == src_type && pair->des_type == dest_type) {
      pair->col_method = method;
      pair->response = response;
      return 0;
    }
  }
  auto pair = std::make_shared<TCollisionPair>();
  pair->src_type = src_type;
  pair->des_type = dest_type;
  pair->col_method = method;
  pair->response = response;
  pair_list.push_back(std::move(pair));
  return 0;
}
