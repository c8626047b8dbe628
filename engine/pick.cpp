// Picking: walks the pick list and tests a line against every pickable entity with the collision code.
#include "engine/pick.h"

#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/camera.h"
#include "engine/collide/swept_tests.h"
#include "engine/engine_state.h"
#include "engine/entity.h"
#include "engine/global.h"
#include "engine/mesh.h"
#include "engine/pick_sphere.h"
#include "engine/surface.h"

namespace {

// Kept from pick to pick, so a pick allocates nothing. Only target_radius and the target box of
// the info are read; the line and transform are rewritten for every pick and entity.
CollisionInfo pick_info;
Line pick_line;
Transform pick_transform;

// The entity's global matrix (OpenGL handedness) as a scene-space transform: every element that
// couples z with x or y, and the position's z, changes sign.
void SceneTransform(const TEntity& entity, Transform& transform) {
  const TMatrix& g = entity.mat;
  Vector i, j, k, position;
  UpdateVector(i, g[0][0], g[0][1], -g[0][2]);
  UpdateVector(j, g[1][0], g[1][1], -g[1][2]);
  UpdateVector(k, -g[2][0], -g[2][1], g[2][2]);
  UpdateVector(position, g[3][0], g[3][1], -g[3][2]);
  Matrix matrix;
  UpdateMatrix(matrix, i, j, k);
  UpdateTransform(transform, matrix, position);
}

// The surface of the mesh with the given 1-based number, as a counted reference; null when the
// entity is no mesh or has no such surface.
std::shared_ptr<TSurface> CountedSurface(TEntity* entity, int number) {
  const TMesh* mesh = TMesh::Cast(entity);
  if (mesh == nullptr || mesh->surf_list == nullptr) return nullptr;
  const TSurface* wanted = mesh->GetSurface(number);
  if (wanted == nullptr) return nullptr;
  for (const auto& surface : *mesh->surf_list) {
    if (surface.get() == wanted) return surface;
  }
  return nullptr;
}

// A pick reads a few scattered fields of every pickable entity; with a thousand of them those
// lines are asked for a few entities ahead.
constexpr int kPrefetchDistance = 4;

void PrefetchPickFields(const TEntity* entity) {
  __builtin_prefetch(&entity->parent);
  __builtin_prefetch(&entity->mat);
  __builtin_prefetch(reinterpret_cast<const char*>(&entity->mat) + 63);
  __builtin_prefetch(&entity->pick_mode);
  __builtin_prefetch(&entity->pick_sphere.shape);
  __builtin_prefetch(&entity->pick_sphere.reach);
  __builtin_prefetch(&entity->kind_bits);
}

bool Finite3(double x, double y, double z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

}  // namespace

bool DetectPick(const CollisionInfo& info, const Line& line, float radius, Collision& collision,
                const Transform& transform, const MeshCollider* collider, int method) {
  if (!CollideEntity(line, radius, transform, collider, method, collision, info)) return false;
  StoreHit(collision);
  CollisionResults& r = collision_results;
  // With a radius the swept sphere touches the entity one radius behind its centre, along the normal.
  r.hit_x = line.x + collision.time * line.dx - radius * collision.nx;
  r.hit_y = line.y + collision.time * line.dy - radius * collision.ny;
  r.hit_z = line.z + collision.time * line.dz - radius * collision.nz;
  return true;
}

TEntity* TPick::CameraPick(const TCamera* camera, float x, float y) {
  // Matrices that were never recorded (or belong to a view that cannot render), a viewport without
  // area, or a projection that cannot be inverted would give a line through garbage: a miss.
  const auto miss = []() -> TEntity* {
    picked_ent.reset();
    picked_time = 1.0f;
    return nullptr;
  };
  if (camera == nullptr || camera->view_ready != 1) return miss();
  if (camera->viewport[2] <= 0 || camera->viewport[3] <= 0) return miss();
  const double window_y = static_cast<float>(TGlobal::screen_height) - y;  // GL counts rows from the bottom
  double ux = 0.0, uy = 0.0, uz = 0.0;
  if (gluUnProject(x, window_y, 0.0, camera->mod_mat, camera->proj_mat, camera->viewport, &ux, &uy, &uz) != GL_TRUE ||
      !Finite3(ux, uy, uz)) {
    return miss();
  }
  const float ax = static_cast<float>(ux), ay = static_cast<float>(uy), az = -static_cast<float>(uz);
  if (gluUnProject(x, window_y, 1.0, camera->mod_mat, camera->proj_mat, camera->viewport, &ux, &uy, &uz) != GL_TRUE ||
      !Finite3(ux, uy, uz)) {
    return miss();
  }
  return Pick(ax, ay, az, static_cast<float>(ux), static_cast<float>(uy), -static_cast<float>(uz), 0.0f);
}

TEntity* TPick::EntityPick(const TEntity* entity, float range) {
  if (entity == nullptr) return nullptr;
  TEntity::TFormPoint(0.0f, 0.0f, 0.0f, entity, nullptr);
  const float ax = TEntity::TFormedX(), ay = TEntity::TFormedY(), az = TEntity::TFormedZ();
  TEntity::TFormPoint(0.0f, 0.0f, range, entity, nullptr);
  return Pick(ax, ay, az, TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ(), 0.0f);
}

TEntity* TPick::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return Pick(x, y, z, x + dx, y + dy, z + dz, radius);
}

int TPick::EntityVisible(const TEntity* source, const TEntity* destination) {
  if (source == nullptr || destination == nullptr) return 0;
  const float saved_x = picked_x, saved_y = picked_y, saved_z = picked_z;
  const float saved_nx = picked_nx, saved_ny = picked_ny, saved_nz = picked_nz;
  const float saved_time = picked_time;
  const std::shared_ptr<TEntity> saved_ent = picked_ent;
  const std::shared_ptr<TSurface> saved_surf = picked_surf;
  const int saved_tri = picked_tri;

  const TEntity* hit = Pick(source->EntityX(1), source->EntityY(1), source->EntityZ(1), destination->EntityX(1),
                            destination->EntityY(1), destination->EntityZ(1), 0.0f);
  const bool same = picked_ent.get() == destination;

  picked_x = saved_x, picked_y = saved_y, picked_z = saved_z;
  picked_nx = saved_nx, picked_ny = saved_ny, picked_nz = saved_nz;
  picked_time = saved_time;
  picked_ent = saved_ent;
  picked_surf = saved_surf;
  picked_tri = saved_tri;
  return hit != nullptr && !same ? 0 : 1;
}

TEntity* TPick::Pick(float ax, float ay, float az, float bx, float by, float bz, float radius) {
  picked_ent.reset();
  picked_time = 1.0f;
  UpdateLine(pick_line, ax, ay, az, bx - ax, by - ay, bz - az);
  // A fresh record accepts hits up to the end of the line; it carries the best time across entities.
  Collision collision;

  const PickSphereLine sphere_line = MakePickSphereLine(pick_line);
  std::shared_ptr<TEntity> found;
  auto ahead = pick_list.begin();
  for (int k = 0; k < kPrefetchDistance && ahead != pick_list.end(); ++k) PrefetchPickFields((ahead++)->get());
  for (const auto& entity : pick_list) {
    if (ahead != pick_list.end()) PrefetchPickFields((ahead++)->get());
    if (entity == nullptr || entity->pick_mode == 0 || entity->Hidden() == 1) continue;
    const MeshCollider* collider = nullptr;
    if (TMesh* mesh = TMesh::Cast(entity.get()); mesh != nullptr && mesh->col_tree != nullptr) {
      // Built the first time any pick reaches the mesh, whatever its mode and whether it is tested:
      // a collider keeps the vertices of its build, so when it is built must not depend on culling.
      TColTree& tree = *mesh->col_tree;
      if (tree.c_col_tree == nullptr || tree.reset_col_tree == 1) tree.TreeCheck(mesh);  // else it has nothing to do
      collider = tree.c_col_tree;
    }
    if (broad_phase && !PickSphereMayHit(*entity, collider, sphere_line, radius, collision.time)) continue;
    SceneTransform(*entity, pick_transform);
    if (entity->pick_mode != 2) {
      UpdateCollisionInfo(pick_info, entity->radius_x, entity->box_x, entity->box_y, entity->box_z,
                          entity->box_x + entity->box_w, entity->box_y + entity->box_h, entity->box_z + entity->box_d);
    }
    if (DetectPick(pick_info, pick_line, radius, collision, pick_transform, collider, entity->pick_mode)) {
      found = entity;
    }
  }
  if (found == nullptr) return nullptr;

  picked_ent = found;
  picked_x = HitX();
  picked_y = HitY();
  picked_z = HitZ();
  picked_nx = HitNX();
  picked_ny = HitNY();
  picked_nz = HitNZ();
  picked_time = HitTime();
  picked_surf = CountedSurface(found.get(), HitSurface());
  picked_tri = HitTriangle();
  return picked_ent.get();
}

// The entity and camera pick methods are thin forwards, so that every pick runs through TPick.
TEntity* TEntity::EntityPick(float range) const { return TPick::EntityPick(this, range); }

TEntity* TEntity::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) const {
  return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}

int TEntity::EntityVisible(const TEntity* source, const TEntity* destination) const {
  return TPick::EntityVisible(source, destination);
}

TEntity* TCamera::CameraPick(float x, float y) const { return TPick::CameraPick(this, x, y); }
