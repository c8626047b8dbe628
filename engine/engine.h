// The engine's one public header: every class of the scene engine and its flat procedure set.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/anim/animation.h"
#include "engine/anim/bone.h"
#include "engine/brush.h"
#include "engine/camera.h"
#include "engine/collision_update.h"
#include "engine/debug/debug.h"
#include "engine/debug/utility.h"
#include "engine/engine_state.h"
#include "engine/entity.h"
#include "engine/global.h"
#include "engine/hardware_info.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/model/model.h"
#include "engine/ovix2d.h"
#include "engine/pick.h"
#include "engine/pivot.h"
#include "engine/primitives.h"
#include "engine/sprite.h"
#include "engine/surface.h"
#include "engine/texture.h"
#include "engine/vector.h"

// How the procedures take their objects:
// - Every procedure forwards to the method or static function of the same name, with the object
//   the method runs on first and then the method's arguments in order, so an override of the
//   object's class runs (FreeEntity of a camera is the camera's).
// - Objects that a procedure only works on or reads are passed as EngineRef, which takes a plain
//   pointer, a shared pointer of the class or a subclass, or null alike. Textures that end up held
//   by a brush are passed as shared pointers. Creators return shared pointers (the engine's lists
//   hold a reference of their own); queries that find an object (GetParent, GetChild, GetSurface,
//   the picks) return plain pointers to objects the engine keeps.
// - A null object as first argument does nothing and gives 0, null or "" (void procedures just
//   return). Null in any other place means what the method makes of it (a root for a parent, the
//   world for a TForm space, an empty layer for a texture).

// A non-owning reference to an engine object, for procedure parameters only: it must not outlive
// the call, since it may point into a temporary shared pointer.
template <class T>
class EngineRef {
 public:
  EngineRef(std::nullptr_t = nullptr) {}  // NOLINT: implicit on purpose, as for pointers
  EngineRef(T* object) : object_(object) {}  // NOLINT
  template <class U>
    requires std::is_convertible_v<U*, T*>
  EngineRef(const std::shared_ptr<U>& object) : object_(object.get()) {}  // NOLINT

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

using EntityRef = EngineRef<TEntity>;
using ConstEntityRef = EngineRef<const TEntity>;
using TextureRef = std::shared_ptr<TTexture>;

// --- Graphics and world: open the 3D display, clear and render the world -----------------------
// depth 0 with a window mode (2) opens a window; modes 0 and 1 are full screen.
int Graphics3D(int width, int height, int depth = 0, int mode = 2, int rate = 60);
int AntiAlias(int samples);
int Wireframe(int enable = 1);
int AmbientLight(float red, float green, float blue);  // 0 .. 255
// Flags: free every entity, (no effect), free every cached texture.
int ClearWorld(int entities = 1, int brushes = 1, int textures = 1);
// Renders every visible camera in camera order.
int RenderWorld();

// --- Cameras: create, set up the view, project points and test visibility ----------------------
std::shared_ptr<TCamera> CreateCamera(EntityRef parent = nullptr);
int CameraViewport(EngineRef<TCamera> camera, int x, int y, int width, int height);
int CameraClsColor(EngineRef<TCamera> camera, float red, float green, float blue);  // 0 .. 255
int CameraClsMode(EngineRef<TCamera> camera, int color = 1, int zbuffer = 1);
int CameraRange(EngineRef<TCamera> camera, float near_distance, float far_distance);
int CameraZoom(EngineRef<TCamera> camera, float zoom);
int CameraProjMode(EngineRef<TCamera> camera, int mode = 1);
int CameraFogMode(EngineRef<TCamera> camera, int mode);
int CameraFogColor(EngineRef<TCamera> camera, float red, float green, float blue);  // 0 .. 255
int CameraFogRange(EngineRef<TCamera> camera, float near_distance, float far_distance);
// The results land in ProjectedX/Y/Z, whichever camera projected last.
int CameraProject(EngineRef<TCamera> camera, float x, float y, float z);
float ProjectedX();
float ProjectedY();
float ProjectedZ();
// The camera comes second here; the integer part of the camera's in-view distance, 0 outside.
int EntityInView(EngineRef<TEntity> entity, EngineRef<const TCamera> camera);

// --- Picking: the first pickable entity along a line; the results of the last pick -------------
TEntity* CameraPick(EngineRef<const TCamera> camera, float x, float y);
TEntity* EntityPick(ConstEntityRef entity, float range);
TEntity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius = 0.0f);
int EntityVisible(ConstEntityRef source, ConstEntityRef destination);
float PickedX();
float PickedY();
float PickedZ();
float PickedNX();
float PickedNY();
float PickedNZ();
float PickedTime();
TEntity* PickedEntity();
TSurface* PickedSurface();
int PickedTriangle();

// --- Collisions and the world step: pairs of types, entity types, impacts of the last update --
// Method 1 sphere, 2 polygons, 3 box; response 1 stop, 2 slide, 3 slide measured in x and z.
int Collisions(int src_type, int dest_type, int method, int response);
int ClearCollisions();
// The collision update, then one animation step of every playing entity, scaled by speed.
int UpdateWorld(float speed = 1.0f);
int EntityType(EntityRef entity, int type, int recursive = 0);  // type 0 .. 99; 0 takes no part
int GetEntityType(ConstEntityRef entity);
// Forgets the impacts and takes the current position as the start of the next sweep.
int ResetEntity(EntityRef entity);
// An entity of the type that this one hit, or that hit this one, in the last update; else null.
TEntity* EntityCollided(ConstEntityRef entity, int type);
int CountCollisions(ConstEntityRef entity);
// Impacts numbered from 1; outside 1 .. CountCollisions they read 0 or null.
float CollisionX(ConstEntityRef entity, int index);
float CollisionY(ConstEntityRef entity, int index);
float CollisionZ(ConstEntityRef entity, int index);
float CollisionNX(ConstEntityRef entity, int index);
float CollisionNY(ConstEntityRef entity, int index);
float CollisionNZ(ConstEntityRef entity, int index);
float CollisionTime(ConstEntityRef entity, int index);
TEntity* CollisionEntity(ConstEntityRef entity, int index);
TSurface* CollisionSurface(ConstEntityRef entity, int index);
int CollisionTriangle(ConstEntityRef entity, int index);

// --- Pivots and lights --------------------------------------------------------------------------
std::shared_ptr<TPivot> CreatePivot(EntityRef parent = nullptr);
// Type 1 directional, 2 point, 3 spot; null when every light slot is taken.
std::shared_ptr<TLight> CreateLight(int type = 1, EntityRef parent = nullptr);
int LightRange(EngineRef<TLight> light, float range);
int LightColor(EngineRef<TLight> light, float red, float green, float blue);  // 0 .. 255
int LightConeAngles(EngineRef<TLight> light, float inner_angle, float outer_angle);  // degrees

// --- Entity transform (glob 1: in world space; otherwise relative to the parent) ---------------
int PositionEntity(EntityRef entity, float x, float y, float z, int glob = 0);
int MoveEntity(EntityRef entity, float x, float y, float z);
int TranslateEntity(EntityRef entity, float x, float y, float z, int glob = 0);
int ScaleEntity(EntityRef entity, float x, float y, float z, int glob = 0);
int RotateEntity(EntityRef entity, float pitch, float yaw, float roll, int glob = 0);
int TurnEntity(EntityRef entity, float pitch, float yaw, float roll, int glob = 0);
int PointEntity(EntityRef entity, ConstEntityRef target, float roll = 0.0f);

// --- Entity properties: copies, freeing, looks, hierarchy, collision and pick shapes -----------
// The copy is made by the entity's own class: a camera's copy is a camera, a sprite's a sprite.
std::shared_ptr<TEntity> CopyEntity(EntityRef entity, EntityRef parent = nullptr);
int FreeEntity(EntityRef entity);
int EntityColor(EntityRef entity, float red, float green, float blue);  // 0 .. 255
int EntityAlpha(EntityRef entity, float alpha);
int EntityShininess(EntityRef entity, float shine);
// Textures and paints the entity's own brush, for any kind of entity; null clears the layer.
int EntityTexture(EntityRef entity, const TextureRef& texture, int frame = 0, int index = 0);
int EntityBlend(EntityRef entity, int blend);
int EntityFX(EntityRef entity, int fx);
int EntityAutoFade(EntityRef entity, float near_distance, float far_distance);
int PaintEntity(EntityRef entity, EngineRef<const TBrush> brush);
int EntityOrder(EntityRef entity, int order);
int ShowEntity(EntityRef entity);
int HideEntity(EntityRef entity);
int NameEntity(EntityRef entity, const std::string& name);
int EntityParent(EntityRef entity, EntityRef parent, int glob = 1);
int EntityRadius(EntityRef entity, float x_radius, float y_radius = 0.0f);
int EntityBox(EntityRef entity, float x, float y, float z, float width, float height, float depth);
int EntityPickMode(EntityRef entity, int mode, int obscurer = 1);
int MeshCullRadius(EntityRef entity, float radius);

// --- Entity queries: placement, hierarchy, names, distances and transformed points -------------
TEntity* GetParent(ConstEntityRef entity);
float EntityX(ConstEntityRef entity, int glob = 0);
float EntityY(ConstEntityRef entity, int glob = 0);
float EntityZ(ConstEntityRef entity, int glob = 0);
float EntityPitch(ConstEntityRef entity, int glob = 0);
float EntityYaw(ConstEntityRef entity, int glob = 0);
float EntityRoll(ConstEntityRef entity, int glob = 0);
float EntityScaleX(ConstEntityRef entity, int glob = 0);
float EntityScaleY(ConstEntityRef entity, int glob = 0);
float EntityScaleZ(ConstEntityRef entity, int glob = 0);
std::string EntityClass(ConstEntityRef entity);
std::string EntityName(ConstEntityRef entity);
int CountChildren(ConstEntityRef entity);
TEntity* GetChild(ConstEntityRef entity, int n);  // from 1
TEntity* FindChild(ConstEntityRef entity, const std::string& name);
float EntityDistance(ConstEntityRef entity, ConstEntityRef other);
float DeltaYaw(ConstEntityRef entity, ConstEntityRef other);
float DeltaPitch(ConstEntityRef entity, ConstEntityRef other);
// From source's space to destination's (null: the world); read the result with TFormedX/Y/Z.
int TFormPoint(float x, float y, float z, ConstEntityRef source, ConstEntityRef destination);
int TFormVector(float x, float y, float z, ConstEntityRef source, ConstEntityRef destination);
int TFormNormal(float x, float y, float z, ConstEntityRef source, ConstEntityRef destination);
float TFormedX();
float TFormedY();
float TFormedZ();
// An element of the entity's global matrix as stored (row 3 is the translation).
float GetMatElement(ConstEntityRef entity, int row, int column);

// --- Meshes: create, copy, edit as a whole, surfaces and sizes ---------------------------------
std::shared_ptr<TMesh> CreateMesh(EntityRef parent = nullptr);
// CreateCube, CreateSphere, CreateCylinder and CreateCone come from engine/primitives.h; these
// let them take a shared-pointer parent too.
template <class P>
std::shared_ptr<TMesh> CreateCube(const std::shared_ptr<P>& parent) {
  return CreateCube(static_cast<TEntity*>(parent.get()));
}
template <class P>
std::shared_ptr<TMesh> CreateSphere(int segments, const std::shared_ptr<P>& parent) {
  return CreateSphere(segments, static_cast<TEntity*>(parent.get()));
}
template <class P>
std::shared_ptr<TMesh> CreateCylinder(int segments, int solid, const std::shared_ptr<P>& parent) {
  return CreateCylinder(segments, solid, static_cast<TEntity*>(parent.get()));
}
template <class P>
std::shared_ptr<TMesh> CreateCone(int segments, int solid, const std::shared_ptr<P>& parent) {
  return CreateCone(segments, solid, static_cast<TEntity*>(parent.get()));
}
std::shared_ptr<TMesh> CopyMesh(EngineRef<TMesh> mesh, EntityRef parent = nullptr);
void AddMesh(EngineRef<TMesh> mesh, EngineRef<TMesh> target);
void FlipMesh(EngineRef<TMesh> mesh);
void PaintMesh(EngineRef<TMesh> mesh, EngineRef<const TBrush> brush);
void FitMesh(EngineRef<TMesh> mesh, float x, float y, float z, float width, float height, float depth,
             int uniform = 0);
void ScaleMesh(EngineRef<TMesh> mesh, float x, float y, float z);
void RotateMesh(EngineRef<TMesh> mesh, float pitch, float yaw, float roll);
void PositionMesh(EngineRef<TMesh> mesh, float x, float y, float z);
int UpdateNormals(EngineRef<TMesh> mesh);
TSurface* CreateSurface(EngineRef<TMesh> mesh, EngineRef<const TBrush> brush = nullptr);
float MeshWidth(EngineRef<TMesh> mesh);
float MeshHeight(EngineRef<TMesh> mesh);
float MeshDepth(EngineRef<TMesh> mesh);
int CountSurfaces(EngineRef<const TMesh> mesh);
TSurface* GetSurface(EngineRef<const TMesh> mesh, int n);  // from 1
TSurface* FindSurface(EngineRef<const TMesh> mesh, EngineRef<const TBrush> brush);

// --- Models and animation: load model files, play and pose their keyframe sequences -----------
// A missing file gives a cube without parent; a bad one raises "Invalid b3d file" (or its version).
std::shared_ptr<TMesh> LoadMesh(const std::string& file, EntityRef parent = nullptr);
std::shared_ptr<TMesh> LoadAnimMesh(const std::string& file, EntityRef parent = nullptr);
// Mode 0 stop, 1 loop, 2 ping-pong, 3 once; trans steps of transition first.
int Animate(EntityRef entity, int mode = 1, float speed = 1.0f, int sequence = 0, int transition = 0);
int SetAnimTime(EntityRef entity, float time, int sequence = 0);
int AnimSeq(ConstEntityRef entity);
int AnimLength(ConstEntityRef entity);
float AnimTime(ConstEntityRef entity);
int Animating(ConstEntityRef entity);
// Frames counted from the start of the given sequence; returns the new sequence's number.
int ExtractAnimSeq(EntityRef entity, int first_frame, int last_frame, int sequence = 0);

// --- Sprites: flat camera-facing squares -------------------------------------------------------
std::shared_ptr<TSprite> CreateSprite(EntityRef parent = nullptr);
std::shared_ptr<TSprite> LoadSprite(const std::string& file, int flags = 1, EntityRef parent = nullptr);
int RotateSprite(EngineRef<TSprite> sprite, float angle);  // degrees
int ScaleSprite(EngineRef<TSprite> sprite, float x, float y);
int HandleSprite(EngineRef<TSprite> sprite, float x, float y);
int SpriteViewMode(EngineRef<TSprite> sprite, int mode);

// --- Surfaces: vertices and triangles (numbers from 0) -----------------------------------------
int ClearSurface(EngineRef<TSurface> surface, int clear_verts = 1, int clear_tris = 1);
int AddVertex(EngineRef<TSurface> surface, float x, float y, float z, float u = 0.0f, float v = 0.0f,
              float w = 0.0f);
int AddTriangle(EngineRef<TSurface> surface, int v0, int v1, int v2);
int CountVertices(EngineRef<const TSurface> surface);
int CountTriangles(EngineRef<const TSurface> surface);
int VertexCoords(EngineRef<TSurface> surface, int vertex, float x, float y, float z);
// Colour 0 .. 255, alpha 0 .. 1.
int VertexColor(EngineRef<TSurface> surface, int vertex, float red, float green, float blue,
                float alpha = 1.0f);
int VertexNormal(EngineRef<TSurface> surface, int vertex, float nx, float ny, float nz);
int VertexTexCoords(EngineRef<TSurface> surface, int vertex, float u, float v, float w = 0.0f,
                    int coord_set = 0);
float VertexX(EngineRef<const TSurface> surface, int vertex);
float VertexY(EngineRef<const TSurface> surface, int vertex);
float VertexZ(EngineRef<const TSurface> surface, int vertex);
float VertexRed(EngineRef<const TSurface> surface, int vertex);
float VertexGreen(EngineRef<const TSurface> surface, int vertex);
float VertexBlue(EngineRef<const TSurface> surface, int vertex);
float VertexAlpha(EngineRef<const TSurface> surface, int vertex);
float VertexNX(EngineRef<const TSurface> surface, int vertex);
float VertexNY(EngineRef<const TSurface> surface, int vertex);
float VertexNZ(EngineRef<const TSurface> surface, int vertex);
float VertexU(EngineRef<const TSurface> surface, int vertex, int coord_set = 0);
float VertexV(EngineRef<const TSurface> surface, int vertex, int coord_set = 0);
float VertexW(EngineRef<const TSurface> surface, int vertex, int coord_set = 0);
int TriangleVertex(EngineRef<const TSurface> surface, int triangle, int corner);
int PaintSurface(EngineRef<TSurface> surface, EngineRef<const TBrush> brush);

// --- Textures: always a new (or cached) texture, never one filled in place ---------------------
TextureRef CreateTexture(int width, int height, int flags = 9, int frames = 1);
TextureRef LoadTexture(const std::string& file, int flags = 1);
TextureRef LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height,
                           int first_frame, int frame_count);
void FreeTexture(EngineRef<TTexture> texture);
int TextureBlend(EngineRef<TTexture> texture, int mode);
int TextureCoords(EngineRef<TTexture> texture, int coord_set);
int ScaleTexture(EngineRef<TTexture> texture, float u_scale, float v_scale);
int PositionTexture(EngineRef<TTexture> texture, float u_position, float v_position);
int RotateTexture(EngineRef<TTexture> texture, float angle);  // degrees
int TextureWidth(EngineRef<const TTexture> texture);
int TextureHeight(EngineRef<const TTexture> texture);
std::string TextureName(EngineRef<const TTexture> texture);
TextureRef GetBrushTexture(EngineRef<const TBrush> brush, int index = 0);
int ClearTextureFilters();
int TextureFilter(const std::string& text, int flags);
int SetCubeFace(EngineRef<TTexture> texture, int face);
int SetCubeMode(EngineRef<TTexture> texture, int mode);
int BackBufferToTex(EngineRef<TTexture> texture, int mipmap_level = 0, int frame = 0);

// --- Brushes: materials for entities and surfaces ----------------------------------------------
std::shared_ptr<TBrush> CreateBrush(float red = 255.0f, float green = 255.0f, float blue = 255.0f);
std::shared_ptr<TBrush> LoadBrush(const std::string& file, int flags = 1, float u_scale = 1.0f,
                                  float v_scale = 1.0f);
int FreeBrush(EngineRef<TBrush> brush);
int BrushColor(EngineRef<TBrush> brush, float red, float green, float blue);  // 0 .. 255
int BrushAlpha(EngineRef<TBrush> brush, float alpha);
int BrushShininess(EngineRef<TBrush> brush, float shine);
int BrushTexture(EngineRef<TBrush> brush, const TextureRef& texture, int frame = 0, int index = 0);
int BrushBlend(EngineRef<TBrush> brush, int blend);
int BrushFX(EngineRef<TBrush> brush, int fx);
// Copies of the entity's or surface's brush.
std::shared_ptr<TBrush> GetEntityBrush(ConstEntityRef entity);
std::shared_ptr<TBrush> GetSurfaceBrush(EngineRef<const TSurface> surface);

// --- 2D overlay: text over the 3D frame, and brackets for 2D drawing between 3D frames ---------
int Text(int x, int y, const std::string& text);
int BeginPlen2D();
int EndPlen2D();

// --- Math ---------------------------------------------------------------------------------------
float VectorYaw(float x, float y, float z);
float VectorPitch(float x, float y, float z);
