// Tests of loading models from files: the model's folder while reading, the mesh loaders with their
// fallbacks, and appending another file's animation as a sequence.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/bone.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "tests/engine/model/model_reader_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::B3dWriter;
using testsupport::TempFolder;

// Changes back to the folder the test started in, whatever the test did.
class KeepFolder {
 public:
  KeepFolder() : saved_(platform::CurrentFolder()) {}
  ~KeepFolder() { platform::ChangeFolder(saved_); }
  const std::string& Saved() const { return saved_; }

 private:
  std::string saved_;
};

class ModelLoading : public ModelWorld {
 protected:
  static std::string Canonical(const std::string& path) { return fs::canonical(path).string(); }

  // The error a load raised, or "" when it raised none.
  template <class Load>
  static std::string ErrorOf(Load load) {
    try {
      load();
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "";
  }

  KeepFolder keep_;
  TempFolder temp_;
};

TEST_F(ModelLoading, TexturesAreFoundBesideTheModelAndTheFolderIsRestoredOnEveryExit) {
  ASSERT_TRUE(platform::CreateFolder(temp_.Path("models")));
  const std::string good = temp_.Write("models/tree.b3d", testsupport::TexturedModel());
  std::vector<uint8_t> cut = testsupport::TexturedModel();
  cut.resize(cut.size() - 10);  // the last chunk now reaches past the file
  const std::string bad = temp_.Write("models/bad.b3d", cut);
  B3dWriter future;
  const std::string newer = temp_.Write("models/newer.b3d", future.Header(100).Finish());
  const std::string models = Canonical(temp_.Path("models"));

  std::shared_ptr<TMesh> tree = TModel::LoadAnimB3D(good, nullptr);
  ASSERT_TRUE(tree);
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[0].folder, models);
  EXPECT_EQ(platform::CurrentFolder(), keep_.Saved());
  tree->FreeEntity();

  requests_.clear();
  EXPECT_EQ(ErrorOf([&] { TModel::LoadAnimB3D(bad, nullptr); }), TModel::kInvalidFile);
  ASSERT_FALSE(requests_.empty());
  EXPECT_EQ(requests_[0].folder, models);
  EXPECT_EQ(platform::CurrentFolder(), keep_.Saved());
  EXPECT_EQ(ErrorOf([&] { TModel::LoadAnimB3D(newer, nullptr); }), TModel::kInvalidVersion);
  EXPECT_EQ(platform::CurrentFolder(), keep_.Saved());
  EXPECT_TRUE(entity_list.empty());

  // A name relative to the current folder works the same way.
  ASSERT_TRUE(platform::ChangeFolder(temp_.Path()));
  requests_.clear();
  TModel::LoadAnimB3D("models/tree.b3d", nullptr)->FreeEntity();
  ASSERT_FALSE(requests_.empty());
  EXPECT_EQ(requests_[0].folder, models);
  EXPECT_EQ(platform::CurrentFolder(), Canonical(temp_.Path()));
}

TEST_F(ModelLoading, AMissingFileIsNotFoundForTheReaderAndACubeForTheLoaders) {
  const std::string missing = temp_.Path("none.b3d");
  EXPECT_EQ(ErrorOf([&] { TModel::LoadAnimB3D(missing, nullptr); }), TModel::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { TModel::LoadAnimB3D(temp_.Path(), nullptr); }), TModel::kFileNotFound);

  auto parent = Pivot();
  std::shared_ptr<TMesh> cube = LoadAnimMesh(missing, parent);
  ASSERT_TRUE(cube);
  EXPECT_EQ(cube->GetParent(), nullptr);
  EXPECT_EQ(cube->CountVertices(), 24);
  EXPECT_TRUE(InList(entity_list, cube.get()));

  std::shared_ptr<TMesh> collapsed = LoadMesh(missing, parent);
  ASSERT_TRUE(collapsed);
  EXPECT_EQ(collapsed->GetParent(), parent.get());
  EXPECT_EQ(collapsed->EntityClass(), "Mesh");
  EXPECT_EQ(collapsed->CountVertices(), 24);
  // The cube LoadMesh loaded for itself is gone again.
  EXPECT_EQ(entity_list.size(), 3u);
}

TEST_F(ModelLoading, ANameEndingInThreeDsReadsTheB3dOfThatName) {
  ASSERT_TRUE(platform::CreateFolder(temp_.Path("old.b3d")));
  temp_.Write("old.b3d/car.b3d", testsupport::SkinnedTriangleModel());
  auto parent = Pivot();
  std::shared_ptr<TMesh> car = TMesh::LoadAnimMesh(temp_.Path("old.3ds/car.3ds"), parent.get());
  ASSERT_TRUE(car);
  EXPECT_EQ(car->EntityName(), "body");
  EXPECT_EQ(car->GetParent(), parent.get());
  // Only the exact lower-case ending is rewritten: this name has no file, so it gives a cube.
  temp_.Write("car.b3d", testsupport::SkinnedTriangleModel());
  std::shared_ptr<TMesh> other = TMesh::LoadAnimMesh(temp_.Path("car.3DS"), nullptr);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->EntityName(), "");
  EXPECT_EQ(other->CountVertices(), 24);
}

TEST_F(ModelLoading, LoadMeshCollapsesTheHierarchyIntoOneMeshAndFreesIt) {
  const std::string file = temp_.Write("tree.b3d", testsupport::TexturedModel());
  auto parent = Pivot();
  parent->PositionEntity(0, 0, 10, 0);
  std::shared_ptr<TMesh> mesh = LoadMesh(file, parent);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->EntityClass(), "Mesh");
  EXPECT_EQ(mesh->GetParent(), parent.get());
  ExpectGlobalPosition(*mesh, {0, 0, 10});
  EXPECT_FALSE(mesh->Hidden());
  // The tree's two surfaces and the branch's, whose brush equals the tree's second.
  EXPECT_EQ(mesh->CountSurfaces(), 2);
  EXPECT_EQ(mesh->CountVertices(), 4 + 3 + 3);
  EXPECT_EQ(mesh->CountTriangles(), 2 + 1 + 1);
  EXPECT_EQ(entity_list.size(), 2u);
  EXPECT_EQ(parent->CountChildren(), 1);

  // A model whose root is a bone gives nothing.
  B3dWriter bone;
  bone.Header().Node("b").Bone({});
  EXPECT_EQ(LoadMesh(temp_.Write("bone.b3d", bone.Finish()), parent), nullptr);
  EXPECT_EQ(entity_list.size(), 2u);
}

// A base model of frames 0 .. 10 with bones "a" (x from 0 to 10) and "b" (x = 5 at frame 10), and a
// sequence file of frames 0 .. 4 that moves "a" from 100 to 140 and has no "b".
class AnimSequences : public ModelLoading {
 protected:
  void SetUp() override {
    ModelLoading::SetUp();
    B3dWriter base;
    base.Header().Node("body").Mesh().Vrts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).Tris(-1, {0, 1, 2}).End().Anim(10);
    base.Node("a").Bone({{0, 1.0f}}).Keys(1, {{0, {0, 0, 0}}, {10, {10, 0, 0}}}).End();
    base.Node("b").Bone({{1, 1.0f}}).Keys(1, {{10, {5, 0, 0}}}).End();
    const Result loaded = Read(base.Finish());
    ASSERT_EQ(loaded.error, "");
    mesh_ = loaded.mesh;

    B3dWriter walk;
    walk.Header().Node("body").Mesh().Vrts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).Tris(-1, {0, 1, 2}).End().Anim(4);
    walk.Node("a").Bone({}).Keys(1, {{0, {100, 0, 0}}, {4, {140, 0, 0}}}).End();
    walk.Node("c").Bone({}).Keys(1, {{2, {-1, 0, 0}}});
    sequence_file_ = temp_.Write("walk.b3d", walk.Finish());
  }

  TBone& BoneNamed(const std::string& name) { return *dynamic_cast<TBone*>(mesh_->FindChild(name)); }

  std::shared_ptr<TMesh> mesh_;
  std::string sequence_file_;
};

TEST_F(AnimSequences, LoadAnimSeqAppendsTheFilesKeysFromTheOldLastFrame) {
  EXPECT_EQ(mesh_->LoadAnimSeq(sequence_file_), 1);
  EXPECT_EQ(mesh_->no_seqs, 1);
  EXPECT_EQ(mesh_->anim_seqs_first[1], 10);
  EXPECT_EQ(mesh_->anim_seqs_last[1], 14);
  EXPECT_EQ(mesh_->anim_seqs_last[0], 14);
  EXPECT_EQ(entity_list.size(), 3u);  // the sequence's own model is gone

  const TAnimationKeys& a = *BoneNamed("a").keys;
  EXPECT_EQ(a.frames, 14);
  ASSERT_EQ(a.flags.size(), 15u);
  EXPECT_FLOAT_EQ(a.px[10], 100);  // the file's frame 0 replaces the old last key
  EXPECT_FLOAT_EQ(a.px[14], 140);
  EXPECT_EQ(a.flags[0], TAnimationKeys::kPositionKey);

  // A bone the file lacks keeps its keys and has none in the new frames, with arrays as long.
  const TAnimationKeys& b = *BoneNamed("b").keys;
  EXPECT_EQ(b.frames, 14);
  EXPECT_EQ(b.flags, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(b.qz.size(), 15u);

  mesh_->SetAnimTime(2, 1);
  EXPECT_NEAR(BoneNamed("a").kx, 120, 1e-4f);
  EXPECT_NEAR(BoneNamed("b").kx, 5, 1e-4f);
}

TEST_F(AnimSequences, LoadAnimSeqGivesZeroWithoutTwoAnimations) {
  EXPECT_EQ(mesh_->LoadAnimSeq(temp_.Path("missing.b3d")), 0);
  B3dWriter still;
  still.Header().Node("body").Mesh().Vrts({{0, 0, 0}}).Tris(-1, {0, 0, 0});
  EXPECT_EQ(mesh_->LoadAnimSeq(temp_.Write("still.b3d", still.Finish())), 0);
  B3dWriter bone;
  bone.Header().Node("b").Bone({});
  EXPECT_EQ(mesh_->LoadAnimSeq(temp_.Write("bone.b3d", bone.Finish())), 0);
  auto pivot = Pivot();
  pivot->anim = 1;
  EXPECT_EQ(pivot->LoadAnimSeq(sequence_file_), 0);
  EXPECT_EQ(mesh_->no_seqs, 0);
  EXPECT_EQ(mesh_->anim_seqs_last[0], 10);
  EXPECT_EQ(entity_list.size(), 4u);
  // A file that is there but not a model raises the reader's error.
  const std::string other = temp_.Write("notes.b3d", std::string("not a model"));
  EXPECT_EQ(ErrorOf([&] { mesh_->LoadAnimSeq(other); }), TModel::kInvalidFile);
}

}  // namespace
