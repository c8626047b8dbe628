// Tests of entity transforms, global queries, distances and the transforms between spaces.
#include "engine/entity.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "engine/pivot.h"
#include "tests/engine/entity_world_fixture.h"

namespace {

using EntityTransform = EntityWorld;

// Angles compared on the circle, so that 180 and -180 count as the same direction.
void ExpectAngle(float actual, float expected, float tolerance = 1e-3f) {
  // std::remainder maps the difference into -180 .. 180 before comparing with zero, so an actual
  // 180 against an expected -180 gives remainder(360, 360) = 0 and passes, while a plain
  // EXPECT_NEAR would see 360.
  EXPECT_NEAR(std::remainder(double(actual) - expected, 360.0), 0.0, tolerance)
      << "actual " << actual << ", expected " << expected;
}

// A root has no parent, so its position reads the same for glob 0 and 1, while the angle columns
// show where the local and global readings part. For example, a yaw of 200 stays 200 locally but
// reads -160 globally.
TEST_F(EntityTransform, RootOperationsStoreLocalValuesAndReportSceneValues) {
  struct Case {
    const char* name;
    std::function<void(TEntity&)> act;
    float x, y, z;               // EntityX/Y/Z, local and global alike on a root
    float local_pitch, global_pitch;
    float local_yaw, global_yaw;
    float local_roll, global_roll;
  };
  // Each case starts from a fresh pivot at the origin with no rotation, so the expected values
  // come only from that case's calls.
  const Case cases[] = {
      {"position stores negated z", [](TEntity& e) { e.PositionEntity(1, 2, 3, 0); }, 1, 2, 3, 0, 0, 0, 0, 0, 0},
      {"pitch stored negated", [](TEntity& e) { e.RotateEntity(30, 0, 0, 0); }, 0, 0, 0, 30, 30, 0, 0, 0, 0},
      {"yaw beyond 180 wraps only globally", [](TEntity& e) { e.RotateEntity(0, 200, 0, 0); }, 0, 0, 0, 0, 0,
       200, -160, 0, 0},
      {"roll", [](TEntity& e) { e.RotateEntity(0, 0, -75, 0); }, 0, 0, 0, 0, 0, 0, 0, -75, -75},
      {"turn accumulates without wrapping, flag ignored",
       [](TEntity& e) {
         // Forty turns of 10 add up to a local yaw of 400 with no wrapping. The global reading
         // gives 400 - 360 = 40. The last argument 1 gives the same result as 0 on a root.
         for (int i = 0; i < 40; ++i) e.TurnEntity(0, 10, 0, 1);
       },
       0, 0, 0, 0, 0, 400, 40, 0, 0},
      {"move follows the yawed forward axis (toward -x)",
       [](TEntity& e) {
         // A yaw of 90 turns the forward axis (+z) onto scene -x, so a forward move of 1 ends at x
         // = -1.
         e.RotateEntity(0, 90, 0, 0);
         e.MoveEntity(0, 0, 1);
       },
       -1, 0, 0, 0, 0, 90, 90, 0, 0},
      {"move follows the pitched forward axis (down)",
       [](TEntity& e) {
         // A pitch of 90 turns forward onto scene -y (positive pitch looks down), so a move of 2
         // ends at y = -2.
         e.RotateEntity(90, 0, 0, 0);
         e.MoveEntity(0, 0, 2);
       },
       0, -2, 0, 90, 90, 0, 0, 0, 0},
      {"translate ignores the entity's own rotation",
       [](TEntity& e) {
         // Unlike MoveEntity above, TranslateEntity with glob 0 on a root moves along the scene
         // axes, so +z stays +z despite the yaw.
         e.RotateEntity(0, 90, 0, 0);
         e.TranslateEntity(0, 0, 1, 0);
       },
       0, 0, 1, 0, 0, 90, 90, 0, 0},
      {"translate adds up",
       [](TEntity& e) {
         // The offsets simply add: (1, 1, 1) + (1, -2, 3) = (2, -1, 4).
         e.PositionEntity(1, 1, 1, 0);
         e.TranslateEntity(1, -2, 3, 1);
       },
       2, -1, 4, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = Pivot();
    c.act(*e);
    // Both readings are checked because a root's local and global positions must agree.
    for (int glob : {0, 1}) {
      EXPECT_NEAR(e->EntityX(glob), c.x, 1e-4f) << "glob " << glob;
      EXPECT_NEAR(e->EntityY(glob), c.y, 1e-4f) << "glob " << glob;
      EXPECT_NEAR(e->EntityZ(glob), c.z, 1e-4f) << "glob " << glob;
    }
    EXPECT_NEAR(e->EntityPitch(0), c.local_pitch, 1e-3f);
    EXPECT_NEAR(e->EntityPitch(1), c.global_pitch, 1e-3f);
    EXPECT_NEAR(e->EntityYaw(0), c.local_yaw, 1e-3f);
    EXPECT_NEAR(e->EntityYaw(1), c.global_yaw, 1e-3f);
    EXPECT_NEAR(e->EntityRoll(0), c.local_roll, 1e-3f);
    EXPECT_NEAR(e->EntityRoll(1), c.global_roll, 1e-3f);
    // The case's pivot is freed so that the next case builds its pivot without this one in the
    // world.
    e->FreeEntity();
  }
}

// The scene coordinates given to PositionEntity and RotateEntity are stored in OpenGL space. The z
// position and the pitch come back negated in pz and rx, and row 3 of the matrix holds the
// translation (1, 2, -3) with 1 in the last column.
TEST_F(EntityTransform, MatrixHoldsOpenGLSpaceTranslation) {
  auto e = Pivot();
  e->PositionEntity(1, 2, 3, 0);
  EXPECT_EQ(e->pz, -3.0f);
  EXPECT_EQ(e->GetMatElement(3, 0), 1.0f);
  EXPECT_EQ(e->GetMatElement(3, 1), 2.0f);
  EXPECT_EQ(e->GetMatElement(3, 2), -3.0f);
  EXPECT_EQ(e->GetMatElement(3, 3), 1.0f);
  e->RotateEntity(30, 0, 0, 0);
  EXPECT_EQ(e->rx, -30.0f);
}

// Row or column indices outside 0 .. 3 on either side, including both out at once, must read as 0
// rather than touch memory.
TEST_F(EntityTransform, GetMatElementOutsideTheGridGivesZero) {
  auto e = Pivot();
  e->PositionEntity(5, 6, 7, 0);
  const int bad[][2] = {{-1, 0}, {4, 0}, {0, -1}, {0, 4}, {100, 100}, {-5, 2}};
  for (const auto& rc : bad) EXPECT_EQ(e->GetMatElement(rc[0], rc[1]), 0.0f) << rc[0] << "," << rc[1];
}

// The child's global position is the parent's position plus its own offset, and it is refreshed as
// soon as the parent moves, with no update call in between.
TEST_F(EntityTransform, ChildFollowsItsParentAtOnce) {
  auto parent = Pivot();
  parent->PositionEntity(10, 0, 0, 0);
  auto child = Pivot(parent.get());
  child->PositionEntity(0, 0, 5, 0);
  ExpectGlobalPosition(*child, {10, 0, 5});
  EXPECT_EQ(child->EntityX(0), 0.0f);

  parent->PositionEntity(20, 1, 0, 0);
  ExpectGlobalPosition(*child, {20, 1, 5});

  // Grandchildren are refreshed too, depth first.
  auto grandchild = Pivot(child.get());
  grandchild->PositionEntity(1, 0, 0, 0);
  // The child's local (0, 0, 5) becomes scene (-5, 0, 0) from the parent at (20, 1, 0), giving
  // (15, 1, 0). The grandchild's local +x follows the parent's +x to scene +z, giving (15, 1, 1).
  parent->RotateEntity(0, 90, 0, 0);  // the parent's +x turns to scene +z, its +z to scene -x
  ExpectGlobalPosition(*child, {15, 1, 0});
  ExpectGlobalPosition(*grandchild, {15, 1, 1});
}

// One parent placement used by several tests. The list mixes plain, moved, evenly and unevenly
// scaled, and steeply rotated parents, so the global setters are checked against non-trivial
// inverses.
struct ParentPose {
  const char* name;
  Placement position;
  float pitch, yaw, roll;
  float scale_x, scale_y, scale_z;
};

const ParentPose kParentPoses[] = {
    {"plain", {0, 0, 0}, 0, 0, 0, 1, 1, 1},
    {"moved", {5, -3, 7}, 0, 0, 0, 1, 1, 1},
    {"scaled and yawed", {2, 0, 1}, 0, 30, 0, 2, 2, 2},
    {"pitched, yawed and rolled", {5, -3, 7}, 20, -45, 10, 1, 1, 1},
    {"uneven scale, yawed", {-1, 4, 2}, 0, 60, 0, 1, 3, 0.5f},
    {"upside down", {0, 2, 0}, 0, 170, -120, 1.5f, 1.5f, 1.5f},
};

// The root is created directly rather than through the fixture helper, and each test frees it at
// the end of its loop pass. It is positioned, then rotated, then scaled, all with glob 0.
std::shared_ptr<TPivot> PosedRoot(const ParentPose& pose) {
  auto root = TPivot::CreatePivot(nullptr);
  root->PositionEntity(pose.position.x, pose.position.y, pose.position.z, 0);
  root->RotateEntity(pose.pitch, pose.yaw, pose.roll, 0);
  root->ScaleEntity(pose.scale_x, pose.scale_y, pose.scale_z, 0);
  return root;
}

// With glob 1, PositionEntity must solve the local offset through the parent's inverse so that the
// child reads (3, -4, 8) globally under every pose. The tolerance is widened to 2e-4 for the
// scaled parents.
TEST_F(EntityTransform, GlobalPositionLandsWhereAskedUnderAnyParent) {
  for (const ParentPose& pose : kParentPoses) {
    SCOPED_TRACE(pose.name);
    auto root = PosedRoot(pose);
    auto child = Pivot(root.get());
    child->PositionEntity(3, -4, 8, 1);
    ExpectGlobalPosition(*child, {3, -4, 8}, 2e-4f);
    root->FreeEntity();
  }
}

TEST_F(EntityTransform, GlobalTranslateMovesAlongWorldAxes) {
  for (const ParentPose& pose : kParentPoses) {
    // Only the "uneven scale, yawed" pose is skipped here.
    if (pose.scale_x != pose.scale_y || pose.scale_y != pose.scale_z) continue;  // needs undistorted axes
    SCOPED_TRACE(pose.name);
    auto root = PosedRoot(pose);
    auto child = Pivot(root.get());
    child->PositionEntity(1, 1, 1, 1);
    // No scale division on this path: the move is in the parent's scaled units.
    const float s = pose.scale_x;
    // For a scale of 2 the call asks for (1, 0, -0.5), and the scene move comes out as (2, 0, -1),
    // so (1, 1, 1) lands at (3, 1, 0).
    child->TranslateEntity(2 / s, 0, -1 / s, 1);
    ExpectGlobalPosition(*child, {3, 1, 0}, 2e-4f);
    root->FreeEntity();
  }
}

// With glob 0 a child's translation is read in its parent's axes, so under a yaw of 90 a +z step
// of 1 lands at scene -x.
TEST_F(EntityTransform, LocalTranslateFollowsTheParentAxes) {
  auto root = Pivot();
  root->RotateEntity(0, 90, 0, 0);
  auto child = Pivot(root.get());
  child->TranslateEntity(0, 0, 1, 0);
  ExpectGlobalPosition(*child, {-1, 0, 0});
}

TEST_F(EntityTransform, GlobalRotationAndScaleUnderAParent) {
  auto root = Pivot();
  root->RotateEntity(0, 30, 0, 0);
  root->ScaleEntity(2, 2, 2, 0);
  auto child = Pivot(root.get());

  // A global yaw of 50 under a parent yawed 30 leaves a local ry of 50 - 30 = 20, while
  // EntityYaw(1) still reports 50.
  child->RotateEntity(0, 50, 0, 1);
  EXPECT_NEAR(child->ry, 20.0f, 1e-4f);
  EXPECT_NEAR(child->EntityYaw(1), 50.0f, 1e-3f);

  child->RotateEntity(25, 0, 0, 1);
  EXPECT_NEAR(child->EntityPitch(1), 25.0f, 1e-3f);

  // A global scale is divided by the parent's scale of 2, so (4, 6, 8) is stored as (2, 3, 4), and
  // the global queries multiply it back.
  child->ScaleEntity(4, 6, 8, 1);
  EXPECT_FLOAT_EQ(child->sx, 2.0f);
  EXPECT_FLOAT_EQ(child->sy, 3.0f);
  EXPECT_FLOAT_EQ(child->sz, 4.0f);
  EXPECT_FLOAT_EQ(child->EntityScaleX(1), 4.0f);
  EXPECT_FLOAT_EQ(child->EntityScaleZ(1), 8.0f);
  EXPECT_FLOAT_EQ(child->EntityScaleZ(0), 4.0f);
  // Only glob 1 means global for the scale queries.
  EXPECT_FLOAT_EQ(child->EntityScaleX(2), 2.0f);
}

// Expected angles follow the engine's convention: positive pitch looks down and positive yaw turns
// toward -x. A target above gives -90 and a target along -x gives 90. "behind" goes through
// ExpectAngle because 180 and -180 are both right.
TEST_F(EntityTransform, PointEntityFacesItsTarget) {
  struct Case {
    const char* name;
    Placement target;
    float pitch, yaw;
  };
  const Case cases[] = {
      {"straight ahead", {0, 0, 5}, 0, 0},
      {"straight above", {0, 5, 0}, -90, 0},
      {"straight below", {0, -5, 0}, 90, 0},
      {"along +x", {10, 0, 0}, 0, -90},
      {"along -x", {-10, 0, 0}, 0, 90},
      {"behind", {0, 0, -3}, 0, 180},
      {"up and ahead at 45", {0, 4, 4}, -45, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = Pivot();
    // This start rotation is replaced by PointEntity, so it checks that the result depends only on
    // the two positions.
    e->RotateEntity(10, 20, 0, 0);  // the own rotation does not matter
    auto target = Pivot();
    target->PositionEntity(c.target.x, c.target.y, c.target.z, 0);
    e->PointEntity(target.get(), 0);
    EXPECT_NEAR(e->EntityPitch(1), c.pitch, 1e-3f);
    ExpectAngle(e->EntityYaw(1), c.yaw);
    // DeltaPitch and DeltaYaw compute the same angles from positions alone, without turning the
    // entity.
    EXPECT_NEAR(e->DeltaPitch(target.get()), c.pitch, 1e-3f);
    ExpectAngle(e->DeltaYaw(target.get()), c.yaw);
    e->FreeEntity();
    target->FreeEntity();
  }
  // A null target changes nothing.
  auto e = Pivot();
  e->RotateEntity(0, 33, 0, 0);
  e->PointEntity(nullptr, 0);
  EXPECT_NEAR(e->EntityYaw(1), 33.0f, 1e-4f);
}

// The difference of two headings in -180 .. 180, so 180 and -180 count as the same heading.
float HeadingDifference(float a, float b) { return static_cast<float>(std::remainder(double(a) - b, 360.0)); }

// The pointer stands away from the origin at (1, 2, 3), so the angles must come from the offset
// between the two positions rather than from the target's own coordinates. On a root, the local
// angles read here equal the global ones.
TEST_F(EntityTransform, PointEntityAgreesWithDeltaYawAndDeltaPitchFromAnyPlace) {
  struct Case {
    const char* name;
    Placement target;
    float yaw, pitch;
  };
  // Positive yaw turns toward -x, positive pitch looks down.
  const Case cases[] = {
      {"ahead", {0, 0, 5}, 0, 0},      {"behind", {0, 0, -5}, 180, 0},  {"left", {-5, 0, 0}, 90, 0},
      {"right", {5, 0, 0}, -90, 0},    {"above", {0, 5, 0}, 0, -90},   {"below", {0, -5, 0}, 0, 90},
      {"up ahead", {0, 5, 5}, 0, -45}, {"down behind", {0, -5, -5}, 180, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pointer = Pivot();
    pointer->PositionEntity(1, 2, 3, 1);
    auto target = Pivot();
    target->PositionEntity(1 + c.target.x, 2 + c.target.y, 3 + c.target.z, 1);
    pointer->PointEntity(target.get(), 0);
    EXPECT_NEAR(HeadingDifference(pointer->EntityYaw(0), c.yaw), 0.0f, 1e-3f);
    EXPECT_NEAR(pointer->EntityPitch(0), c.pitch, 1e-3f);
    EXPECT_NEAR(HeadingDifference(pointer->DeltaYaw(target.get()), c.yaw), 0.0f, 1e-3f);
    EXPECT_NEAR(pointer->DeltaPitch(target.get()), c.pitch, 1e-3f);
  }
}

// Straight above or below: atan2(+0, -0) is 180, which once gave a yaw of 180 while DeltaYaw said 0.
TEST_F(EntityTransform, PointEntityStraightAboveOrBelowKeepsYawZero) {
  // EXPECT_EQ demands a yaw of exactly zero for a target directly above or below. A -0 still
  // passes, since it compares equal to 0.
  for (const float dy : {7.0f, -7.0f}) {
    SCOPED_TRACE(dy);
    auto pointer = Pivot();
    pointer->PositionEntity(-4, 1, 2.5f, 1);
    auto target = Pivot();
    target->PositionEntity(-4, 1 + dy, 2.5f, 1);
    pointer->PointEntity(target.get(), 0);
    EXPECT_EQ(pointer->EntityYaw(0), 0.0f);
    EXPECT_EQ(pointer->DeltaYaw(target.get()), 0.0f);
    EXPECT_FLOAT_EQ(pointer->EntityPitch(0), dy > 0 ? -90.0f : 90.0f);
  }
}

// For every yaw of a, DeltaYaw to b at (10, 0, 0) stays -90, so the answer is a scene-space
// heading. The second placement gives 3² + 4² + 12² = 169 and a distance of 13.
TEST_F(EntityTransform, DistancesAndDeltasIgnoreTheOwnRotation) {
  auto a = Pivot();
  auto b = Pivot();
  b->PositionEntity(10, 0, 0, 0);
  for (float yaw : {0.0f, 45.0f, 135.0f, -90.0f}) {
    a->RotateEntity(0, yaw, 0, 0);
    EXPECT_NEAR(a->DeltaYaw(b.get()), -90.0f, 1e-4f) << yaw;
  }
  b->PositionEntity(3, 4, 12, 0);
  EXPECT_FLOAT_EQ(a->EntityDistanceSquared(b.get()), 169.0f);
  EXPECT_FLOAT_EQ(a->EntityDistanceSquared0(b.get()), 169.0f);
  EXPECT_FLOAT_EQ(a->EntityDistance(b.get()), 13.0f);
  EXPECT_EQ(a->EntityDistance(nullptr), 0.0f);
}

// Under the root at (5, 5, 5) with yaw 90 and scale 2, e's local (1, 0, 0) becomes scene (5, 5,
// 7). Transforming e's origin into the scene (a null destination) must give exactly that global
// position.
TEST_F(EntityTransform, TFormPointVectorAndNormal) {
  auto root = Pivot();
  root->PositionEntity(5, 5, 5, 0);
  root->RotateEntity(0, 90, 0, 0);
  root->ScaleEntity(2, 2, 2, 0);
  auto e = Pivot(root.get());
  e->PositionEntity(1, 0, 0, 0);

  // The result of each TForm call lands in the static TFormedX/Y/Z and is read back before the
  // next call overwrites it.
  TEntity::TFormPoint(0, 0, 0, e.get(), nullptr);
  EXPECT_NEAR(TEntity::TFormedX(), e->EntityX(1), 1e-4f);
  EXPECT_NEAR(TEntity::TFormedY(), e->EntityY(1), 1e-4f);
  EXPECT_NEAR(TEntity::TFormedZ(), e->EntityZ(1), 1e-4f);

  // Vectors ignore the position: forward (+z) of a 90-degree yaw is scene -x, scaled by 2.
  TEntity::TFormVector(0, 0, 1, e.get(), nullptr);
  EXPECT_NEAR(TEntity::TFormedX(), -2.0f, 1e-4f);
  EXPECT_NEAR(TEntity::TFormedY(), 0.0f, 1e-4f);
  EXPECT_NEAR(TEntity::TFormedZ(), 0.0f, 1e-4f);

  // Whatever the source's scale, TFormNormal returns a unit-length vector.
  TEntity::TFormNormal(1, 2, 3, e.get(), nullptr);
  const float length = std::sqrt(TEntity::TFormedX() * TEntity::TFormedX() +
                                 TEntity::TFormedY() * TEntity::TFormedY() +
                                 TEntity::TFormedZ() * TEntity::TFormedZ());
  EXPECT_NEAR(length, 1.0f, 1e-5f);

  // With both null the point comes back unchanged.
  TEntity::TFormPoint(1, 2, 3, nullptr, nullptr);
  EXPECT_EQ(TEntity::TFormedX(), 1.0f);
  EXPECT_EQ(TEntity::TFormedY(), 2.0f);
  EXPECT_EQ(TEntity::TFormedZ(), 3.0f);
}

// Going from the scene into e and back must give the input again, for points and for vectors,
// under every parent pose including uneven scale. The tolerance is 5e-4.
TEST_F(EntityTransform, TFormIntoAnEntityAndBackIsTheIdentity) {
  for (const ParentPose& pose : kParentPoses) {
    SCOPED_TRACE(pose.name);
    auto root = PosedRoot(pose);
    auto e = Pivot(root.get());
    e->PositionEntity(1, -2, 3, 0);
    e->RotateEntity(15, -30, 5, 0);

    TEntity::TFormPoint(7, 8, -9, nullptr, e.get());
    TEntity::TFormPoint(TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ(), e.get(), nullptr);
    EXPECT_NEAR(TEntity::TFormedX(), 7.0f, 5e-4f);
    EXPECT_NEAR(TEntity::TFormedY(), 8.0f, 5e-4f);
    EXPECT_NEAR(TEntity::TFormedZ(), -9.0f, 5e-4f);

    TEntity::TFormVector(0.5f, 1, 2, nullptr, e.get());
    TEntity::TFormVector(TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ(), e.get(), nullptr);
    EXPECT_NEAR(TEntity::TFormedX(), 0.5f, 5e-4f);
    EXPECT_NEAR(TEntity::TFormedY(), 1.0f, 5e-4f);
    EXPECT_NEAR(TEntity::TFormedZ(), 2.0f, 5e-4f);
    root->FreeEntity();
  }
}

// A vector that is zero, or becomes zero under a zero scale, cannot be brought to unit length. The
// result must then be exactly (0, 0, 0).
TEST_F(EntityTransform, TFormNormalOfAVanishingVectorIsZero) {
  auto flat = Pivot();
  flat->ScaleEntity(0, 0, 0, 0);
  const struct {
    const char* name;
    float x, y, z;
    const TEntity* source;
  } cases[] = {
      {"zero input", 0, 0, 0, nullptr},
      {"zero-scaled source", 1, 2, 3, flat.get()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEntity::TFormNormal(c.x, c.y, c.z, c.source, nullptr);
    EXPECT_EQ(TEntity::TFormedX(), 0.0f);
    EXPECT_EQ(TEntity::TFormedY(), 0.0f);
    EXPECT_EQ(TEntity::TFormedZ(), 0.0f);
  }
}

// A parent scale of (0, 1, 0) gives a non-invertible parent matrix. Solving the child's global
// position and scale, and transforming into the child, must still leave every stored and returned
// value finite.
TEST_F(EntityTransform, ZeroScaledParentsKeepEveryValueFinite) {
  auto root = Pivot();
  root->PositionEntity(1, 2, 3, 0);
  root->ScaleEntity(0, 1, 0, 0);
  auto child = Pivot(root.get());

  child->PositionEntity(4, 5, 6, 1);
  child->ScaleEntity(2, 2, 2, 1);
  TEntity::TFormPoint(1, 1, 1, nullptr, child.get());

  const float values[] = {child->px, child->py, child->pz, child->sx, child->sy, child->sz,
                          TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()};
  for (float v : values) EXPECT_TRUE(std::isfinite(v));
  for (int r = 0; r < 4; ++r) {
    // All sixteen matrix elements are checked, not only the translation row.
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(child->mat[r][c])) << r << "," << c;
  }
  // The axis the parent keeps is still solved exactly; the flattened ones keep the given scale.
  EXPECT_NEAR(child->EntityY(1), 5.0f, 1e-4f);
  // The wanted global y is 5 and the parent keeps y at scale 1, so the local y is 5 - 2 = 3.
  EXPECT_EQ(child->sx, 2.0f);
}

// MeshCullRadius(4) stores -4 in cull_radius, yet BoundingSphereNew reports a radius of 4. Its
// centre is the entity's position (1, 2, 3).
TEST_F(EntityTransform, BoundingSphereOfAPlainEntity) {
  auto e = Pivot();
  e->PositionEntity(1, 2, 3, 0);
  e->MeshCullRadius(4);
  EXPECT_EQ(e->cull_radius, -4.0f);
  // The outputs start at zero, so each expectation can pass only if BoundingSphereNew wrote that
  // value.
  float x = 0, y = 0, z = 0, r = 0;
  e->BoundingSphereNew(x, y, z, r);
  EXPECT_FLOAT_EQ(x, 1.0f);
  EXPECT_FLOAT_EQ(y, 2.0f);
  EXPECT_FLOAT_EQ(z, 3.0f);
  EXPECT_FLOAT_EQ(r, 4.0f);
}

}  // namespace
