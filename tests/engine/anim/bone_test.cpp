// Tests of bones: copies (alone and inside a copied mesh), the bone list of a mesh, freeing, and
// copies of key sets.
#include "engine/anim/bone.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "tests/engine/anim/skinned_mesh_fixture.h"

namespace {

using Bones = SkinnedWorld;

// Copy gives the new key set its own arrays, so writing 9 into the source afterwards leaves the
// copy's px at 5. ResizeFrames(3) gives every array 3 entries while frames stays 2, and
// kPositionKey shows as 1 in flags.
TEST_F(Bones, KeyCopiesOwnTheirArrays) {
  TAnimationKeys keys;
  keys.frames = 2;
  keys.ResizeFrames(3);
  keys.flags[2] = TAnimationKeys::kPositionKey;
  keys.px[2] = 5;
  std::shared_ptr<TAnimationKeys> copy = keys.Copy();
  keys.px[2] = 9;
  EXPECT_EQ(copy->frames, 2);
  EXPECT_EQ(copy->flags, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(copy->px[2], 5.0f);
  EXPECT_EQ(copy->qz.size(), 3u);
}

// The tree is mesh, joint, a, b, pivot in a chain, with c directly under the mesh. The walk passes
// through pivots without listing them and yields a, b, c depth first.
TEST_F(Bones, CopyBonesListFindsEveryBoneBelowDepthFirst) {
  auto mesh = SkinnedMesh(0);
  auto joint = Pivot(mesh.get());
  TBone& a = AddBone(*mesh, 0, joint.get());
  TBone& b = AddBone(*mesh, 0, &a);
  TBone& c = AddBone(*mesh, 0);
  Pivot(&b);

  std::vector<std::shared_ptr<TBone>> list;
  int count = 0;
  TMesh::CopyBonesList(mesh.get(), list, count);
  ASSERT_EQ(count, 3);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].get(), &a);
  EXPECT_EQ(list[1].get(), &b);
  EXPECT_EQ(list[2].get(), &c);

  // The list is as long as the count says, whatever it held before.
  std::vector<std::shared_ptr<TBone>> partial(5);
  count = 1;
  TMesh::CopyBonesList(joint.get(), partial, count);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(partial.size(), 3u);
  EXPECT_EQ(partial[2].get(), &b);
}

// A bone copy keeps the name, class, rest pose, keys and matrices, but it comes out shown, with
// collision type and pick mode 0. Its key set is a separate object with equal arrays.
TEST_F(Bones, CopyTakesThePoseKeysAndMatricesAndPlacesItsChildren) {
  auto mesh = SkinnedMesh(10);
  mesh->PositionEntity(0, 0, 50, 0);
  TBone& bone = AddBone(*mesh, 10);
  bone.NameEntity("arm");
  bone.EntityType(3, 0);
  bone.EntityPickMode(1, 0);
  bone.HideEntity();
  bone.n_px = 2, bone.n_py = 1;
  PositionKey(bone, 0, 2, 1, 0);
  TAnimation::AnimateMesh(mesh.get(), 0, 0, 10);
  auto hand = Pivot(&bone);
  hand->PositionEntity(1, 0, 0, 0);

  auto parent = Pivot();
  auto copy = std::dynamic_pointer_cast<TBone>(bone.CopyEntity(parent.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetParent(), parent.get());
  EXPECT_TRUE(InList(entity_list, copy.get()));
  EXPECT_EQ(copy->name, "arm");
  EXPECT_EQ(copy->class_name, "Bone");
  EXPECT_EQ(copy->hide, 0);
  EXPECT_EQ(copy->collision_type, 0);
  EXPECT_EQ(copy->pick_mode, 0);
  EXPECT_EQ(copy->n_px, 2.0f);
  EXPECT_EQ(copy->kx, 2.0f);
  ASSERT_TRUE(copy->keys);
  EXPECT_NE(copy->keys, bone.keys);
  EXPECT_EQ(copy->keys->px, bone.keys->px);
  EXPECT_TRUE(copy->tform_mat == bone.tform_mat);
  EXPECT_TRUE(copy->mat2 == bone.mat2);
  EXPECT_TRUE(copy->inv_mat == bone.inv_mat);
  // The source's global matrix carried by the new parent, which stands at the origin.
  EXPECT_TRUE(copy->mat == bone.mat);
  // The children were copied first, but they are placed under the finished copy.
  ASSERT_EQ(copy->CountChildren(), 1);
  // The hand's local (1, 0, 0) on the bone at (2, 1), inside the mesh at z = 50, gives (3, 1, 50).
  ExpectGlobalPosition(*copy->GetChild(1), {3, 1, 50});
}

// The copied mesh gets a bone of its own, parented to it. Posing the copy at frame 5 moves vertex
// 1 from 1 to 1 + 5 = 6 and touches neither the source's surface nor its bone.
TEST_F(Bones, CopiedMeshSkinsWithItsOwnBones) {
  auto mesh = SkinnedMesh(10, 2);
  TBone& bone = AddBone(*mesh, 10);
  PositionKey(bone, 0, 0, 0, 0);
  PositionKey(bone, 10, 10, 0, 0);
  Weigh(*mesh, 1, {{1, 1.0f}});

  auto copy = std::dynamic_pointer_cast<TMesh>(mesh->CopyEntity(nullptr));
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->bones.size(), 1u);
  EXPECT_NE(copy->bones[0].get(), &bone);
  EXPECT_EQ(copy->bones[0]->GetParent(), copy.get());

  copy->SetAnimTime(5, 0);
  EXPECT_NEAR(copy->anim_surf_list.front()->VertexX(1), 6, 1e-4f);
  EXPECT_EQ(Animated(*mesh).VertexX(1), 1.0f);
  EXPECT_EQ(bone.kx, 0.0f);
}

// The extra shared pointer keeps the freed bone object readable. Its keys are dropped, it and its
// child leave entity_list, the mesh has no children left and Update returns 0.
TEST_F(Bones, FreeEntityDropsTheKeysAndLeavesEveryList) {
  auto mesh = SkinnedMesh(0);
  TBone& bone = AddBone(*mesh, 0);
  std::shared_ptr<TBone> keep = mesh->bones[0];
  auto child = Pivot(&bone);
  bone.FreeEntity();
  EXPECT_FALSE(keep->keys);
  EXPECT_FALSE(InList(entity_list, keep.get()));
  EXPECT_FALSE(InList(entity_list, child.get()));
  EXPECT_EQ(mesh->CountChildren(), 0);
  EXPECT_EQ(keep->Update(), 0);
}

}  // namespace
