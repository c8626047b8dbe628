// The engine's flat procedures: each forwards to the method or static function of the same name.
#include "engine/engine.h"

#include <cmath>
#include <limits>

namespace {

// The in-view distance as an int, truncated toward zero. A value that is not finite or does not fit
// an int would make the conversion undefined; those give 0 and the int limits instead.
int TruncateToInt(float value) {
  // Every comparison with NaN is false, so a NaN would pass both limit tests below and reach the
  // cast. It is caught first and read as 0, the same answer the header gives for an entity outside
  // the view.
  if (std::isnan(value)) return 0;
  // The int maximum, 2147483647, has no exact float, so the cast rounds it up to 2147483648.0f.
  // This test therefore catches every float an int cannot hold, and plus infinity. The largest
  // float below it, 2147483520.0f, still converts normally.
  if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  // The int minimum, -2147483648, is exact as a float and fits an int, so clamping it changes
  // nothing. The next float down, -2147483904.0f, and minus infinity do not fit and are clamped
  // here.
  if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  // Within range, the cast drops the fraction toward zero: 12.7 gives 12, -0.5 gives 0 and -3.9
  // gives -3.
  return static_cast<int>(value);
}

}  // namespace

// --- Graphics and world ---------------------------------------------------------------------------

int Graphics3D(int width, int height, int depth, int mode, int rate) {
  // The numbers pass through unchanged. The defaults (depth 0, mode 2, rate 60) come from the
  // header's declaration, not from this definition.
  return TGlobal::Graphics3D(width, height, depth, mode, rate);
}
int AntiAlias(int samples) { return TGlobal::AntiAlias(samples); }
int Wireframe(int enable) { return TGlobal::Wireframe(enable); }
int AmbientLight(float red, float green, float blue) { return TGlobal::AmbientLight(red, green, blue); }
// All three flags go to TGlobal as given, the brushes flag included, so TGlobal alone decides what
// a nonzero value does.
int ClearWorld(int entities, int brushes, int textures) {
  return TGlobal::ClearWorld(entities, brushes, textures);
}
// This takes no object, so there is nothing to test for null. TGlobal chooses which cameras draw.
int RenderWorld() { return TGlobal::RenderWorld(); }

// --- Cameras --------------------------------------------------------------------------------------

std::shared_ptr<TCamera> CreateCamera(EntityRef parent) { return TCamera::CreateCamera(parent.get()); }
// Each camera procedure tests the reference through its explicit bool conversion. A null camera
// returns 0 before the method is reached, so no camera changes.
int CameraViewport(EngineRef<TCamera> camera, int x, int y, int width, int height) {
  return camera ? camera->CameraViewport(x, y, width, height) : 0;
}
int CameraClsColor(EngineRef<TCamera> camera, float red, float green, float blue) {
  return camera ? camera->CameraClsColor(red, green, blue) : 0;
}
int CameraClsMode(EngineRef<TCamera> camera, int color, int zbuffer) {
  return camera ? camera->CameraClsMode(color, zbuffer) : 0;
}
int CameraRange(EngineRef<TCamera> camera, float near_distance, float far_distance) {
  return camera ? camera->CameraRange(near_distance, far_distance) : 0;
}
// The zoom is forwarded as is; the camera's method decides what to do with zero or negative
// values.
int CameraZoom(EngineRef<TCamera> camera, float zoom) { return camera ? camera->CameraZoom(zoom) : 0; }
int CameraProjMode(EngineRef<TCamera> camera, int mode) { return camera ? camera->CameraProjMode(mode) : 0; }
int CameraFogMode(EngineRef<TCamera> camera, int mode) { return camera ? camera->CameraFogMode(mode) : 0; }
int CameraFogColor(EngineRef<TCamera> camera, float red, float green, float blue) {
  return camera ? camera->CameraFogColor(red, green, blue) : 0;
}
int CameraFogRange(EngineRef<TCamera> camera, float near_distance, float far_distance) {
  return camera ? camera->CameraFogRange(near_distance, far_distance) : 0;
}
// The result goes to TCamera's static projected_x, projected_y and projected_z, which all cameras
// share. With a null camera nothing is written, and they keep the last projection.
int CameraProject(EngineRef<TCamera> camera, float x, float y, float z) {
  return camera ? camera->CameraProject(x, y, z) : 0;
}
// These read the shared statics directly, without a camera argument. They report the most recent
// CameraProject that reached a camera, or whatever the statics held before any did.
float ProjectedX() { return TCamera::projected_x; }
float ProjectedY() { return TCamera::projected_y; }
float ProjectedZ() { return TCamera::projected_z; }
// Unlike most procedures, this tests both references. The camera is the object the method runs on,
// so a null camera must be caught too, and it gives 0.
int EntityInView(EngineRef<TEntity> entity, EngineRef<const TCamera> camera) {
  if (!entity || !camera) return 0;
  // The method's float distance goes through TruncateToInt: a distance of 12.7 returns 12, and a
  // NaN returns 0 instead of reaching an undefined conversion.
  return TruncateToInt(camera->EntityInView(entity.get()));
}

// --- Picking --------------------------------------------------------------------------------------

TEntity* CameraPick(EngineRef<const TCamera> camera, float x, float y) {
  // With a null camera TPick is never called. No pick is made, so the Picked procedures still
  // describe the pick before.
  return camera ? TPick::CameraPick(camera.get(), x, y) : nullptr;
}
// Only the entity is tested; the range goes to TPick unchanged, whatever its sign.
TEntity* EntityPick(ConstEntityRef entity, float range) {
  return entity ? TPick::EntityPick(entity.get(), range) : nullptr;
}
// There is no object to test, so the start, direction and radius go straight to TPick.
TEntity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
  return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}
// Only the source is checked. A null destination still reaches TPick::EntityVisible, which decides
// what null means there.
int EntityVisible(ConstEntityRef source, ConstEntityRef destination) {
  return source ? TPick::EntityVisible(source.get(), destination.get()) : 0;
}

// --- Collisions -----------------------------------------------------------------------------------

int Collisions(int src_type, int dest_type, int method, int response) {
  // The four numbers are not checked against the method and response lists here; TGlobal receives
  // them as given.
  return TGlobal::Collisions(src_type, dest_type, method, response);
}
int ClearCollisions() { return TGlobal::ClearCollisions(); }
// No entity is passed, since TGlobal updates the world as a whole.
int UpdateWorld(float speed) { return TGlobal::UpdateWorld(speed); }
// The recursive flag is forwarded unchanged to the entity's own method.
int EntityType(EntityRef entity, int type, int recursive) { return entity ? entity->EntityType(type, recursive) : 0; }
int GetEntityType(ConstEntityRef entity) { return entity ? entity->GetEntityType() : 0; }
int ResetEntity(EntityRef entity) { return entity ? entity->ResetEntity() : 0; }
// The type is passed as given. The returned plain pointer comes straight from the method; the
// procedure adds no reference to it.
TEntity* EntityCollided(ConstEntityRef entity, int type) { return entity ? entity->EntityCollided(type) : nullptr; }
// Call this first to learn which impact numbers the index-taking procedures below accept.
int CountCollisions(ConstEntityRef entity) { return entity ? entity->CountCollisions() : 0; }
// The index is passed on unchanged; the entity's method applies the numbering from 1 and the
// out-of-range answers.
float CollisionX(ConstEntityRef entity, int index) { return entity ? entity->CollisionX(index) : 0.0f; }
float CollisionY(ConstEntityRef entity, int index) { return entity ? entity->CollisionY(index) : 0.0f; }
float CollisionZ(ConstEntityRef entity, int index) { return entity ? entity->CollisionZ(index) : 0.0f; }
float CollisionNX(ConstEntityRef entity, int index) { return entity ? entity->CollisionNX(index) : 0.0f; }
float CollisionNY(ConstEntityRef entity, int index) { return entity ? entity->CollisionNY(index) : 0.0f; }
float CollisionNZ(ConstEntityRef entity, int index) { return entity ? entity->CollisionNZ(index) : 0.0f; }
float CollisionTime(ConstEntityRef entity, int index) { return entity ? entity->CollisionTime(index) : 0.0f; }
// Entity and surface results are the method's plain pointers, handed back without any shared
// reference.
TEntity* CollisionEntity(ConstEntityRef entity, int index) {
  return entity ? entity->CollisionEntity(index) : nullptr;
}
TSurface* CollisionSurface(ConstEntityRef entity, int index) {
  return entity ? entity->CollisionSurface(index) : nullptr;
}
// As with the other impact readers, only the entity is tested, not the index.
int CollisionTriangle(ConstEntityRef entity, int index) { return entity ? entity->CollisionTriangle(index) : 0; }
// These read TPick's stored results with no argument, so they describe whichever pick ran last,
// whichever procedure started it.
float PickedX() { return TPick::PickedX(); }
float PickedY() { return TPick::PickedY(); }
float PickedZ() { return TPick::PickedZ(); }
float PickedNX() { return TPick::PickedNX(); }
float PickedNY() { return TPick::PickedNY(); }
float PickedNZ() { return TPick::PickedNZ(); }
float PickedTime() { return TPick::PickedTime(); }
// PickedEntity and PickedSurface return TPick's plain pointers as they are.
TEntity* PickedEntity() { return TPick::PickedEntity(); }
TSurface* PickedSurface() { return TPick::PickedSurface(); }
int PickedTriangle() { return TPick::PickedTriangle(); }

// --- Pivots and lights ----------------------------------------------------------------------------

std::shared_ptr<TPivot> CreatePivot(EntityRef parent) { return TPivot::CreatePivot(parent.get()); }
// The type is passed without a range check, and the shared pointer comes back as TLight made it,
// null included. A caller should therefore test it before use.
std::shared_ptr<TLight> CreateLight(int type, EntityRef parent) {
  return TLight::CreateLight(type, parent.get());
}
// Each light procedure skips the method on a null light and gives 0.
int LightRange(EngineRef<TLight> light, float range) { return light ? light->LightRange(range) : 0; }
int LightColor(EngineRef<TLight> light, float red, float green, float blue) {
  return light ? light->LightColor(red, green, blue) : 0;
}
// Both angles reach the light's method in the order given, inner first.
int LightConeAngles(EngineRef<TLight> light, float inner_angle, float outer_angle) {
  return light ? light->LightConeAngles(inner_angle, outer_angle) : 0;
}

// --- Entity transform -----------------------------------------------------------------------------

int PositionEntity(EntityRef entity, float x, float y, float z, int glob) {
  // Each transform procedure tests only the entity and forwards glob unchanged, so any nonzero
  // value reaches the method as it is.
  return entity ? entity->PositionEntity(x, y, z, glob) : 0;
}
// MoveEntity has no glob argument to forward.
int MoveEntity(EntityRef entity, float x, float y, float z) {
  return entity ? entity->MoveEntity(x, y, z) : 0;
}
int TranslateEntity(EntityRef entity, float x, float y, float z, int glob) {
  return entity ? entity->TranslateEntity(x, y, z, glob) : 0;
}
int ScaleEntity(EntityRef entity, float x, float y, float z, int glob) {
  return entity ? entity->ScaleEntity(x, y, z, glob) : 0;
}
int RotateEntity(EntityRef entity, float pitch, float yaw, float roll, int glob) {
  return entity ? entity->RotateEntity(pitch, yaw, roll, glob) : 0;
}
int TurnEntity(EntityRef entity, float pitch, float yaw, float roll, int glob) {
  return entity ? entity->TurnEntity(pitch, yaw, roll, glob) : 0;
}
// Only the entity is tested. A null target is handed to PointEntity, which decides what to do with
// it.
int PointEntity(EntityRef entity, ConstEntityRef target, float roll) {
  return entity ? entity->PointEntity(target.get(), roll) : 0;
}

// --- Entity properties ----------------------------------------------------------------------------

std::shared_ptr<TEntity> CopyEntity(EntityRef entity, EntityRef parent) {
  // A null entity gives an empty shared pointer. The parent is forwarded whether or not it is
  // null.
  return entity ? entity->CopyEntity(parent.get()) : nullptr;
}
// Freeing goes through the plain pointer the reference holds; the procedure keeps no reference of
// its own.
int FreeEntity(EntityRef entity) { return entity ? entity->FreeEntity() : 0; }
// The colour values go on unchanged; no clamp to 0 .. 255 is applied here.
int EntityColor(EntityRef entity, float red, float green, float blue) {
  return entity ? entity->EntityColor(red, green, blue) : 0;
}
int EntityAlpha(EntityRef entity, float alpha) { return entity ? entity->EntityAlpha(alpha) : 0; }
int EntityShininess(EntityRef entity, float shine) { return entity ? entity->EntityShininess(shine) : 0; }
// Every entity has a brush of its own, so a pivot or camera is textured and painted like a mesh.
int EntityTexture(EntityRef entity, const TextureRef& texture, int frame, int index) {
  // The texture is passed as the shared pointer itself, not as a plain pointer, so the entity's
  // brush can keep a reference. A null texture still reaches the method.
  return entity ? entity->EntityTexture(texture, frame, index) : 0;
}
int EntityBlend(EntityRef entity, int blend) { return entity ? entity->EntityBlend(blend) : 0; }
int EntityFX(EntityRef entity, int fx) { return entity ? entity->EntityFX(fx) : 0; }
int EntityAutoFade(EntityRef entity, float near_distance, float far_distance) {
  return entity ? entity->EntityAutoFade(near_distance, far_distance) : 0;
}
// The brush reaches the method as a const plain pointer, and null is forwarded.
int PaintEntity(EntityRef entity, EngineRef<const TBrush> brush) {
  return entity ? entity->PaintEntity(brush.get()) : 0;
}
int EntityOrder(EntityRef entity, int order) { return entity ? entity->EntityOrder(order) : 0; }
int ShowEntity(EntityRef entity) { return entity ? entity->ShowEntity() : 0; }
int HideEntity(EntityRef entity) { return entity ? entity->HideEntity() : 0; }
int NameEntity(EntityRef entity, const std::string& name) { return entity ? entity->NameEntity(name) : 0; }
// The parent may be null. glob defaults to 1 here, unlike the transform procedures, where it
// defaults to 0.
int EntityParent(EntityRef entity, EntityRef parent, int glob) {
  return entity ? entity->EntityParent(parent.get(), glob) : 0;
}
int EntityRadius(EntityRef entity, float x_radius, float y_radius) {
  return entity ? entity->EntityRadius(x_radius, y_radius) : 0;
}
// The six numbers go on in order: x, y and z, then width, height and depth.
int EntityBox(EntityRef entity, float x, float y, float z, float width, float height, float depth) {
  return entity ? entity->EntityBox(x, y, z, width, height, depth) : 0;
}
// obscurer defaults to 1 and is forwarded with the mode.
int EntityPickMode(EntityRef entity, int mode, int obscurer) {
  return entity ? entity->EntityPickMode(mode, obscurer) : 0;
}
// This takes an entity reference rather than a mesh reference, so it can be called on any entity.
// What a non-mesh does with it is the method's choice.
int MeshCullRadius(EntityRef entity, float radius) { return entity ? entity->MeshCullRadius(radius) : 0; }

// --- Entity queries -------------------------------------------------------------------------------

TEntity* GetParent(ConstEntityRef entity) { return entity ? entity->GetParent() : nullptr; }
// Every placement query gives 0.0f for a null entity; otherwise glob is passed on unchanged.
float EntityX(ConstEntityRef entity, int glob) { return entity ? entity->EntityX(glob) : 0.0f; }
float EntityY(ConstEntityRef entity, int glob) { return entity ? entity->EntityY(glob) : 0.0f; }
float EntityZ(ConstEntityRef entity, int glob) { return entity ? entity->EntityZ(glob) : 0.0f; }
float EntityPitch(ConstEntityRef entity, int glob) { return entity ? entity->EntityPitch(glob) : 0.0f; }
float EntityYaw(ConstEntityRef entity, int glob) { return entity ? entity->EntityYaw(glob) : 0.0f; }
float EntityRoll(ConstEntityRef entity, int glob) { return entity ? entity->EntityRoll(glob) : 0.0f; }
// A null entity reads as scale 0, not 1.
float EntityScaleX(ConstEntityRef entity, int glob) { return entity ? entity->EntityScaleX(glob) : 0.0f; }
float EntityScaleY(ConstEntityRef entity, int glob) { return entity ? entity->EntityScaleY(glob) : 0.0f; }
float EntityScaleZ(ConstEntityRef entity, int glob) { return entity ? entity->EntityScaleZ(glob) : 0.0f; }
// The class and name queries give an empty string for a null entity.
std::string EntityClass(ConstEntityRef entity) { return entity ? entity->EntityClass() : std::string(); }
std::string EntityName(ConstEntityRef entity) { return entity ? entity->EntityName() : std::string(); }
int CountChildren(ConstEntityRef entity) { return entity ? entity->CountChildren() : 0; }
// n reaches the method unchanged, and the method applies the numbering from 1.
TEntity* GetChild(ConstEntityRef entity, int n) { return entity ? entity->GetChild(n) : nullptr; }
TEntity* FindChild(ConstEntityRef entity, const std::string& name) {
  return entity ? entity->FindChild(name) : nullptr;
}
// Only the first entity is tested. A null other is forwarded, and the method decides what it
// means.
float EntityDistance(ConstEntityRef entity, ConstEntityRef other) {
  return entity ? entity->EntityDistance(other.get()) : 0.0f;
}
float DeltaYaw(ConstEntityRef entity, ConstEntityRef other) {
  return entity ? entity->DeltaYaw(other.get()) : 0.0f;
}
float DeltaPitch(ConstEntityRef entity, ConstEntityRef other) {
  return entity ? entity->DeltaPitch(other.get()) : 0.0f;
}
// The TForm procedures test neither entity, since null is a meaningful source or destination. They
// call static TEntity functions.
int TFormPoint(float x, float y, float z, ConstEntityRef source, ConstEntityRef destination) {
  return TEntity::TFormPoint(x, y, z, source.get(), destination.get());
}
int TFormVector(float x, float y, float z, ConstEntityRef source, ConstEntityRef destination) {
  return TEntity::TFormVector(x, y, z, source.get(), destination.get());
}
int TFormNormal(float x, float y, float z, ConstEntityRef source, ConstEntityRef destination) {
  return TEntity::TFormNormal(x, y, z, source.get(), destination.get());
}
// These return the stored result of the latest TForm call, read without any entity.
float TFormedX() { return TEntity::TFormedX(); }
float TFormedY() { return TEntity::TFormedY(); }
float TFormedZ() { return TEntity::TFormedZ(); }
// Row and column are passed unchecked; the method decides what an index outside the matrix gives.
float GetMatElement(ConstEntityRef entity, int row, int column) {
  return entity ? entity->GetMatElement(row, column) : 0.0f;
}

// --- Meshes ---------------------------------------------------------------------------------------

std::shared_ptr<TMesh> CreateMesh(EntityRef parent) { return TMesh::CreateMesh(parent.get()); }
// A null mesh gives an empty shared pointer. The parent is forwarded whether or not it is null.
std::shared_ptr<TMesh> CopyMesh(EngineRef<TMesh> mesh, EntityRef parent) {
  return mesh ? mesh->CopyMesh(parent.get()) : nullptr;
}
// The void mesh procedures just return on a null mesh. A null target is still passed to AddMesh.
void AddMesh(EngineRef<TMesh> mesh, EngineRef<TMesh> target) {
  if (mesh) mesh->AddMesh(target.get());
}
void FlipMesh(EngineRef<TMesh> mesh) {
  if (mesh) mesh->FlipMesh();
}
void PaintMesh(EngineRef<TMesh> mesh, EngineRef<const TBrush> brush) {
  if (mesh) mesh->PaintMesh(brush.get());
}
void FitMesh(EngineRef<TMesh> mesh, float x, float y, float z, float width, float height, float depth,
             int uniform) {
  // uniform defaults to 0 and reaches the method unchanged, after the six box numbers.
  if (mesh) mesh->FitMesh(x, y, z, width, height, depth, uniform);
}
void ScaleMesh(EngineRef<TMesh> mesh, float x, float y, float z) {
  if (mesh) mesh->ScaleMesh(x, y, z);
}
void RotateMesh(EngineRef<TMesh> mesh, float pitch, float yaw, float roll) {
  if (mesh) mesh->RotateMesh(pitch, yaw, roll);
}
void PositionMesh(EngineRef<TMesh> mesh, float x, float y, float z) {
  if (mesh) mesh->PositionMesh(x, y, z);
}
int UpdateNormals(EngineRef<TMesh> mesh) { return mesh ? mesh->UpdateNormals() : 0; }
// A null brush is allowed here, and it is the default.
TSurface* CreateSurface(EngineRef<TMesh> mesh, EngineRef<const TBrush> brush) {
  return mesh ? mesh->CreateSurface(brush.get()) : nullptr;
}
// The sizes read 0.0f for a null mesh.
float MeshWidth(EngineRef<TMesh> mesh) { return mesh ? mesh->MeshWidth() : 0.0f; }
float MeshHeight(EngineRef<TMesh> mesh) { return mesh ? mesh->MeshHeight() : 0.0f; }
float MeshDepth(EngineRef<TMesh> mesh) { return mesh ? mesh->MeshDepth() : 0.0f; }
int CountSurfaces(EngineRef<const TMesh> mesh) { return mesh ? mesh->CountSurfaces() : 0; }
// The surface number goes to the mesh as given; the numbering from 1 is the mesh's.
TSurface* GetSurface(EngineRef<const TMesh> mesh, int n) { return mesh ? mesh->GetSurface(n) : nullptr; }
TSurface* FindSurface(EngineRef<const TMesh> mesh, EngineRef<const TBrush> brush) {
  return mesh ? mesh->FindSurface(brush.get()) : nullptr;
}

// --- Models and animation -------------------------------------------------------------------------

std::shared_ptr<TMesh> LoadMesh(const std::string& file, EntityRef parent) { return TMesh::LoadMesh(file, parent.get()); }
// The file name goes straight to TMesh with no test here, so the loader handles an empty name.
std::shared_ptr<TMesh> LoadAnimMesh(const std::string& file, EntityRef parent) {
  return TMesh::LoadAnimMesh(file, parent.get());
}
// The arguments keep their order: mode, speed, sequence, then transition.
int Animate(EntityRef entity, int mode, float speed, int sequence, int transition) {
  return entity ? entity->Animate(mode, speed, sequence, transition) : 0;
}
int SetAnimTime(EntityRef entity, float time, int sequence) { return entity ? entity->SetAnimTime(time, sequence) : 0; }
int AnimSeq(ConstEntityRef entity) { return entity ? entity->AnimSeq() : 0; }
int AnimLength(ConstEntityRef entity) { return entity ? entity->AnimLength() : 0; }
float AnimTime(ConstEntityRef entity) { return entity ? entity->AnimTime() : 0.0f; }
int Animating(ConstEntityRef entity) { return entity ? entity->Animating() : 0; }
// The frames and sequence are forwarded unchanged. The new sequence number comes from the method,
// and a null entity gives 0.
int ExtractAnimSeq(EntityRef entity, int first_frame, int last_frame, int sequence) {
  return entity ? entity->ExtractAnimSeq(first_frame, last_frame, sequence) : 0;
}

// --- Sprites --------------------------------------------------------------------------------------

std::shared_ptr<TSprite> CreateSprite(EntityRef parent) { return TSprite::CreateSprite(parent.get()); }
// flags defaults to 1 and is forwarded between the file name and the parent.
std::shared_ptr<TSprite> LoadSprite(const std::string& file, int flags, EntityRef parent) {
  return TSprite::LoadSprite(file, flags, parent.get());
}
// Sprite procedures take a sprite reference, so a plain entity pointer does not convert to one.
int RotateSprite(EngineRef<TSprite> sprite, float angle) { return sprite ? sprite->RotateSprite(angle) : 0; }
int ScaleSprite(EngineRef<TSprite> sprite, float x, float y) { return sprite ? sprite->ScaleSprite(x, y) : 0; }
int HandleSprite(EngineRef<TSprite> sprite, float x, float y) {
  return sprite ? sprite->HandleSprite(x, y) : 0;
}
int SpriteViewMode(EngineRef<TSprite> sprite, int mode) { return sprite ? sprite->SpriteViewMode(mode) : 0; }

// --- Surfaces -------------------------------------------------------------------------------------

int ClearSurface(EngineRef<TSurface> surface, int clear_verts, int clear_tris) {
  // Both flags default to 1 and reach the method unchanged.
  return surface ? surface->ClearSurface(clear_verts, clear_tris) : 0;
}
// u, v and w default to 0.
int AddVertex(EngineRef<TSurface> surface, float x, float y, float z, float u, float v, float w) {
  return surface ? surface->AddVertex(x, y, z, u, v, w) : 0;
}
// The vertex numbers are not checked here; the surface decides what an unknown vertex does.
int AddTriangle(EngineRef<TSurface> surface, int v0, int v1, int v2) {
  return surface ? surface->AddTriangle(v0, v1, v2) : 0;
}
int CountVertices(EngineRef<const TSurface> surface) { return surface ? surface->CountVertices() : 0; }
int CountTriangles(EngineRef<const TSurface> surface) { return surface ? surface->CountTriangles() : 0; }
int VertexCoords(EngineRef<TSurface> surface, int vertex, float x, float y, float z) {
  return surface ? surface->VertexCoords(vertex, x, y, z) : 0;
}
int VertexColor(EngineRef<TSurface> surface, int vertex, float red, float green, float blue, float alpha) {
  return surface ? surface->VertexColor(vertex, red, green, blue, alpha) : 0;
}
int VertexNormal(EngineRef<TSurface> surface, int vertex, float nx, float ny, float nz) {
  return surface ? surface->VertexNormal(vertex, nx, ny, nz) : 0;
}
// coord_set defaults to 0 and is forwarded after the three coordinates.
int VertexTexCoords(EngineRef<TSurface> surface, int vertex, float u, float v, float w, int coord_set) {
  return surface ? surface->VertexTexCoords(vertex, u, v, w, coord_set) : 0;
}
// Every vertex reader gives 0.0f for a null surface and passes the vertex number on unchecked.
float VertexX(EngineRef<const TSurface> surface, int vertex) { return surface ? surface->VertexX(vertex) : 0.0f; }
float VertexY(EngineRef<const TSurface> surface, int vertex) { return surface ? surface->VertexY(vertex) : 0.0f; }
float VertexZ(EngineRef<const TSurface> surface, int vertex) { return surface ? surface->VertexZ(vertex) : 0.0f; }
float VertexRed(EngineRef<const TSurface> surface, int vertex) {
  return surface ? surface->VertexRed(vertex) : 0.0f;
}
float VertexGreen(EngineRef<const TSurface> surface, int vertex) {
  return surface ? surface->VertexGreen(vertex) : 0.0f;
}
float VertexBlue(EngineRef<const TSurface> surface, int vertex) {
  return surface ? surface->VertexBlue(vertex) : 0.0f;
}
float VertexAlpha(EngineRef<const TSurface> surface, int vertex) {
  return surface ? surface->VertexAlpha(vertex) : 0.0f;
}
float VertexNX(EngineRef<const TSurface> surface, int vertex) { return surface ? surface->VertexNX(vertex) : 0.0f; }
float VertexNY(EngineRef<const TSurface> surface, int vertex) { return surface ? surface->VertexNY(vertex) : 0.0f; }
float VertexNZ(EngineRef<const TSurface> surface, int vertex) { return surface ? surface->VertexNZ(vertex) : 0.0f; }
float VertexU(EngineRef<const TSurface> surface, int vertex, int coord_set) {
  return surface ? surface->VertexU(vertex, coord_set) : 0.0f;
}
float VertexV(EngineRef<const TSurface> surface, int vertex, int coord_set) {
  return surface ? surface->VertexV(vertex, coord_set) : 0.0f;
}
float VertexW(EngineRef<const TSurface> surface, int vertex, int coord_set) {
  return surface ? surface->VertexW(vertex, coord_set) : 0.0f;
}
// Neither the triangle number nor the corner is checked here.
int TriangleVertex(EngineRef<const TSurface> surface, int triangle, int corner) {
  return surface ? surface->TriangleVertex(triangle, corner) : 0;
}
// The brush reaches the surface as a const plain pointer, and null is forwarded.
int PaintSurface(EngineRef<TSurface> surface, EngineRef<const TBrush> brush) {
  return surface ? surface->PaintSurface(brush.get()) : 0;
}

// --- Textures -------------------------------------------------------------------------------------

// The constructors' last argument is a texture to fill; the procedures always pass null.
TextureRef CreateTexture(int width, int height, int flags, int frames) {
  return TTexture::CreateTexture(width, height, flags, frames, nullptr);
}
TextureRef LoadTexture(const std::string& file, int flags) { return TTexture::LoadTexture(file, flags, nullptr); }
TextureRef LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height,
                           int first_frame, int frame_count) {
  // All six numbers are passed in order, followed by null.
  return TTexture::LoadAnimTexture(file, flags, frame_width, frame_height, first_frame, frame_count, nullptr);
}
// FreeTexture returns nothing, so a null texture just returns.
void FreeTexture(EngineRef<TTexture> texture) {
  if (texture) texture->FreeTexture();
}
// Each texture setter tests the texture and gives 0 on null.
int TextureBlend(EngineRef<TTexture> texture, int mode) { return texture ? texture->TextureBlend(mode) : 0; }
int TextureCoords(EngineRef<TTexture> texture, int coord_set) {
  return texture ? texture->TextureCoords(coord_set) : 0;
}
int ScaleTexture(EngineRef<TTexture> texture, float u_scale, float v_scale) {
  return texture ? texture->ScaleTexture(u_scale, v_scale) : 0;
}
int PositionTexture(EngineRef<TTexture> texture, float u_position, float v_position) {
  return texture ? texture->PositionTexture(u_position, v_position) : 0;
}
int RotateTexture(EngineRef<TTexture> texture, float angle) { return texture ? texture->RotateTexture(angle) : 0; }
int TextureWidth(EngineRef<const TTexture> texture) { return texture ? texture->TextureWidth() : 0; }
int TextureHeight(EngineRef<const TTexture> texture) { return texture ? texture->TextureHeight() : 0; }
std::string TextureName(EngineRef<const TTexture> texture) {
  return texture ? texture->TextureName() : std::string();
}
// There is no null test: a null brush is passed to TTexture::GetBrushTexture, which decides the
// answer.
TextureRef GetBrushTexture(EngineRef<const TBrush> brush, int index) {
  return TTexture::GetBrushTexture(brush.get(), index);
}
// The filter calls take no texture; they go to TTexture's static functions.
int ClearTextureFilters() { return TTexture::ClearTextureFilters(); }
int TextureFilter(const std::string& text, int flags) { return TTexture::TextureFilter(text, flags); }
int SetCubeFace(EngineRef<TTexture> texture, int face) { return texture ? texture->SetCubeFace(face) : 0; }
int SetCubeMode(EngineRef<TTexture> texture, int mode) { return texture ? texture->SetCubeMode(mode) : 0; }
// mipmap_level and frame default to 0 and are forwarded unchanged.
int BackBufferToTex(EngineRef<TTexture> texture, int mipmap_level, int frame) {
  return texture ? texture->BackBufferToTex(mipmap_level, frame) : 0;
}

// --- Brushes --------------------------------------------------------------------------------------

std::shared_ptr<TBrush> CreateBrush(float red, float green, float blue) {
  // Each colour defaults to 255.
  return TBrush::CreateBrush(red, green, blue);
}
std::shared_ptr<TBrush> LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
  return TBrush::LoadBrush(file, flags, u_scale, v_scale);
}
int FreeBrush(EngineRef<TBrush> brush) { return brush ? brush->FreeBrush() : 0; }
int BrushColor(EngineRef<TBrush> brush, float red, float green, float blue) {
  return brush ? brush->BrushColor(red, green, blue) : 0;
}
int BrushAlpha(EngineRef<TBrush> brush, float alpha) { return brush ? brush->BrushAlpha(alpha) : 0; }
int BrushShininess(EngineRef<TBrush> brush, float shine) { return brush ? brush->BrushShininess(shine) : 0; }
// The texture is passed as the shared pointer itself, so the brush may hold a reference to it.
int BrushTexture(EngineRef<TBrush> brush, const TextureRef& texture, int frame, int index) {
  return brush ? brush->BrushTexture(texture, frame, index) : 0;
}
int BrushBlend(EngineRef<TBrush> brush, int blend) { return brush ? brush->BrushBlend(blend) : 0; }
int BrushFX(EngineRef<TBrush> brush, int fx) { return brush ? brush->BrushFX(fx) : 0; }
// There is no null test: a null entity or surface is passed to TBrush's static function, which
// decides the result.
std::shared_ptr<TBrush> GetEntityBrush(ConstEntityRef entity) { return TBrush::GetEntityBrush(entity.get()); }
std::shared_ptr<TBrush> GetSurfaceBrush(EngineRef<const TSurface> surface) {
  return TBrush::GetSurfaceBrush(surface.get());
}

// --- 2D overlay -----------------------------------------------------------------------------------

int Text(int x, int y, const std::string& text) { return TOvix2D::Text(x, y, text); }
// BeginPlen2D and EndPlen2D take no arguments and go straight to TOvix2D; the caller must pair
// them.
int BeginPlen2D() { return TOvix2D::BeginPlen2D(); }
int EndPlen2D() { return TOvix2D::EndPlen2D(); }

// --- Math -----------------------------------------------------------------------------------------

float VectorYaw(float x, float y, float z) { return TVector::VectorYaw(x, y, z); }
// The direction is passed unchanged; no zero-length test is made here.
float VectorPitch(float x, float y, float z) { return TVector::VectorPitch(x, y, z); }
