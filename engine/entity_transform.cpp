// TEntity transforms: matrix rebuilds, local and global placement, the global queries, distances
// and the point and vector transforms between entity spaces.
#include "engine/entity.h"

#include <cmath>

#include "engine/degrees.h"

namespace {

// A zero scale has no inverse; 0 keeps the results finite instead of spreading infinities and
// NaN through the matrices of a whole subtree.
float Reciprocal(float value) { return value == 0.0f ? 0.0f : 1.0f / value; }

float Atan2Float(double y, double x) { return static_cast<float>(Atan2Deg(y, x)); }

// Global angles read from the matrix report tiny rounding residues as exactly 0.
float Snap(float value) { return (value >= -0.0001f && value <= 0.0001f) ? 0.0f : value; }

struct ParentGlobals {
  float x, y, z, pitch, yaw, roll, scale_x, scale_y, scale_z;
};

ParentGlobals ReadGlobals(const TEntity& e) {
  return {e.EntityX(1),     e.EntityY(1),      e.EntityZ(1),      e.EntityPitch(1), e.EntityYaw(1),
          e.EntityRoll(1), e.EntityScaleX(1), e.EntityScaleY(1), e.EntityScaleZ(1)};
}

}  // namespace

int TEntity::UpdateMat(int load_identity) {
  if (load_identity == 1) mat.LoadIdentity();
  mat.Translate(px, py, pz);
  mat.Rotate(rx, ry, rz);
  mat.Scale(sx, sy, sz);
  return 0;
}

void TEntity::RefreshMatrices() {
  if (parent == nullptr) {
    UpdateMat(1);
  } else {
    mat.Overwrite(parent->mat);
    UpdateMat(0);
  }
  if (!child_list.empty()) UpdateChildren(this);
}

int TEntity::UpdateChildren(TEntity* entity) {
  if (entity == nullptr) return 0;
  for (const auto& child : entity->child_list) {
    child->mat.Overwrite(entity->mat);
    child->UpdateMat(0);
    UpdateChildren(child.get());
  }
  return 0;
}

int TEntity::PositionEntity(float x, float y, float z, int glob) {
  px = x;
  py = y;
  pz = -z;
  if (glob == 1 && parent != nullptr) {
    // Un-yaw, un-pitch, un-roll and un-scale the offset with the parent's global angles and
    // scale factors (not with its matrix).
    const ParentGlobals p = ReadGlobals(*parent);
    TMatrix work;
    work.LoadIdentity();
    work.Scale(Reciprocal(p.scale_x), Reciprocal(p.scale_y), Reciprocal(p.scale_z));
    work.RotateRoll(-p.roll);
    work.RotatePitch(p.pitch);
    work.RotateYaw(-p.yaw);
    work.Translate(x - p.x, y - p.y, -(z - p.z));
    px = work[3][0];
    py = work[3][1];
    pz = work[3][2];
  }
  RefreshMatrices();
  return 0;
}

int TEntity::MoveEntity(float x, float y, float z) {
  TMatrix work;
  work.LoadIdentity();
  work.RotateYaw(ry);
  work.RotatePitch(rx);
  work.RotateRoll(rz);
  work.Translate(x, y, -z);
  px += work[3][0];
  py += work[3][1];
  pz += work[3][2];
  RefreshMatrices();
  return 0;
}

int TEntity::TranslateEntity(float x, float y, float z, int glob) {
  float dx = x, dy = y, dz = -z;
  if (glob == 1 && parent != nullptr) {
    // The parent's global angles only: unlike PositionEntity there is no scale division.
    const ParentGlobals p = ReadGlobals(*parent);
    TMatrix work;
    work.LoadIdentity();
    work.RotateRoll(-p.roll);
    work.RotatePitch(p.pitch);
    work.RotateYaw(-p.yaw);
    work.Translate(dx, dy, dz);
    dx = work[3][0];
    dy = work[3][1];
    dz = work[3][2];
  }
  px += dx;
  py += dy;
  pz += dz;
  RefreshMatrices();
  return 0;
}

int TEntity::ScaleEntity(float x, float y, float z, int glob) {
  sx = x;
  sy = y;
  sz = z;
  if (glob == 1) {
    // Divided by the ancestors' local factors; an ancestor with a zero factor leaves that axis
    // as given, since no local scale can make up for it.
    for (const TEntity* a = parent; a != nullptr; a = a->parent) {
      if (a->sx != 0.0f) sx /= a->sx;
      if (a->sy != 0.0f) sy /= a->sy;
      if (a->sz != 0.0f) sz /= a->sz;
    }
  }
  RefreshMatrices();
  return 0;
}

int TEntity::RotateEntity(float pitch, float yaw, float roll, int glob) {
  rx = -pitch;
  ry = yaw;
  rz = roll;
  if (glob == 1 && parent != nullptr) {
    // Euler angles subtracted one by one: exact for rotations about a single axis.
    rx = -pitch + parent->EntityPitch(1);
    ry = yaw - parent->EntityYaw(1);
    rz = roll - parent->EntityRoll(1);
  }
  RefreshMatrices();
  return 0;
}

int TEntity::TurnEntity(float pitch, float yaw, float roll, int /*glob*/) {
  rx -= pitch;
  ry += yaw;
  rz += roll;
  RefreshMatrices();
  return 0;
}

int TEntity::PointEntity(const TEntity* target, float roll) {
  if (target == nullptr) return 0;
  const double dx = double(EntityX(1)) - target->EntityX(1);
  const double dy = double(EntityY(1)) - target->EntityY(1);
  const double dz = double(EntityZ(1)) - target->EntityZ(1);
  const float pitch = Atan2Float(dy, std::sqrt(dx * dx + dz * dz));
  // Straight above or below there is no heading: -dz is then -0 and atan2 would give 180, where
  // DeltaYaw gives 0. Both say 0.
  const float yaw = (dx == 0.0 && dz == 0.0) ? 0.0f : Atan2Float(dx, -dz);
  return RotateEntity(pitch, yaw, roll, 1);
}

float TEntity::EntityX(int glob) const { return glob != 0 ? mat[3][0] : px; }
float TEntity::EntityY(int glob) const { return glob != 0 ? mat[3][1] : py; }
float TEntity::EntityZ(int glob) const { return glob != 0 ? -mat[3][2] : -pz; }

float TEntity::EntityPitch(int glob) const {
  if (glob == 0) return -rx;
  const double g20 = mat[2][0], g22 = mat[2][2];
  return Snap(Atan2Float(mat[2][1], std::sqrt(g20 * g20 + g22 * g22)));
}

float TEntity::EntityYaw(int glob) const {
  if (glob == 0) return ry;
  return Atan2Float(Snap(mat[2][0]), Snap(mat[2][2]));
}

float TEntity::EntityRoll(int glob) const {
  if (glob == 0) return rz;
  return Atan2Float(Snap(mat[0][1]), Snap(mat[1][1]));
}

namespace {

// Products of the local factors up the chain, not read from the matrix.
float ScaleProduct(const TEntity& e, float TEntity::*axis, int glob) {
  float scale = e.*axis;
  if (glob == 1) {
    for (const TEntity* a = e.parent; a != nullptr; a = a->parent) scale *= a->*axis;
  }
  return scale;
}

}  // namespace

float TEntity::EntityScaleX(int glob) const { return ScaleProduct(*this, &TEntity::sx, glob); }
float TEntity::EntityScaleY(int glob) const { return ScaleProduct(*this, &TEntity::sy, glob); }
float TEntity::EntityScaleZ(int glob) const { return ScaleProduct(*this, &TEntity::sz, glob); }

float TEntity::GetMatElement(int row, int column) const {
  if (row < 0 || row > 3 || column < 0 || column > 3) return 0.0f;
  return mat[row][column];
}

float TEntity::EntityDistanceSquared(const TEntity* other) const {
  if (other == nullptr) return 0.0f;
  const float dx = mat[3][0] - other->mat[3][0];
  const float dy = mat[3][1] - other->mat[3][1];
  const float dz = mat[3][2] - other->mat[3][2];
  return dx * dx + dy * dy + dz * dz;
}

float TEntity::EntityDistanceSquared0(const TEntity* other) const {
  if (other == nullptr) return 0.0f;
  const float dx = EntityX(1) - other->EntityX(1);
  const float dy = EntityY(1) - other->EntityY(1);
  const float dz = EntityZ(1) - other->EntityZ(1);
  return dx * dx + dy * dy + dz * dz;
}

float TEntity::EntityDistance(const TEntity* other) const {
  return static_cast<float>(std::sqrt(double(EntityDistanceSquared(other))));
}

float TEntity::DeltaYaw(const TEntity* other) const {
  if (other == nullptr) return 0.0f;
  return -Atan2Float(double(other->EntityX(1)) - EntityX(1), double(other->EntityZ(1)) - EntityZ(1));
}

float TEntity::DeltaPitch(const TEntity* other) const {
  if (other == nullptr) return 0.0f;
  const double dx = double(other->EntityX(1)) - EntityX(1);
  const double dy = double(other->EntityY(1)) - EntityY(1);
  const double dz = double(other->EntityZ(1)) - EntityZ(1);
  return -Atan2Float(dy, std::sqrt(dx * dx + dz * dz));
}

namespace {

// The inverse of the chain of local transforms from the root down to destination, put in front
// of work. Points also undo each level's translation; vectors do not.
void PrependInverseChain(TMatrix& work, const TEntity* destination, bool translate) {
  for (const TEntity* e = destination; e != nullptr; e = e->parent) {
    work.Scale(Reciprocal(e->sx), Reciprocal(e->sy), Reciprocal(e->sz));
    work.RotateRoll(-e->rz);
    work.RotatePitch(-e->rx);
    work.RotateYaw(-e->ry);
    if (translate) work.Translate(-e->px, -e->py, -e->pz);
  }
}

void TransformBetween(float& x, float& y, float& z, const TEntity* source, const TEntity* destination,
                      bool translate) {
  if (source != nullptr) {
    TMatrix work = source->mat;
    if (!translate) {
      work[3][0] = work[3][1] = work[3][2] = 0.0f;
      work[3][3] = 1.0f;
      work[0][3] = work[1][3] = work[2][3] = 0.0f;
    }
    work.Translate(x, y, -z);
    x = work[3][0];
    y = work[3][1];
    z = -work[3][2];
  }
  if (destination != nullptr) {
    TMatrix work;
    work.LoadIdentity();
    PrependInverseChain(work, destination, translate);
    work.Translate(x, y, -z);
    x = work[3][0];
    y = work[3][1];
    z = -work[3][2];
  }
}

}  // namespace

int TEntity::TFormPoint(float x, float y, float z, const TEntity* source, const TEntity* destination) {
  TransformBetween(x, y, z, source, destination, true);
  tformed_x = x, tformed_y = y, tformed_z = z;
  return 0;
}

int TEntity::TFormVector(float x, float y, float z, const TEntity* source, const TEntity* destination) {
  TransformBetween(x, y, z, source, destination, false);
  tformed_x = x, tformed_y = y, tformed_z = z;
  return 0;
}

int TEntity::TFormNormal(float x, float y, float z, const TEntity* source, const TEntity* destination) {
  TransformBetween(x, y, z, source, destination, false);
  const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  // A vector that transforms to nothing has no direction: report the zero vector, not NaN.
  if (length > 0.0 && std::isfinite(length)) {
    tformed_x = static_cast<float>(x / length);
    tformed_y = static_cast<float>(y / length);
    tformed_z = static_cast<float>(z / length);
  } else {
    tformed_x = tformed_y = tformed_z = 0.0f;
  }
  return 0;
}

int TEntity::BoundingSphereNew(float& x, float& y, float& z, float& radius) const {
  x = EntityX(1);
  y = EntityY(1);
  z = EntityZ(1);
  radius = std::fabs(cull_radius);
  return 0;
}
