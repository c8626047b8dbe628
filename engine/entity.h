// TEntity: the engine's abstract scene node (hierarchy, local and global transforms, render,
// pick and collision settings); every pivot, camera, light, mesh, sprite and bone is one.
#pragma once

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/brush.h"
#include "engine/collision_impact.h"
#include "engine/engine_state.h"
#include "engine/matrix.h"

class TSurface;
class TTexture;

// Picking's broad phase for one entity: a sphere in scene space around everything its pick test
// can hit, kept with the inputs it was made from so that it is made again only when the entity
// has moved or its pick shape changed (pick.cpp fills and reads it).
struct TPickSphere {
  enum Reach { kUnknown, kSphere, kNeverHits, kAlwaysTest };
  TMatrix mat;           // the global matrix the sphere was made from
  float shape[6] = {};   // the pick radius, the box, or the collider's bounds, by mode
  int mode = 0;          // the pick mode it was made for
  Reach reach = kUnknown;
  float x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
  // Rounding of the exact test, scaled to scene units: above 1 where the box test's own axes
  // are skewed and its local coordinates stretch when mapped back.
  float slack_scale = 1.0f;
};

// Ownership: the engine lists and the parent's child_list hold entities by shared pointer; the
// parent link is plain. Methods that enter the entity into a list need it to be owned by a
// shared pointer already (every creator makes it so); for an entity that is not, they do nothing.
//
// Spaces: the local values are kept in OpenGL (right-handed) space: pz is the negated scene z
// and rx the negated scene pitch. mat is the global matrix in the same space. Every transform
// method and query converts at its interface, so callers see scene values.
class TEntity : public std::enable_shared_from_this<TEntity> {
 public:
  // Kinds that hot paths ask about without a dynamic_cast, set by the constructors of the classes
  // that carry them (a sprite is a mesh too).
  static constexpr unsigned kKindMesh = 1u;
  static constexpr unsigned kKindSprite = 2u;

  TEntity() = default;
  TEntity(const TEntity&) = delete;
  TEntity& operator=(const TEntity&) = delete;
  virtual ~TEntity() = default;

  TList<TEntity> child_list;  // in the order they were attached
  TEntity* parent = nullptr;
  TMatrix mat;  // global transform, rebuilt eagerly by every transform call

  float px = 0.0f, py = 0.0f, pz = 0.0f;  // local position; pz is the negated scene z
  float sx = 1.0f, sy = 1.0f, sz = 1.0f;
  float rx = 0.0f, ry = 0.0f, rz = 0.0f;  // degrees; rx is the negated scene pitch
  // Filled by the model reader and kept by copies; the transform code never reads it.
  float qw = 0.0f, qx = 0.0f, qy = 0.0f, qz = 0.0f;

  std::string name;
  std::string class_name;  // "Pivot", "Camera", "Light", "Mesh", "Sprite", "Bone"

  int hide = 0;  // 1 hides the entity and its whole subtree
  int order = 0;
  float alpha_order = 0.0f;  // written by the renderer
  int auto_fade = 0;
  float fade_near = 0.0f, fade_far = 0.0f;
  float fade_alpha = 0.0f;  // written by the renderer

  TBrush brush;

  // Negative: a radius set by hand, stored negated; 0 or more: computed from the mesh bounds.
  float cull_radius = 0.0f;
  float radius_x = 1.0f, radius_y = 1.0f;  // collision ellipsoid
  float box_x = -1.0f, box_y = -1.0f, box_z = -1.0f, box_w = 2.0f, box_h = 2.0f, box_d = 2.0f;
  int collision_type = 0;  // 0 .. 99; 0 = none
  int no_collisions = 0;
  std::vector<TCollisionImpact> collision;  // the impacts of the last collision update
  int pick_mode = 0;  // 0 not pickable, 1 sphere, 2 polygons, 3 box
  int obscurer = 0;
  TPickSphere pick_sphere;  // a cache of picking's; copies start without one
  unsigned kind_bits = 0;   // kKindMesh, kKindSprite

  int anim = 0;
  int anim_render = 0;
  int anim_mode = 0;
  float anim_time = 0.0f, anim_speed = 0.0f;
  int anim_seq = 0, anim_trans = 0;
  int anim_dir = 1;
  std::vector<int> anim_seqs_first = {0};  // index 0 is the whole animation
  std::vector<int> anim_seqs_last = {0};
  int no_seqs = 0;
  int anim_update = 0;

  float old_x = 0.0f, old_y = 0.0f, old_z = 0.0f;  // scene-space global position at the last reset

  // Results of the last TFormPoint, TFormVector or TFormNormal.
  static inline float tformed_x = 0.0f;
  static inline float tformed_y = 0.0f;
  static inline float tformed_z = 0.0f;

  // --- Subclass hooks ---------------------------------------------------------------------------
  // A copy of this entity and its subtree under parent (null for a root).
  virtual std::shared_ptr<TEntity> CopyEntity(TEntity* parent) = 0;
  // Per-frame work: drawing for meshes, GL state for cameras and lights.
  virtual int Update() = 0;
  // Frees the entity and its whole subtree and takes them out of every engine list. The object
  // stays valid memory while references remain but must not be used as an entity again.
  virtual int FreeEntity();

  // --- Transforms (glob 1 = global; every call rebuilds the matrices of the subtree) ------------
  int PositionEntity(float x, float y, float z, int glob);
  int MoveEntity(float x, float y, float z);  // along the entity's own axes
  int TranslateEntity(float x, float y, float z, int glob);
  int ScaleEntity(float x, float y, float z, int glob);
  int RotateEntity(float pitch, float yaw, float roll, int glob);
  int TurnEntity(float pitch, float yaw, float roll, int glob);  // glob is ignored
  int PointEntity(const TEntity* target, float roll);

  // --- Animation control (engine/anim/entity_animation.cpp; LoadAnimSeq with the model reader) --
  // A sequence outside 0 .. no_seqs makes the setters do nothing and the queries give 0.
  // Appends the animation of another model file as a new sequence starting at the old last frame
  // (its keys replace that frame's); returns its number. A bone the file lacks keeps its keys and
  // gets the new frames without keys, so every key array keeps frames + 1 entries. 0 without a file,
  // when this is no animated mesh, when the file's root is a bone or it has no animation, or when the
  // new keys of all bones would pass the file's reading budget; a broken file raises the reader's error.
  int LoadAnimSeq(const std::string& file);
  // A new sequence of frames first .. last counted from the start of sequence seq; its number.
  int ExtractAnimSeq(int first, int last, int seq);
  // Starts playing seq (mode 0 stop, 1 loop, 2 ping-pong, 3 once) after trans transition steps.
  int Animate(int mode, float speed, int seq, int trans);
  // Poses the entity at once at a time of seq, wrapped into the sequence, and stops stepping it.
  int SetAnimTime(float time, int seq);
  int AnimSeq() const { return anim_seq; }
  int AnimLength() const;
  float AnimTime() const;  // from the sequence's start; 0 in a transition or once stopped
  int Animating() const;

  // --- Render properties (all write the entity's own brush) ------------------------------------
  int EntityColor(float red, float green, float blue);  // 0 .. 255
  int EntityAlpha(float alpha);
  int EntityShininess(float shine);
  // A null texture clears the layer; a layer index outside 0 .. 7 is ignored.
  int EntityTexture(const std::shared_ptr<TTexture>& texture, int frame, int index);
  // Meshes override this to pass the blend on to their surface brushes.
  virtual int EntityBlend(int blend);
  int EntityFX(int fx);  // surface brushes are not touched
  int EntityAutoFade(float near_distance, float far_distance);
  // Copies the brush's settings and texture references (not its frame) into the own brush.
  int PaintEntity(const TBrush* paint);
  // Cameras override this to re-insert themselves into camera_list, which orders their passes.
  virtual int EntityOrder(int new_order);
  int ShowEntity();
  int HideEntity();
  int Hidden() const;  // 1 when this entity or any ancestor is hidden
  bool IsMesh() const { return (kind_bits & kKindMesh) != 0; }
  bool IsSprite() const { return (kind_bits & kKindSprite) != 0; }
  int NameEntity(const std::string& new_name);

  // --- Hierarchy --------------------------------------------------------------------------------
  // Re-parents (null makes a root). glob 1 keeps the global placement; otherwise the old global
  // values become local values under the new parent. Parenting onto itself or onto one of its own
  // descendants would make a cycle: it is refused and nothing changes (result 0 either way).
  int EntityParent(TEntity* new_parent, int glob);
  TEntity* GetParent() const { return parent; }
  const std::string& EntityClass() const { return class_name; }
  const std::string& EntityName() const { return name; }
  int CountChildren() const;
  TEntity* GetChild(int n) const;  // from 1, in attach order; null when there is none
  // First exact match in depth-first pre-order below this entity, or null.
  TEntity* FindChild(const std::string& child_name) const;
  // Number of descendants of entity plus count (pass 0 to count them all).
  static int CountAllChildren(const TEntity* entity, int count);
  // The n-th descendant of entity (of this entity when null) in pre-order; count holds how many
  // were visited.
  TEntity* GetChildFromAll(int n, int& count, const TEntity* entity = nullptr) const;

  // --- Global queries (any non-zero glob means global for position and angles; only 1 does
  // for scale) ----------------------------------------------------------------------------------
  float EntityX(int glob) const;
  float EntityY(int glob) const;
  float EntityZ(int glob) const;
  float EntityPitch(int glob) const;
  float EntityYaw(int glob) const;
  float EntityRoll(int glob) const;
  float EntityScaleX(int glob) const;
  float EntityScaleY(int glob) const;
  float EntityScaleZ(int glob) const;
  // Raw OpenGL-space element of mat; 0 for a row or column outside 0 .. 3.
  float GetMatElement(int row, int column) const;

  float EntityDistance(const TEntity* other) const;
  float EntityDistanceSquared(const TEntity* other) const;   // from the matrices
  float EntityDistanceSquared0(const TEntity* other) const;  // from the global queries
  // The global yaw and pitch that would face the other entity.
  float DeltaYaw(const TEntity* other) const;
  float DeltaPitch(const TEntity* other) const;

  // Points, vectors and unit normals from source's space to destination's (null = the world);
  // the results land in tformed_x, tformed_y, tformed_z.
  static int TFormPoint(float x, float y, float z, const TEntity* source, const TEntity* destination);
  static int TFormVector(float x, float y, float z, const TEntity* source, const TEntity* destination);
  // As TFormVector, scaled to length 1; a vector that transforms to length 0 gives (0, 0, 0).
  static int TFormNormal(float x, float y, float z, const TEntity* source, const TEntity* destination);
  static float TFormedX() { return tformed_x; }
  static float TFormedY() { return tformed_y; }
  static float TFormedZ() { return tformed_z; }

  // Global position and |cull_radius|; meshes override this to use the centre of their bounds.
  virtual int BoundingSphereNew(float& x, float& y, float& z, float& radius) const;

  // --- Collision and pick settings --------------------------------------------------------------
  int ResetEntity();
  int EntityRadius(float x_radius, float y_radius);  // y_radius 0 means the same as x
  int EntityBox(float x, float y, float z, float width, float height, float depth);
  // Types outside 0 .. 99 are ignored. A change between two non-zero types moves the entity from
  // the old type's list to the new one's.
  int EntityType(int type, int recursive);
  int GetEntityType() const { return collision_type; }
  int EntityPickMode(int mode, int obscurer_flag);
  int MeshCullRadius(float radius);

  // --- Picking (forwarded to TPick; the nearest picked entity or null) ---------------------------
  TEntity* EntityPick(float range) const;
  TEntity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) const;
  // Line of sight from source to destination; the receiver plays no part.
  int EntityVisible(const TEntity* source, const TEntity* destination) const;

  // --- Results of the last collision update (n from 1; outside 1 .. no_collisions: 0 or null) --
  TEntity* EntityCollided(int type) const;
  int CountCollisions() const { return no_collisions; }
  float CollisionX(int n) const;
  float CollisionY(int n) const;
  float CollisionZ(int n) const;
  float CollisionNX(int n) const;
  float CollisionNY(int n) const;
  float CollisionNZ(int n) const;
  float CollisionTime(int n) const;
  TEntity* CollisionEntity(int n) const;
  TSurface* CollisionSurface(int n) const;
  int CollisionTriangle(int n) const;

  // --- Building blocks shared with the subclasses -----------------------------------------------
  // load_identity 1 starts from the identity; otherwise the caller has put the parent's matrix in
  // mat first. Then the local translation, rotation and scale go in front.
  int UpdateMat(int load_identity);
  // Links the entity under p (null: none) and copies p's matrix; the local values are not applied.
  int AddParent(TEntity* p);
  // Rebuilds the matrices of every descendant of entity, parents before children.
  static int UpdateChildren(TEntity* entity);
  // Inserts this entity into list so that the list stays in descending order: positive orders,
  // largest first, then 0, then negative ones; a new entity goes in front of its equals when its
  // order is positive and behind them otherwise.
  template <class T>
  int EntityListAdd(TList<T>& list);

  // The attach sequence every creator runs after setting class_name: AddParent, entity_list,
  // then the matrix from the parent (or the identity) and the local values.
  int AttachNewEntity(TEntity* p);
  // The entity copy shared by every kind: copies the transform, name and settings fields (with
  // render_fields also the brush, the fades and the animation state, as meshes and sprites keep
  // them; never the collision results), builds the copy's matrix from its own local values under
  // p, copies this entity's children under the copy, then attaches the copy under p and enters it
  // into the lists this entity is in (entity, type, pick).
  void CopyEntityInto(TEntity& copy, TEntity* p, bool render_fields = false);

 private:
  // The common tail of every transform: rebuild mat from the parent and refresh the subtree.
  void RefreshMatrices();
  // True when candidate is this entity or lies below it.
  bool IsSelfOrDescendant(const TEntity* candidate) const;
  const TCollisionImpact* Impact(int n) const;
};

template <class T>
int TEntity::EntityListAdd(TList<T>& list) {
  std::shared_ptr<T> self = std::dynamic_pointer_cast<T>(weak_from_this().lock());
  if (!self) return 0;
  auto position = list.begin();
  if (order <= 0) {
    // From the back, step over the entries that sort after this one (more negative orders).
    position = list.end();
    while (position != list.begin()) {
      const auto before = std::prev(position);
      if (!((*before)->order < order && (*before)->order < 0)) break;
      position = before;
    }
  } else {
    // From the front, step over the larger positive orders; equal orders stay behind the new one.
    while (position != list.end() && (*position)->order > order && (*position)->order >= 1) ++position;
  }
  list.insert(position, std::move(self));
  return 0;
}
