// Tests of posing bones from their keys, transition poses, skinning and weight normalising.
#include "engine/anim/animation.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/bone.h"
#include "engine/quaternion.h"
#include "tests/engine/anim/skinned_mesh_fixture.h"

namespace {

using Animation = SkinnedWorld;

// NaN and both infinities are frames that must fall back to the first frame of the range, unlike
// the huge finite 1e30, which poses the last.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each case keys x only, on a fresh mesh whose key arrays end at frame arrays. It poses the bone
// at frame within first..last and checks both the bone's own kx and its global x.
TEST_F(Animation, PositionKeysAreSearchedAroundTheFrameAndInterpolated) {
  struct Case {
    const char* what;
    std::map<int, float> keys;  // frame -> x
    int arrays;                 // last frame the key arrays hold
    int first, last;
    float frame;
    float x;
  };
  // Worked case: at frame 4.9 the key search starts from 4 and finds the keys at 0 and 5 around
  // it. It then interpolates with the full 4.9, giving 0 + 100 x 4.9 / 5 = 98, and the key at 10
  // plays no part.
  const std::vector<Case> cases = {
      {"midpoint", {{0, 0}, {10, 10}}, 10, 0, 10, 5, 5},
      {"exactly on the last key", {{0, 0}, {10, 10}}, 10, 0, 10, 10, 10},
      {"the search starts from the frame cut to an int", {{0, 0}, {5, 100}, {10, 10}}, 10, 0, 10, 4.9f, 98},
      {"one key holds everywhere", {{7, 3}}, 10, 0, 10, 2, 3},
      {"one key holds on it", {{7, 3}}, 10, 0, 10, 7, 3},
      {"the next key lies across the wrap", {{0, 4}, {10, 10}}, 20, 0, 20, 15, 13},
      {"frames past the key arrays hold no key", {{0, 4}, {10, 10}}, 10, 0, 20, 15, 13},
      {"above last poses last", {{0, 0}, {10, 10}}, 10, 0, 10, 30, 10},
      {"below first poses first", {{0, 0}, {10, 10}}, 10, 0, 10, -5, 0},
      {"a huge frame poses last", {{0, 0}, {10, 10}}, 10, 0, 10, 1e30f, 10},
      {"NaN poses the first frame", {{2, 6}, {10, 10}}, 10, 2, 10, kNaN, 6},
      {"infinity poses the first frame", {{2, 6}, {10, 10}}, 10, 2, 10, kInf, 6},
      {"minus infinity poses the first frame", {{2, 6}, {10, 10}}, 10, 2, 10, -kInf, 6},
      {"keys outside the range are not used", {{0, 50}, {15, 15}}, 20, 10, 20, 12, 15},
      {"a range whose first lies past its last poses first", {{5, 9}}, 10, 5, 3, 4, 9},
  };
  // Both wrap cases expect 13, so frames past the end of the key arrays act like frames without
  // keys. In the range 10..20 the key at 0 is ignored and the key at 15 holds at frame 12. The
  // range 5..3 poses its first frame, 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto mesh = SkinnedMesh(c.arrays);
    TBone& bone = AddBone(*mesh, c.arrays);
    for (const auto& [frame, x] : c.keys) PositionKey(bone, frame, x, 0, 0);
    TAnimation::AnimateMesh(mesh.get(), c.frame, c.first, c.last);
    EXPECT_NEAR(bone.kx, c.x, 1e-4f);
    EXPECT_NEAR(bone.EntityX(1), c.x, 1e-4f);
    // Posing sets anim_render to 1, while OnlyAnimatedMeshesArePosed shows it stays 0 when nothing
    // is posed.
    EXPECT_EQ(mesh->anim_render, 1);
    mesh->FreeEntity();
  }
}

// With only scale keys in the range, the bone takes its rest position and rest rotation. The sx of
// 5 from the scale keys reaches neither the bone nor its matrix.
TEST_F(Animation, BonesWithoutKeysInTheRangeRestAndScaleKeysChangeNothing) {
  auto mesh = SkinnedMesh(10);
  TBone& bone = AddBone(*mesh, 10);
  bone.n_px = 2, bone.n_py = 3, bone.n_pz = -4;
  const float half = std::sqrt(0.5f);
  bone.n_qw = half, bone.n_qy = half;  // rest turned 90 degrees about y
  bone.sx = bone.sy = bone.sz = 1.0f;
  bone.keys->flags[0] = bone.keys->flags[10] = TAnimationKeys::kScaleKey;
  bone.keys->sx[0] = bone.keys->sx[10] = 5.0f;

  TAnimation::AnimateMesh(mesh.get(), 5, 0, 10);
  EXPECT_FLOAT_EQ(bone.kx, 2);
  EXPECT_FLOAT_EQ(bone.ky, 3);
  EXPECT_FLOAT_EQ(bone.kz, -4);
  EXPECT_FLOAT_EQ(bone.kqw, half);
  EXPECT_FLOAT_EQ(bone.kqy, half);
  EXPECT_FLOAT_EQ(bone.sx, 1.0f);
  // The global matrix is the rest rotation without scale: row 0 stays a unit vector.
  const float row0 = std::hypot(bone.mat[0][0], bone.mat[0][1], bone.mat[0][2]);
  EXPECT_NEAR(row0, 1.0f, 1e-5f);
  EXPECT_NEAR(bone.EntityX(1), 2.0f, 1e-5f);
  EXPECT_NEAR(bone.EntityZ(1), 4.0f, 1e-5f);
}

TEST_F(Animation, RotationKeysAreSlerpedAndTheBoneFieldsMatchThePose) {
  auto mesh = SkinnedMesh(10);
  TBone& bone = AddBone(*mesh, 10);
  const float half = std::sqrt(0.5f);
  RotationKey(bone, 0, 1, 0, 0, 0);
  RotationKey(bone, 10, half, 0, half, 0);

  TAnimation::AnimateMesh(mesh.get(), 5, 0, 10);
  const float c = std::cos(22.5f * 3.14159265f / 180.0f), s = std::sin(22.5f * 3.14159265f / 180.0f);
  EXPECT_NEAR(bone.kqw, c, 1e-5f);
  EXPECT_NEAR(bone.kqy, s, 1e-5f);
  EXPECT_NEAR(bone.kqx, 0, 1e-6f);
  // The Euler fields rebuild the matrix the quaternion gave.
  TMatrix expected;
  // Only the 3 x 3 rotation part is compared. UpdateMat rebuilds mat from the bone's Euler fields,
  // and the result must match the matrix built from the quaternion.
  TQuaternion::QuatToMat(bone.kqw, bone.kqx, bone.kqy, bone.kqz, expected);
  bone.UpdateMat(1);
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(bone.mat[r][k], expected[r][k], 1e-5f) << r << "," << k;
  }
}

// A pivot is not a mesh and is left unposed. A mesh with anim cleared is skipped by both
// AnimateMesh and AnimateMesh2, which leaves kx, px and anim_render at 0.
TEST_F(Animation, OnlyAnimatedMeshesArePosed) {
  auto pivot = Pivot();
  TAnimation::AnimateMesh(pivot.get(), 5, 0, 10);
  EXPECT_EQ(pivot->anim_render, 0);

  auto mesh = SkinnedMesh(10);
  TBone& bone = AddBone(*mesh, 10);
  PositionKey(bone, 0, 7, 0, 0);
  mesh->anim = 0;
  TAnimation::AnimateMesh(mesh.get(), 5, 0, 10);
  TAnimation::AnimateMesh2(mesh.get(), 0.5f, 0, 10);
  EXPECT_EQ(mesh->anim_render, 0);
  EXPECT_EQ(bone.kx, 0.0f);
  EXPECT_EQ(bone.px, 0.0f);
}

// The mesh sits at x = 100 and the upper bone is keyed to (0, 5, 0). The lower bone, its child, is
// keyed to (1, 0, 0), and vertex 1 hangs wholly on bone 2, the lower one.
TEST_F(Animation, ChildBonesFollowTheirParentAndCarryWhatHangsOnThem) {
  auto mesh = SkinnedMesh(10, 2);
  mesh->PositionEntity(100, 0, 0, 0);
  TBone& upper = AddBone(*mesh, 10);
  TBone& lower = AddBone(*mesh, 10, &upper);
  auto hand = Pivot(&lower);
  PositionKey(upper, 0, 0, 5, 0);
  PositionKey(lower, 0, 1, 0, 0);
  Weigh(*mesh, 1, {{2, 1.0f}});

  TAnimation::AnimateMesh(mesh.get(), 0, 0, 10);
  // Skinning works in the mesh's own space: the chain through the bones only.
  EXPECT_NEAR(Animated(*mesh).VertexX(1), 1 + 1, 1e-5f);
  EXPECT_NEAR(Animated(*mesh).VertexY(1), 5, 1e-5f);
  // The global matrices carry the mesh's placement, down to what hangs on the lower bone.
  ExpectGlobalPosition(lower, {101, 5, 0});
  ExpectGlobalPosition(*hand, {101, 5, 0});
}

// Bones are numbered from 1, and bone k stands at 10 k, so with weight w it moves the resting
// vertex by w x (1 + 10 k). Two halves on bones 1 and 2 give 0.5 x 11 + 0.5 x 21 = 16. A half on
// bone 1 beside a number with no bone gives 5.5, because the weights are summed as they stand, not
// rescaled.
TEST_F(Animation, SkinningSumsUpToFourWeightedBonesAndStopsAtTheFirstZero) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> slots;
    float x;
  };
  // Vertex 1 rests at (1, 0, 0); bone k stands at (10 k, 0, 0).
  const std::vector<Case> cases = {
      {"one bone", {{1, 1.0f}}, 11},
      {"two bones", {{1, 0.5f}, {2, 0.5f}}, 16},
      {"four bones", {{1, 0.25f}, {2, 0.25f}, {3, 0.25f}, {4, 0.25f}}, 26},
      {"(3, 0, 5, 0) is bone 3 alone", {{3, 1.0f}, {0, 0.0f}, {5, 1.0f}}, 31},
      {"no first bone leaves the vertex", {{0, 1.0f}, {2, 1.0f}}, 1},
      {"a number without a bone adds nothing", {{1, 0.5f}, {9, 0.5f}}, 5.5f},
      {"only numbers without a bone leave the vertex", {{9, 1.0f}, {-2, 1.0f}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto mesh = SkinnedMesh(0, 2);
    for (int k = 1; k <= 5; ++k) AddBone(*mesh, 0).n_px = 10.0f * static_cast<float>(k);
    Weigh(*mesh, 1, c.slots);
    // Clearing reset_vbo first shows that skinning itself sets the kResetCoords bit.
    Animated(*mesh).reset_vbo = 0;
    TAnimation::AnimateMesh(mesh.get(), 0, 0, 0);
    EXPECT_NEAR(Animated(*mesh).VertexX(1), c.x, 1e-4f);
    EXPECT_EQ(Animated(*mesh).VertexX(0), 0.0f);  // vertex 0 has no bones
    EXPECT_NE(Animated(*mesh).reset_vbo & TSurface::kResetCoords, 0);
    mesh->FreeEntity();
  }
}

// Vertex 0 is skinned to 0 + 10 = 10. Vertex 1 keeps its rest x of 1 because the fourth weight
// array ends before it, and a no_verts of 50 must not lead the walk past either surface or its
// arrays.
TEST_F(Animation, SkinningLeavesVerticesPastEitherSurfaceOrTheirArraysAlone) {
  auto mesh = SkinnedMesh(0, 2);
  AddBone(*mesh, 0).n_px = 10;
  Weigh(*mesh, 0, {{1, 1.0f}});
  Weigh(*mesh, 1, {{1, 1.0f}});
  TSurface& animated = Animated(*mesh);
  animated.no_verts = 50;            // more than the base surface and every array
  animated.vert_weight4.resize(1);   // vertex 1 has no fourth weight stored
  TAnimation::AnimateMesh(mesh.get(), 0, 0, 0);
  EXPECT_NEAR(animated.vert_coords[0], 10, 1e-5f);
  EXPECT_EQ(animated.vert_coords[3], 1.0f);

  // An animated surface without a base surface is not walked.
  mesh->anim_surf_list.push_back(std::make_shared<TSurface>());
  mesh->anim_surf_list.back()->no_verts = 3;
  TAnimation::VertexDeform(mesh.get());
  TAnimation::NormaliseWeights(mesh.get());
  EXPECT_TRUE(mesh->anim_surf_list.back()->vert_coords.empty());
  EXPECT_NEAR(animated.vert_coords[0], 10, 1e-5f);
}

// AnimateMesh2 blends from the stored pose toward the first keys inside first..last: here the
// position key at 4 and the rotation key at 6, while the key at 0 is ignored. At 0.5, px = 4 + (10
// - 4) x 0.5 = 7, and the turn is half of 90 degrees about y.
TEST_F(Animation, TransitionBlendsFromTheLastPoseTowardTheFirstKeysOfTheRange) {
  auto mesh = SkinnedMesh(10);
  TBone& bone = AddBone(*mesh, 10);
  PositionKey(bone, 0, 50, 0, 0);  // outside the target range
  PositionKey(bone, 4, 10, 0, 0);
  const float half = std::sqrt(0.5f);
  RotationKey(bone, 6, half, 0, half, 0);
  bone.kx = 4;
  bone.kqw = 1;

  TAnimation::AnimateMesh2(mesh.get(), 0.5f, 2, 10);
  EXPECT_NEAR(bone.px, 7, 1e-5f);
  float pitch, yaw, roll;
  TQuaternion::QuatToEuler(std::cos(22.5f * 3.14159265f / 180.0f), 0, std::sin(22.5f * 3.14159265f / 180.0f), 0, pitch,
                           yaw, roll);
  EXPECT_NEAR(bone.ry, yaw, 1e-3f);
  // Every step starts again from the stored pose.
  EXPECT_EQ(bone.kx, 4.0f);
  EXPECT_EQ(bone.kqw, 1.0f);

  // Without keys in the range the bone goes to its rest pose.
  bone.n_px = -3;
  // The range 7..10 holds neither key, so px takes the rest value of -3 whole rather than half a
  // step toward it.
  TAnimation::AnimateMesh2(mesh.get(), 0.5f, 7, 10);
  EXPECT_FLOAT_EQ(bone.px, -3);
}

// When the four weights sum to within 0.01 of 1, they are kept. Any other non-zero sum is divided
// out so that the weights add to 1, and an all-zero set stays zero.
TEST_F(Animation, NormaliseWeightsRescalesSumsOutsideOnePercent) {
  struct Case {
    float weights[4];
    float expected[4];
  };
  const std::vector<Case> cases = {
      {{0.5f, 0.5f, 0.005f, 0}, {0.5f, 0.5f, 0.005f, 0}},  // 1.005 stays
      {{0.25f, 0.25f, 0, 0}, {0.5f, 0.5f, 0, 0}},         // 0.5 doubles
      {{1, 0.5f, 0.5f, 0}, {0.5f, 0.25f, 0.25f, 0}},      // 2 halves
      {{0, 0, 0, 0}, {0, 0, 0, 0}},                       // 0 stays
  };
  for (const Case& c : cases) {
    auto mesh = SkinnedMesh(0);
    // Each case writes vertex 0's weights straight into the animated surface of a fresh mesh.
    TSurface& s = Animated(*mesh);
    s.vert_weight1[0] = c.weights[0], s.vert_weight2[0] = c.weights[1];
    s.vert_weight3[0] = c.weights[2], s.vert_weight4[0] = c.weights[3];
    TAnimation::NormaliseWeights(mesh.get());
    EXPECT_FLOAT_EQ(s.vert_weight1[0], c.expected[0]);
    EXPECT_FLOAT_EQ(s.vert_weight2[0], c.expected[1]);
    EXPECT_FLOAT_EQ(s.vert_weight3[0], c.expected[2]);
    EXPECT_FLOAT_EQ(s.vert_weight4[0], c.expected[3]);
    mesh->FreeEntity();
  }
}

}  // namespace
