// Tests of the B3D reader over a stream: the header, nodes and their conversion, vertices and
// surfaces, textures and brushes, bones, keys, and the files it refuses.
#include "engine/model/model.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/bone.h"
#include "engine/mesh.h"
#include "engine/surface.h"
#include "tests/engine/model/model_reader_fixture.h"

namespace {

using testsupport::B3dQuat;
using testsupport::B3dWriter;

using ModelReader = ModelWorld;

// Divides each component by the quaternion's length so the writer always gets a unit turn. For
// (0.8, 0.3, -0.4, 0.3), the squares sum to 0.98, so n is about 0.98995 and w becomes about
// 0.8081. Callers pass nonzero components.
B3dQuat Normalised(float w, float x, float y, float z) {
  const float n = std::sqrt(w * w + x * x + y * y + z * z);
  return {w / n, x / n, y / n, z / n};
}

// A root mesh "body" holding one triangle, as many files start.
B3dWriter& Body(B3dWriter& w) { return w.Node("body").Mesh().Vrts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).Tris(-1, {0, 1, 2}).End(); }

// Reads each case through the fixture's Read and checks three things: the error's prefix, whether
// any error was raised, and whether a mesh came back. Versions 1, 99 and even -5 pass, while 100
// is refused, so only the upper bound is checked.
TEST_F(ModelReader, HeaderNeedsTheTagAndAVersionBelowOneHundred) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string error;
    bool mesh;
  };
  // Adds one mesh node after the header so that an accepted version yields a mesh to count.
  const auto with_version = [](int version) {
    B3dWriter w;
    w.Header(version).Node("a").Mesh();
    return w.Finish();
  };
  // "another tag" changes only the header's fourth letter. "a header cut short" stops one byte
  // into the length word, so the stream's own read fails. A bare header raises nothing but makes
  // no mesh.
  const std::vector<Case> cases = {
      {"version 1", with_version(1), "", true},
      {"version 99", with_version(99), "", true},
      {"a negative version", with_version(-5), "", true},
      {"version 100", with_version(100), TModel::kInvalidVersion, false},
      {"another tag", {'B', 'B', '3', 'E', 8, 0, 0, 0, 1, 0, 0, 0}, TModel::kInvalidFile, false},
      {"an empty file", {}, TModel::kInvalidFile, false},
      {"a header cut short", {'B', 'B', '3', 'D', 4, 0, 0}, "Error reading from stream", false},
      {"a header and nothing else", B3dWriter().Header(1).Finish(), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result result = Read(c.bytes);
    // Compares only a prefix because the stream's message may carry more text after its fixed
    // start. An empty expected error matches any prefix, which is why the next line checks
    // emptiness separately.
    EXPECT_EQ(result.error.substr(0, c.error.size()), c.error);
    EXPECT_EQ(result.error.empty(), c.error.empty()) << result.error;
    EXPECT_EQ(result.mesh != nullptr, c.mesh);
    // Frees the mesh so the empty entity list then shows that neither a read nor a refusal leaves
    // entities behind.
    if (result.mesh) result.mesh->FreeEntity();
    EXPECT_TRUE(entity_list.empty());
  }
}

TEST_F(ModelReader, NodesKeepTheirPlacementAndTurnWhenTheRootMoves) {
  // A quaternion turns by twice its half-angle, so (cos 15°, 0, sin 15°, 0) is the 30-degree turn
  // about y that is checked below.
  const float c15 = std::cos(15.0f * 3.14159265f / 180.0f), s15 = std::sin(15.0f * 3.14159265f / 180.0f);
  B3dWriter w;
  // The root is placed at (1, 2, 3) with scale 2, so both the read placement and the scale can be
  // checked.
  w.Header().Node("root", {1, 2, 3}, {2, 2, 2}, {c15, 0, s15, 0}).Mesh().End();
  // The child's turn is deliberately lopsided, so a rebuild that dropped or reordered any
  // quaternion component would change its matrix.
  w.Node("child", {0, 1, 5}, {1, 1, 1}, Normalised(0.8f, 0.3f, -0.4f, 0.3f)).Mesh();
  auto parent = Pivot();
  const Result result = Read(w.Finish(), parent.get());
  ASSERT_EQ(result.error, "");
  TMesh& root = *result.mesh;
  EXPECT_EQ(root.GetParent(), parent.get());
  EXPECT_EQ(root.EntityClass(), "Mesh");
  EXPECT_EQ(root.EntityName(), "root");
  ExpectGlobalPosition(root, {1, 2, 3});
  EXPECT_FLOAT_EQ(root.EntityScaleX(0), 2);
  EXPECT_FLOAT_EQ(root.qw, c15);  // the quaternion as read
  EXPECT_FLOAT_EQ(root.qy, s15);
  // The Euler fields and the matrix agree: a turn about y of 30 degrees.
  EXPECT_NEAR(root.EntityYaw(0), 30, 1e-3f);
  EXPECT_NEAR(root.EntityYaw(1), 30, 1e-3f);

  ASSERT_EQ(root.CountChildren(), 1);
  TEntity& child = *root.GetChild(1);
  EXPECT_EQ(child.EntityName(), "child");
  // Copies the child's matrix before the root moves so the two can be compared afterwards.
  const TMatrix loaded = child.mat;
  // Moving the root rebuilds the child from its local fields: its turn must be what was loaded.
  root.TranslateEntity(3, 0, 0, 1);
  // Rows 0 to 2 hold the turn and scale; row 3 holds the translation, checked separately below.
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(child.mat[r][k], loaded[r][k], 1e-4f) << r << "," << k;
  }
  EXPECT_NEAR(child.mat[3][0], loaded[3][0] + 3, 1e-4f);
  EXPECT_NEAR(child.mat[3][1], loaded[3][1], 1e-4f);
  EXPECT_NEAR(child.mat[3][2], loaded[3][2], 1e-4f);
}

// A node that has neither a mesh chunk nor a bone chunk still becomes a mesh, with no surfaces,
// and its children sit under it.
TEST_F(ModelReader, NodesWithoutMeshOrBoneBecomeMeshesOfTheirOwn) {
  B3dWriter w;
  w.Header().Node("group").Node("leaf").Mesh().Vrts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).Tris(-1, {0, 1, 2});
  const Result result = Read(w.Finish());
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.mesh->EntityName(), "group");
  EXPECT_EQ(result.mesh->CountSurfaces(), 0);
  ASSERT_EQ(result.mesh->CountChildren(), 1);
  // Child numbers start at 1, so the only child is GetChild(1).
  auto* leaf = dynamic_cast<TMesh*>(result.mesh->GetChild(1));
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->CountSurfaces(), 1);
}

TEST_F(ModelReader, VerticesCarryTheirNormalsColoursAndTwoCoordinateSets) {
  const Result result = Read(testsupport::TexturedModel());
  ASSERT_EQ(result.error, "");
  TSurface& s = *result.mesh->GetSurface(1);
  ASSERT_EQ(s.CountVertices(), 4);
  EXPECT_FLOAT_EQ(s.VertexY(3), 9);
  EXPECT_FLOAT_EQ(s.VertexZ(3), -3);
  EXPECT_FLOAT_EQ(s.VertexNZ(1), -1);  // as read: no normals computed when the file has them
  // Red reads back as 255 and green as 255 × 0.25, so colour channels are scaled by 255 while
  // alpha keeps its value as read.
  EXPECT_FLOAT_EQ(s.VertexRed(2), 255);
  EXPECT_FLOAT_EQ(s.VertexGreen(2), 255 * 0.25f);
  EXPECT_FLOAT_EQ(s.VertexAlpha(2), 1);
  // Coordinate set 0 and set 1 are kept per vertex and read with a set index.
  EXPECT_FLOAT_EQ(s.VertexU(2, 0), 0.4f);
  EXPECT_FLOAT_EQ(s.VertexV(2, 0), 0.6f);
  EXPECT_FLOAT_EQ(s.VertexU(2, 1), 0.2f);
  EXPECT_FLOAT_EQ(s.VertexV(2, 1), 0.1f);
}

TEST_F(ModelReader, CoordinateSetValuesPastTheThirdAreReadPast) {
  B3dWriter w;
  // Writes the VRTS header words by hand: a flags word of 0, three coordinate sets and four values
  // per set, so each vertex carries 12 floats after its position.
  w.Header().Node("a").Mesh().Begin("VRTS").Int(0).Int(3).Int(4);
  for (int v = 0; v < 3; ++v) {
    w.Vec3({static_cast<float>(v), static_cast<float>(2 * v), 7});
    // Vertex v's values run from 10v to 10v + 11. Set 0 starts at 10v, set 1 at 10v + 4 and set 2
    // at 10v + 8.
    for (int value = 0; value < 12; ++value) w.Float(static_cast<float>(10 * v + value));
  }
  w.End().Tris(-1, {0, 1, 2});
  const Result result = Read(w.Finish());
  ASSERT_EQ(result.error, "");
  TSurface& s = *result.mesh->GetSurface(1);
  ASSERT_EQ(s.CountVertices(), 3);
  EXPECT_FLOAT_EQ(s.VertexY(2), 4);
  EXPECT_FLOAT_EQ(s.VertexZ(2), 7);
  // For vertex 1, set 0 gives u = 10 and v = 11, and set 1 gives u = 14 and v = 15. Values past
  // the first two of each set, and all of the third set, are skipped without upsetting later
  // vertices.
  EXPECT_FLOAT_EQ(s.VertexU(1, 0), 10);
  EXPECT_FLOAT_EQ(s.VertexV(1, 0), 11);
  EXPECT_FLOAT_EQ(s.VertexU(1, 1), 14);
  EXPECT_FLOAT_EQ(s.VertexV(1, 1), 15);
}

// Builds the same triangle by hand and runs UpdateNormals on it. The reader's computed normals
// must equal that reference, and since the triangle lies in the xy plane they must point along ±z.
TEST_F(ModelReader, MeshWithoutFileNormalsGetsSmoothNormalsAfterItsTriangles) {
  B3dWriter w;
  Body(w.Header());
  const Result result = Read(w.Finish());
  ASSERT_EQ(result.error, "");
  auto reference = Mesh();
  TSurface& expected = *reference->CreateSurface(nullptr);
  expected.AddVertex(0, 0, 0, 0, 0, 0);
  expected.AddVertex(1, 0, 0, 0, 0, 0);
  expected.AddVertex(0, 1, 0, 0, 0, 0);
  expected.AddTriangle(0, 1, 2);
  reference->UpdateNormals();
  TSurface& s = *result.mesh->GetSurface(1);
  for (int v = 0; v < 3; ++v) {
    EXPECT_FLOAT_EQ(s.VertexNX(v), expected.VertexNX(v));
    EXPECT_FLOAT_EQ(s.VertexNZ(v), expected.VertexNZ(v));
    EXPECT_NEAR(std::fabs(s.VertexNZ(v)), 1.0f, 1e-6f);
  }
}

TEST_F(ModelReader, TrisChunksMakeOneSurfacePerRunOfEqualBrushesEachTrimmed) {
  // Brushes 0 and 1: two surfaces, each cut to its own vertices.
  const Result two = Read(testsupport::TexturedModel());
  ASSERT_EQ(two.error, "");
  ASSERT_EQ(two.mesh->CountSurfaces(), 2);
  TSurface& second = *two.mesh->GetSurface(2);
  ASSERT_EQ(second.CountVertices(), 3);
  // The second surface's first vertex has x = 3 from the shared chunk, but its corners now count
  // from 0. VrtsRow puts vertex i at x = i.
  EXPECT_FLOAT_EQ(second.VertexX(0), 3);
  EXPECT_EQ(second.TriangleVertex(0, 0), 0);
  EXPECT_EQ(second.TriangleVertex(0, 2), 2);
  EXPECT_EQ(two.mesh->GetSurface(1)->CountTriangles(), 2);
  two.mesh->FreeEntity();

  // The same brush twice in a row: one surface.
  B3dWriter same;
  // Two TRIS chunks in a row with brush 0 make one surface. It spans all six vertices, so the
  // second triangle's corner 3 needs no rebasing.
  same.Header().Brus(0, {{"a"}}).Node("a").Mesh().VrtsRow(6).Tris(0, {0, 1, 2}).Tris(0, {3, 4, 5});
  const Result one = Read(same.Finish());
  ASSERT_EQ(one.error, "");
  ASSERT_EQ(one.mesh->CountSurfaces(), 1);
  EXPECT_EQ(one.mesh->GetSurface(1)->CountVertices(), 6);
  EXPECT_EQ(one.mesh->GetSurface(1)->TriangleVertex(1, 0), 3);
  one.mesh->FreeEntity();

  // Bytes between two runs of one brush end the first: it is trimmed, and the second is new.
  B3dWriter apart;
  // The foreign tag ends the first run. The second run's corners 4, 5, 3 span 3..5 and are rebased
  // to 1, 2, 0, so each corner still finds the vertex it named.
  apart.Header().Brus(0, {{"a"}}).Node("a").Mesh().VrtsRow(6).Tris(0, {0, 1, 2}).Tag("xyz").Tris(0, {4, 5, 3});
  const Result split = Read(apart.Finish());
  ASSERT_EQ(split.error, "");
  ASSERT_EQ(split.mesh->CountSurfaces(), 2);
  TSurface& later = *split.mesh->GetSurface(2);
  ASSERT_EQ(later.CountVertices(), 3);
  EXPECT_FLOAT_EQ(later.VertexX(later.TriangleVertex(0, 0)), 4);
  EXPECT_FLOAT_EQ(later.VertexX(later.TriangleVertex(0, 2)), 3);
}

TEST_F(ModelReader, CornersBeyondSixteenBitsAreRebasedOnTheirSurface) {
  B3dWriter w;
  // 70,000 vertices push the corner numbers well past what 16 bits hold.
  w.Header().Brus(0, {{"far"}, {"wide"}}).Node("a").Mesh().VrtsRow(70000);
  // "far" covers 66000..66002 and is rebased to 0..2. "wide" covers 10..65545, which is exactly
  // 65,536 vertices, so its last corner becomes 65545 − 10 = 65535.
  w.Tris(0, {66000, 66001, 66002}).Tris(1, {10, 11, 65545});
  const Result result = Read(w.Finish());
  ASSERT_EQ(result.error, "");
  TSurface& far = *result.mesh->GetSurface(1);
  ASSERT_EQ(far.CountVertices(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(far.TriangleVertex(0, k), k);
    EXPECT_FLOAT_EQ(far.VertexX(k), 66000.0f + k);
  }
  // A surface spanning exactly 65,536 vertices still fits its corners.
  TSurface& wide = *result.mesh->GetSurface(2);
  ASSERT_EQ(wide.CountVertices(), 65536);
  EXPECT_EQ(wide.TriangleVertex(0, 2), 65535);
  EXPECT_FLOAT_EQ(wide.VertexX(65535), 65545);
}

TEST_F(ModelReader, ManySurfacesOverALargeVertexChunkFitTheBudgetOnceTrimmed) {
  // Each surface starts as a copy of all 20,000 vertices; held untrimmed, 200 of them would pass
  // the budget of this 250 KB file many times over.
  B3dWriter w;
  w.Header().Brus(0, {{"a"}, {"b"}}).Node("a").Mesh().VrtsRow(20000);
  // The brush alternates on every chunk, so every chunk starts a new surface, and each is trimmed
  // to the three vertices its triangle uses.
  for (int i = 0; i < 200; ++i) w.Tris(i % 2, {100 * i, 100 * i + 1, 100 * i + 2});
  const Result result = Read(w.Finish());
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(result.mesh->CountSurfaces(), 200);
  EXPECT_EQ(result.mesh->CountVertices(), 600);
  // Surface 200 comes from i = 199, whose corners are 19900..19902, so its vertex 2 has x = 19902.
  EXPECT_FLOAT_EQ(result.mesh->GetSurface(200)->VertexX(2), 19902);
}

TEST_F(ModelReader, TexturesAndBrushesTakeTheirEntries) {
  const Result result = Read(testsupport::TexturedModel());
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[0].file, "wood.png");
  EXPECT_EQ(requests_[0].flags, 9);  // the coordinate-set bit is taken off
  EXPECT_EQ(requests_[1].file, "leaf.png");
  EXPECT_EQ(requests_[1].flags, 1);

  const TBrush& bark = result.mesh->brush;  // the MESH brush paints the mesh
  EXPECT_EQ(bark.name, "bark");
  EXPECT_EQ(bark.no_texs, 2);
  EXPECT_FLOAT_EQ(bark.green, 0.5f);
  EXPECT_FLOAT_EQ(bark.shine, 0.1f);
  EXPECT_EQ(bark.blend, 1);
  EXPECT_EQ(bark.fx, 2);
  ASSERT_TRUE(bark.tex[0]);
  EXPECT_FALSE(bark.tex[1]);
  const TTexture& wood = *bark.tex[0];
  EXPECT_EQ(wood.file, "wood.png");
  EXPECT_EQ(wood.coords, 1);
  EXPECT_EQ(wood.blend, 2);
  EXPECT_FLOAT_EQ(wood.u_pos, 0.5f);
  EXPECT_FLOAT_EQ(wood.v_pos, 0.25f);
  EXPECT_FLOAT_EQ(wood.u_scale, 2);
  EXPECT_FLOAT_EQ(wood.v_scale, 4);
  // The file's angle of 1.5 comes back multiplied by the radians-to-degrees factor, so the
  // texture's angle is kept in degrees.
  EXPECT_NEAR(wood.angle, 1.5f * 57.29577951308232f, 1e-3f);

  const TBrush& leaves = result.mesh->GetSurface(2)->brush;  // each TRIS brush paints its surface
  EXPECT_EQ(leaves.name, "leaves");
  EXPECT_EQ(leaves.tex[0]->file, "leaf.png");
  // Comparing pointers shows that brushes share the texture objects made from the TEXS entries
  // rather than each holding its own copy.
  EXPECT_EQ(leaves.tex[1].get(), bark.tex[0].get());
  EXPECT_EQ(leaves.tex[0]->coords, 0);
}

TEST_F(ModelReader, ChunksEndAtTheirLengthSoATextureNamedLikeATagStaysAName) {
  B3dWriter w;
  // The texture names spell tags on purpose. The brush's two layers name texture 1 and -7.
  w.Header().Texs({{"TRIS.png"}, {"NODE"}}).Brus(2, {{"a", 1, 1, 1, 1, 0, 1, 0, {1, -7}}});
  w.Node("a").Mesh(0).VrtsRow(3).Tris(-1, {0, 1, 2});  // the mesh brush paints with the triangles
  const Result result = Read(w.Finish());
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[0].file, "TRIS.png");
  EXPECT_EQ(requests_[1].file, "NODE");
  ASSERT_TRUE(result.mesh->brush.tex[0]);
  // Layer 0 names texture 1, the second entry, so it is "NODE" read as a file name and not as the
  // start of a chunk.
  EXPECT_EQ(result.mesh->brush.tex[0]->file, "NODE");
  EXPECT_FALSE(result.mesh->brush.tex[1]);  // a negative id is an empty layer
}

TEST_F(ModelReader, AVertexKeepsItsFourHeaviestBonesAndTheFirstOfEqualWeights) {
  B3dWriter w;
  // Each of the five bones weights vertex 0 alone, with weights 0.1, 0.5, 0.2, 0.5 and 0.3.
  Body(w.Header()).Anim(0);
  for (float weight : {0.1f, 0.5f, 0.2f, 0.5f, 0.3f}) w.Node("bone").Bone({{0, weight}}).End();
  const Result result = Read(w.Finish());
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(result.mesh->bones.size(), 5u);
  const TSurface& s = *result.mesh->anim_surf_list.front();
  // Bone numbers start at 1. Bones 2 and 4 tie at 0.5 and keep their file order, 5 (0.3) comes
  // before 3 (0.2), and bone 1 (0.1) is dropped.
  EXPECT_EQ(std::vector<int>({s.vert_bone1_no[0], s.vert_bone2_no[0], s.vert_bone3_no[0], s.vert_bone4_no[0]}),
            std::vector<int>({2, 4, 5, 3}));
  EXPECT_EQ(std::vector<float>({s.vert_weight1[0], s.vert_weight2[0], s.vert_weight3[0], s.vert_weight4[0]}),
            std::vector<float>({0.5f, 0.5f, 0.3f, 0.2f}));
  // Vertex 1 has no weights, so its first bone number stays 0, which no bone uses.
  EXPECT_EQ(s.vert_bone1_no[1], 0);
}

TEST_F(ModelReader, BonesTakeTheirNodeKeysAndRegisterOnce) {
  const Result result = Read(testsupport::SkeletonModel());
  ASSERT_EQ(result.error, "");
  TMesh& legs = *result.mesh;
  EXPECT_EQ(legs.anim, 1);
  EXPECT_EQ(legs.anim_seqs_last[0], 20);
  ASSERT_EQ(legs.bones.size(), 3u);
  TBone& hip = *legs.bones[0];
  TBone& knee = *legs.bones[1];
  TBone& toe = *legs.bones[2];
  EXPECT_EQ(hip.EntityName(), "hip");
  EXPECT_EQ(hip.EntityClass(), "Bone");
  EXPECT_EQ(knee.GetParent(), &hip);
  EXPECT_EQ(toe.GetParent(), &knee);
  // Each bone must appear in the entity list exactly once, however it was reached while reading.
  for (TBone* bone : {&hip, &knee, &toe}) EXPECT_EQ(CountInList(entity_list, bone), 1);
  // Keys: frames 0 .. 20, the channels each chunk names, rotations as (-w, x, y, -z), z negated.
  ASSERT_EQ(knee.keys->frames, 20);
  // Frames 0 to 20 need 21 slots, so the key arrays hold one more entry than the frame count.
  ASSERT_EQ(knee.keys->flags.size(), 21u);
  EXPECT_EQ(knee.keys->flags[10], TAnimationKeys::kRotationKey);
  EXPECT_EQ(knee.keys->flags[5], TAnimationKeys::kPositionKey);
  // The file's w of 0.7071068 comes back negated, as the key form above says.
  EXPECT_FLOAT_EQ(knee.keys->qw[10], -0.7071068f);
  EXPECT_FLOAT_EQ(knee.keys->qx[10], 0.7071068f);
  EXPECT_FLOAT_EQ(knee.keys->pz[5], -0.5f);
  EXPECT_EQ(hip.keys->flags[20], TAnimationKeys::kPositionKey | TAnimationKeys::kRotationKey);
  // The toe has no keys, so all of its flags stay 0.
  EXPECT_EQ(toe.keys->flags, std::vector<int>(21, 0));
  // The rest pose: position with z negated, rotation in the keys' form; inv_mat undoes the chain.
  EXPECT_FLOAT_EQ(knee.n_py, -1);
  EXPECT_FLOAT_EQ(knee.n_qw, -0.9659258f);
  EXPECT_FLOAT_EQ(knee.n_qx, 0.258819f);
  // inv_mat times the rest matrix must give the identity in the turn rows and zero in the
  // translation row.
  TMatrix product = toe.inv_mat;
  product.Multiply(toe.mat);  // rest chain, then its inverse
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(product[r][k], r == k ? 1.0f : 0.0f, 1e-5f);
  }
}

TEST_F(ModelReader, KeysOfANodeWithoutItsOwnBoneAreReadPast) {
  B3dWriter w;
  Body(w.Header()).Anim(10);
  // Only "arm" has a BONE chunk. Its key at frame 0 is kept, with z = 3 stored as -3.
  w.Node("arm").Bone({}).Keys(1, {{0, {1, 2, 3}}}).End();
  // These keys reach frame 20, past the 10 frames, yet cause no error, because a node without a
  // bone has its KEYS chunk skipped whole.
  w.Node("other").Keys(1, {{0, {7, 7, 7}}, {20, {9, 9, 9}}}).End();
  const Result result = Read(w.Finish());
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(result.mesh->bones.size(), 1u);
  TBone& arm = *result.mesh->bones[0];
  EXPECT_EQ(arm.keys->flags[0], TAnimationKeys::kPositionKey);
  EXPECT_FLOAT_EQ(arm.keys->px[0], 1);
  EXPECT_FLOAT_EQ(arm.keys->pz[0], -3);
  EXPECT_EQ(CountInList(entity_list, &arm), 1);
}

TEST_F(ModelReader, KeysAddOnlyTheirChannelBits) {
  B3dWriter w;
  Body(w.Header()).Anim(10);
  // The flag word sets many bits beyond the key channels, but only the channels the reader knows
  // may reach the stored flags.
  w.Node("arm").Bone({}).Keys(0x7FFFFFF5, {{3, {1, 2, 3}, {}, {1, 0, 0, 0}}});
  const Result result = Read(w.Finish());
  ASSERT_EQ(result.error, "");
  const TAnimationKeys& keys = *result.mesh->bones[0]->keys;
  EXPECT_EQ(keys.flags[3], TAnimationKeys::kPositionKey | TAnimationKeys::kRotationKey);
  EXPECT_FLOAT_EQ(keys.px[3], 1);
  // The file's w of 1 is stored negated as -1.
  EXPECT_FLOAT_EQ(keys.qw[3], -1);
}

TEST_F(ModelReader, AMeshGetsItsAnimationSurfacesOnce) {
  B3dWriter w;
  // Three ANIM chunks on one mesh: the last frame count, 4, is the one kept, and the animated
  // surface is still made only once.
  Body(w.Header()).Anim(10).Anim(12).Anim(4);
  const Result result = Read(w.Finish());
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.mesh->anim_surf_list.size(), 1u);
  EXPECT_EQ(result.mesh->anim_seqs_last[0], 4);
  const TSurface& animated = *result.mesh->anim_surf_list.front();
  EXPECT_EQ(animated.no_verts, 3);
  // The bone arrays hold one entry more than the three vertices.
  EXPECT_EQ(animated.vert_bone1_no.size(), 4u);
}

TEST_F(ModelReader, AVertexIsPosedByItsBonesKeys) {
  const Result result = Read(testsupport::SkinnedTriangleModel());
  ASSERT_EQ(result.error, "");
  TMesh& body = *result.mesh;
  EXPECT_EQ(body.AnimLength(), 10);
  // At frame 5 the bone's keys move the triangle 5 along x: vertex 0 goes from 0 to 5 and vertex 1
  // from 1 to 6.
  body.SetAnimTime(5, 0);
  const TSurface& animated = *body.anim_surf_list.front();
  EXPECT_NEAR(animated.VertexX(0), 5, 1e-5f);
  EXPECT_NEAR(animated.VertexX(1), 6, 1e-5f);
  EXPECT_NEAR(animated.VertexY(2), 1, 1e-5f);
  EXPECT_EQ(body.GetSurface(1)->VertexX(1), 1.0f);  // the base surface keeps the rest positions
}

TEST_F(ModelReader, ABoneWhoseKeysMatchItsRestSkinsToTheRestPositions) {
  const B3dQuat turn = Normalised(0.9f, 0.3f, 0.2f, -0.25f);
  struct Case {
    const char* what;
    int flags;
  };
  // Flags 1 and 4 give a case with position keys only and a case with rotation keys only.
  for (const Case& c : {Case{"a position key and no rotation keys", 1}, Case{"a rotation key and no position keys", 4}}) {
    SCOPED_TRACE(c.what);
    B3dWriter w;
    Body(w.Header()).Anim(10);
    // The bone's rest pose is (1, 2, 3) with the turn, and it fully weights all three vertices.
    w.Node("arm", {1, 2, 3}, {1, 1, 1}, turn).Bone({{0, 1.0f}, {1, 1.0f}, {2, 1.0f}});
    // The single key repeats the rest values, so whichever channel has no keys must fall back to
    // rest for the skin to match the base surface.
    w.Keys(c.flags, {{0, {1, 2, 3}, {}, turn}});
    const Result result = Read(w.Finish());
    ASSERT_EQ(result.error, "");
    result.mesh->SetAnimTime(5, 0);
    const TSurface& animated = *result.mesh->anim_surf_list.front();
    const TSurface& base = *result.mesh->GetSurface(1);
    for (int v = 0; v < 3; ++v) {
      EXPECT_NEAR(animated.VertexX(v), base.VertexX(v), 1e-5f);
      EXPECT_NEAR(animated.VertexY(v), base.VertexY(v), 1e-5f);
      EXPECT_NEAR(animated.VertexZ(v), base.VertexZ(v), 1e-5f);
    }
    result.mesh->FreeEntity();
  }
}

TEST_F(ModelReader, ARootBoneGivesNothingAndLeavesNothing) {
  auto parent = Pivot();
  B3dWriter w;
  w.Header().Node("b").Bone({}).Keys(1, {{0, {1, 1, 1}}}).End().Node("m").Mesh();
  const Result result = Read(w.Finish(), parent.get());
  // A root bone is not an error. The read gives no mesh, and the parent gains no child.
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.mesh, nullptr);
  // Only the parent pivot remains, so nothing made for the bone or the later mesh survives.
  EXPECT_EQ(entity_list.size(), 1u);
  EXPECT_EQ(parent->CountChildren(), 0);
}

TEST_F(ModelReader, EverythingReadLiesBelowTheRoot) {
  // Inside the root, nodes that make nothing and a node that closes deeper ones than the tree has;
  // after it, a second top-level node.
  B3dWriter w;
  w.Header().Node("root").Mesh().End();
  w.Node("A").Texs({}).Node("B").Texs({}).Node("C").Texs({}).Node("X").Texs({}).End().End();
  w.Node("D").Mesh().End().End().End().End().End();
  w.Node("second").Mesh();
  const Result result = Read(w.Finish());
  ASSERT_EQ(result.error, "");
  TMesh& root = *result.mesh;
  EXPECT_EQ(root.EntityName(), "root");
  ASSERT_NE(root.FindChild("D"), nullptr);
  EXPECT_EQ(root.FindChild("D")->GetParent(), &root);
  ASSERT_NE(root.FindChild("second"), nullptr);
  EXPECT_EQ(root.FindChild("second")->GetParent(), &root);
  // Only root, D and second are entities, and freeing the root empties the list, so all three
  // belong to its tree.
  EXPECT_EQ(entity_list.size(), 3u);
  root.FreeEntity();
  EXPECT_TRUE(entity_list.empty());
}

// Each case writes a header and then its faulty bytes. Every case must raise kInvalidFile, return
// no mesh and leave the parent with no children and as the only entity. The parent is freed before
// the next case.
TEST_F(ModelReader, MalformedFilesAreRefusedAndLeaveNothing) {
  struct Case {
    const char* what;
    std::function<void(B3dWriter&)> write;
  };
  const std::vector<Case> cases = {
      {"a texture id past the textures", [](B3dWriter& w) { w.Texs({{"a.png"}}).Brus(1, {{"b", 1, 1, 1, 1, 0, 1, 0, {1}}}); }},
      {"a mesh brush past the brushes", [](B3dWriter& w) { w.Node("a").Mesh(0); }},
      {"a mesh brush below -1", [](B3dWriter& w) { w.Brus(0, {{"b"}}).Node("a").Mesh(-2); }},
      {"a triangle brush past the brushes", [](B3dWriter& w) { w.Node("a").Mesh().VrtsRow(3).Tris(0, {0, 1, 2}); }},
      {"nine brush layers", [](B3dWriter& w) { w.Brus(9, {}); }},
      {"negative brush layers", [](B3dWriter& w) { w.Brus(-1, {}); }},
      {"a corner past the vertices", [](B3dWriter& w) { w.Node("a").Mesh().VrtsRow(3).Tris(-1, {0, 1, 3}); }},
      {"a negative corner", [](B3dWriter& w) { w.Node("a").Mesh().VrtsRow(3).Tris(-1, {0, -1, 2}); }},
      {"a key past the frames", [](B3dWriter& w) { Body(w).Anim(10).Node("b").Bone({}).Keys(1, {{11}}); }},
      {"a negative key frame", [](B3dWriter& w) { Body(w).Anim(10).Node("b").Bone({}).Keys(1, {{-1}}); }},
      {"negative frames", [](B3dWriter& w) { Body(w).Anim(-1); }},
      {"negative coordinate sets", [](B3dWriter& w) { w.Node("a").Mesh().Begin("VRTS").Int(0).Int(-1).Int(2).End(); }},
      {"negative values per set", [](B3dWriter& w) { w.Node("a").Mesh().Begin("VRTS").Int(0).Int(1).Int(-2).End(); }},
      {"nodes nested 101 deep",
       [](B3dWriter& w) {
         w.Node("root").Mesh().End();  // the root node stays open
         // A hundred nodes inside the open root make 101 levels, one past what is accepted.
         for (int i = 0; i < 100; ++i) w.Node("n");
       }},
      {"vertices without a mesh", [](B3dWriter& w) { w.Node("a").VrtsRow(3); }},
      {"triangles without vertices", [](B3dWriter& w) { w.Node("a").Mesh().Tris(-1, {0, 0, 0}); }},
      {"triangles without their mesh's vertices",
       [](B3dWriter& w) { Body(w).Node("b").Mesh().Tris(-1, {0, 1, 2}); }},
      {"triangles without a mesh", [](B3dWriter& w) { w.Tris(-1, {0, 1, 2}); }},
      {"bone weights without a mesh", [](B3dWriter& w) { w.Node("a").Bone({{0, 1.0f}}); }},
      {"a chunk past its node", [](B3dWriter& w) { w.Node("a").Tag("MESH").Int(100).Int(-1); }},
      {"a chunk past the file", [](B3dWriter& w) { w.Tag("TEXS").Int(1000).String("x"); }},
      {"a negative chunk length", [](B3dWriter& w) { w.Tag("TEXS").Int(-4).String("x"); }},
      {"a node too short for its fields", [](B3dWriter& w) { w.Tag("NODE").Int(4).String("abc").Int(0).Int(0); }},
      {"a surface spanning 65,537 vertices", [](B3dWriter& w) { w.Node("a").Mesh().VrtsRow(65538).Tris(-1, {0, 1, 65537}); }},
      {"key arrays past the budget", [](B3dWriter& w) { Body(w).Anim(0x40000000).Node("b").Bone({}); }},
      {"surface copies past the budget",
       [](B3dWriter& w) {
         w.Brus(0, {{"a"}, {"b"}}).Node("a").Mesh().VrtsRow(1000);
         // Each of the 2000 runs would start as a copy of all 1000 vertices, and with no corners
         // there is nothing to trim them down.
         for (int i = 0; i < 2000; ++i) w.Tris(i % 2, {});
       }},
      {"bone weights past the budget",
       [](B3dWriter& w) {
         w.Brus(0, {{"a"}, {"b"}}).Node("a").Mesh().VrtsRow(1);
         // Sets up 20,000 surfaces before the BONE chunk, so per-surface bone weights add up past
         // the budget.
         for (int i = 0; i < 20000; ++i) w.Tris(i % 2, {});
         w.Anim(0).Node("b").Begin("BONE");
         // Writes 10,000 pairs of vertex 0 with weight 1.
         for (int i = 0; i < 10000; ++i) w.Int(0).Float(1.0f);
         w.End();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto parent = Pivot();
    B3dWriter w;
    w.Header();
    c.write(w);
    const Result result = Read(w.Finish(), parent.get());
    EXPECT_EQ(result.error, TModel::kInvalidFile);
    EXPECT_EQ(result.mesh, nullptr);
    EXPECT_EQ(parent->CountChildren(), 0);
    EXPECT_EQ(entity_list.size(), 1u);
    parent->FreeEntity();
  }
}

// TrimVerts keeps vertices vmin..vmax and subtracts vmin from every corner. Here 2..4 leaves three
// vertices, with the corners 2, 3, 4 becoming 0, 1, 2.
TEST_F(ModelReader, TrimVertsCutsASurfaceToItsRangeAndRebasesItsCorners) {
  auto mesh = Mesh();
  TSurface& s = *mesh->CreateSurface(nullptr);
  for (int i = 0; i < 6; ++i) s.AddVertex(static_cast<float>(i), 0, 0, 0, 0, 0);
  s.AddTriangle(2, 3, 4);
  s.vmin = 2;
  s.vmax = 4;
  TModel::TrimVerts(&s);
  ASSERT_EQ(s.CountVertices(), 3);
  EXPECT_FLOAT_EQ(s.VertexX(0), 2);
  EXPECT_EQ(s.TriangleVertex(0, 0), 0);
  EXPECT_EQ(s.TriangleVertex(0, 2), 2);

  // A range outside the vertices is left alone.
  s.vmin = 1, s.vmax = 9;
  TModel::TrimVerts(&s);
  EXPECT_EQ(s.CountVertices(), 3);
}

TEST_F(ModelReader, TagsArePeekedAndStringsReadToTheirEnd) {
  auto stream = platform::LittleEndianStream::FromBytes({'N', 'O', 'D', 'E', 'a', 'b', 0, 'T', 'R'});
  // ReadTag only peeks: the position stays at 0 afterwards.
  EXPECT_EQ(TModel::ReadTag(*stream), "NODE");
  EXPECT_EQ(stream->Position(), 0);
  EXPECT_EQ(TModel::NewTag("NODE"), 1);
  EXPECT_EQ(TModel::NewTag("NOD"), 0);
  // "BB3D" is not a chunk tag that can open a new chunk, and neither is the three-letter "NOD".
  EXPECT_EQ(TModel::NewTag("BB3D"), 0);
  stream->Seek(4);
  // Reads up to the zero byte and consumes it, so the position moves from 4 to 7.
  EXPECT_EQ(TModel::b3dReadString(*stream), "ab");
  EXPECT_EQ(TModel::ReadTag(*stream), "TR");  // fewer bytes at the end
  EXPECT_EQ(stream->Position(), 7);
  // With no zero byte left before the end, reading a string raises the stream's read error.
  EXPECT_THROW(TModel::b3dReadString(*stream), platform::StreamReadError);
}

}  // namespace
