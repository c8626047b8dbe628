// TMesh: the visible entity, a list of surfaces with cached bounds, its collider handle and the
// mesh-wide edits and queries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/brush.h"
#include "engine/col_tree.h"
#include "engine/engine_state.h"
#include "engine/entity.h"
#include "engine/matrix.h"

class TBone;
class TSurface;

// Sharing: CopyEntity hands the copy the same surf_list object and the same col_tree, so a shape
// edit of either shows in both; CopyMesh makes a mesh with surfaces and a collider of its own.
// Blending is decided per mesh (Alpha, SurfaceNeedsBlend) and never written into the shared
// surfaces, so one instance's brush or fade cannot change how another instance draws.
class TMesh : public TEntity {
 public:
  TMesh();

  // The entity as a mesh, or null when it is none (or null): the type tag, not a dynamic_cast.
  static TMesh* Cast(TEntity* entity) { return entity != nullptr && entity->IsMesh() ? static_cast<TMesh*>(entity) : nullptr; }
  static const TMesh* Cast(const TEntity* entity) {
    return entity != nullptr && entity->IsMesh() ? static_cast<const TMesh*>(entity) : nullptr;
  }

  // Cached bounds in the mesh's own scene coordinates (z as the scene sees it); see GetBounds.
  float min_x = 0.0f, min_y = 0.0f, min_z = 0.0f;
  float max_x = 0.0f, max_y = 0.0f, max_z = 0.0f;
  int no_surfs = 0;  // surfaces made through CreateSurface (or taken over by a copy)
  std::shared_ptr<TList<TSurface>> surf_list;
  TList<TSurface> anim_surf_list;  // animated vertex positions of skinned models; else empty
  int no_bones = 0;                // never set: the number of bones is bones.size()
  std::vector<std::shared_ptr<TBone>> bones;  // the bones below the mesh, depth first
  TMatrix mat_sp;                  // a sprite's drawing matrix, written by the render loop
  std::shared_ptr<TColTree> col_tree;
  int reset_bounds = 1;

  // --- Entity overrides --------------------------------------------------------------------------
  // An instance copy sharing the surfaces and the collider; visible even when this one is hidden.
  std::shared_ptr<TEntity> CopyEntity(TEntity* parent) override;
  // Draws the mesh (a sprite with mat_sp) under the camera's view on the modelview stack; see
  // mesh_draw.cpp for the GL state it leaves behind. Returns 0.
  int Update() override;
  // Also drops the animated surfaces and the bone list; the shared surfaces stay with the copies.
  int FreeEntity() override;
  // Sets the blend of the entity brush and of every surface brush of the mesh.
  int EntityBlend(int blend) override;
  // Centre of the cached bounds placed by the entity, radius |cull_radius| times the largest
  // global scale by magnitude.
  int BoundingSphereNew(float& x, float& y, float& z, float& radius) const override;

  // --- Creation and copies ---------------------------------------------------------------------
  static std::shared_ptr<TMesh> CreateMesh(TEntity* parent);
  // Models (engine/model/): the file's hierarchy, or a cube without parent when there is no such file.
  static std::shared_ptr<TMesh> LoadAnimMesh(const std::string& file, TEntity* parent);
  // The file's hierarchy collapsed into one new mesh; null when the model's root is not a mesh.
  static std::shared_ptr<TMesh> LoadMesh(const std::string& file, TEntity* parent);
  // A new mesh under parent holding a deep copy of this mesh's geometry (not its entity settings).
  std::shared_ptr<TMesh> CopyMesh(TEntity* parent);
  // Appends this mesh's surfaces to target: into target's first surface with an equal brush, else
  // into a new surface. A mesh may be added to itself.
  int AddMesh(TMesh* target);
  // A new surface (a copy of brush when given) at the end of the list.
  TSurface* CreateSurface(const TBrush* brush);

  // --- Mesh-wide edits (vertex positions are scene coordinates) --------------------------------
  int FlipMesh();
  int PaintMesh(const TBrush* paint);
  int FitMesh(float x, float y, float z, float width, float height, float depth, int uniform);
  int ScaleMesh(float sx, float sy, float sz);
  int RotateMesh(float pitch, float yaw, float roll);  // degrees
  int PositionMesh(float px, float py, float pz);
  int UpdateNormals();
  // Positions and normals through matrix as stored (OpenGL space); marks nothing as changed.
  int TransformMesh(const TMatrix& matrix);

  // --- Queries ---------------------------------------------------------------------------------
  float MeshWidth();
  float MeshHeight();
  float MeshDepth();
  int CountSurfaces() const { return no_surfs; }
  TSurface* GetSurface(int n) const;  // from 1; null when there is none
  TSurface* FindSurface(const TBrush* brush) const;
  int CountVertices() const;
  int CountTriangles() const;
  // Recomputes the cached bounds and a computed cull_radius when reset_bounds is 1.
  int GetBounds();

  // 1 when the mesh must be drawn with blending: its brush asks for it, or a surface brush does,
  // or the entity is fading.
  int Alpha() const;
  // Per surface of surf_list, in list order: 1 when this mesh draws it with blending. Once one
  // surface needs blending every later one in the list is blended too.
  std::vector<int> SurfaceBlendFlags() const;
  // Position in surf_list of the first surface drawn with blending (every later one is blended
  // too); the surface count when none is. Lets drawing decide per surface without allocating.
  size_t FirstBlendedSurface() const;
  // The flag of SurfaceBlendFlags for one surface; 0 for a surface that is not this mesh's.
  int SurfaceNeedsBlend(const TSurface* surface) const;

  // --- Collapsing hierarchies -------------------------------------------------------------------
  // Adds to bones every bone below entity, depth first; count grows by the number found.
  static int CopyBonesList(const TEntity* entity, std::vector<std::shared_ptr<TBone>>& bones, int& count);
  // Bakes this mesh and every mesh below it into target (a new mesh, in no engine list, when null),
  // each moved by its own global matrix. The source meshes are transformed in place. Returns target.
  std::shared_ptr<TMesh> CollapseAnimMesh(std::shared_ptr<TMesh> target);
  static TMesh* CollapseChildren(const TEntity* entity, TMesh* target);

 private:
  void MarkGeometryChanged();  // bounds and collider
  // A snapshot of surfaces 1 .. CountSurfaces, safe to walk while the list grows.
  std::vector<std::shared_ptr<TSurface>> CountedSurfaces() const;
};
