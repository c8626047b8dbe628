// Tests of mesh copies: instance copies sharing surfaces, deep geometry copies, placement of copied
// hierarchies, and collapsing a hierarchy of meshes into one.
#include "engine/mesh.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/surface.h"
#include "tests/engine/mesh_fixture.h"

namespace {

using MeshCopy = MeshWorld;

std::shared_ptr<TMesh> InstanceOf(TMesh& mesh, TEntity* parent) {
  return std::dynamic_pointer_cast<TMesh>(mesh.CopyEntity(parent));
}

void ExpectSameMatrix(const TEntity& actual, const TEntity& expected) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(actual.GetMatElement(r, c), expected.GetMatElement(r, c), 1e-4f) << "element " << r << ", " << c;
    }
  }
}

TEST_F(MeshCopy, InstanceChangesShapeWithTheMeshItWasCopiedFrom) {
  auto cube = Cube();
  auto instance = InstanceOf(*cube, nullptr);
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->surf_list, cube->surf_list);
  EXPECT_EQ(instance->CountSurfaces(), 1);
  cube->ScaleMesh(2, 2, 2);
  EXPECT_EQ(instance->GetSurface(1)->VertexX(7), 2.0f);
  // And the other way round: an edit through the instance shows in the original.
  instance->GetSurface(1)->VertexCoords(0, -9, -1, -1);
  EXPECT_EQ(cube->GetSurface(1)->VertexX(0), -9.0f);
}

TEST_F(MeshCopy, InstanceTakesTheEntityAndMeshSettings) {
  auto cube = Cube();
  cube->NameEntity("card");
  cube->EntityColor(255, 0, 0);
  cube->EntityAlpha(0.5f);
  cube->EntityAutoFade(10, 20);
  cube->EntityType(3, 0);
  cube->EntityPickMode(2, 0);
  cube->EntityOrder(-2);
  cube->anim = 1;
  cube->anim_speed = 2.5f;
  cube->anim_seqs_first = {0, 4};
  cube->anim_seqs_last = {9, 8};
  cube->no_seqs = 1;
  cube->HideEntity();
  cube->GetBounds();
  auto animated = std::make_shared<TSurface>();
  animated->no_verts = 1;
  animated->vert_coords = {1, 2, 3};
  animated->vert_bone1_no = {5};
  animated->vert_weight1 = {0.75f};
  cube->anim_surf_list.push_back(animated);

  auto instance = InstanceOf(*cube, nullptr);
  EXPECT_EQ(instance->EntityClass(), "Mesh");
  EXPECT_EQ(instance->EntityName(), "card");
  EXPECT_EQ(instance->hide, 0);
  EXPECT_EQ(instance->order, -2);
  EXPECT_TRUE(InList(*type_lists[3], instance.get()));
  EXPECT_TRUE(InList(pick_list, instance.get()));
  EXPECT_EQ(instance->brush.green, 0.0f);
  EXPECT_EQ(instance->brush.alpha, 0.5f);
  EXPECT_EQ(instance->auto_fade, 1);
  EXPECT_EQ(instance->fade_far, 20.0f);
  EXPECT_EQ(instance->anim, 1);
  EXPECT_EQ(instance->anim_speed, 2.5f);
  EXPECT_EQ(instance->anim_seqs_first, cube->anim_seqs_first);
  EXPECT_EQ(instance->no_seqs, 1);
  EXPECT_EQ(instance->max_x, 1.0f);
  EXPECT_EQ(instance->reset_bounds, 0);
  EXPECT_EQ(instance->cull_radius, cube->cull_radius);
  // The brush is the instance's own.
  instance->EntityColor(0, 0, 255);
  EXPECT_EQ(cube->brush.red, 1.0f);
  // Animated positions are per instance; the skinning data is carried over.
  ASSERT_EQ(instance->anim_surf_list.size(), 1u);
  TSurface& copied = *instance->anim_surf_list.front();
  EXPECT_NE(&copied, animated.get());
  EXPECT_EQ(copied.vert_coords, animated->vert_coords);
  EXPECT_EQ(copied.vert_bone1_no, animated->vert_bone1_no);
  EXPECT_EQ(copied.vert_weight1, animated->vert_weight1);
  EXPECT_EQ(copied.reset_vbo, TSurface::kResetAll);
  copied.vert_coords[0] = 7;
  EXPECT_EQ(animated->vert_coords[0], 1.0f);
}

struct PlacementCase {
  std::string name;
  bool new_parent;
};

TEST_F(MeshCopy, CopiedHierarchySitsWhereItsLocalValuesPutIt) {
  // The source hangs under a moved, turned and scaled parent; its copy goes elsewhere. Each copied
  // entity must sit where a fresh entity with the same local values would sit at once, not at the
  // source's global placement carried a second time.
  for (const PlacementCase& c : std::vector<PlacementCase>{{"under a transformed parent", true}, {"as a root", false}}) {
    SCOPED_TRACE(c.name);
    auto old_parent = Pivot();
    old_parent->PositionEntity(10, 0, 0, 0);
    old_parent->RotateEntity(0, 45, 0, 0);
    auto source = Cube(old_parent.get());
    source->PositionEntity(1, 2, 3, 0);
    source->RotateEntity(10, 20, 30, 0);
    source->ScaleEntity(2, 1, 1, 0);
    auto child = Cube(source.get());
    child->PositionEntity(0, 0, 4, 0);
    auto grandchild = Pivot(child.get());
    grandchild->PositionEntity(0, 5, 0, 0);

    std::shared_ptr<TPivot> new_parent;
    if (c.new_parent) {
      new_parent = Pivot();
      new_parent->PositionEntity(0, -7, 2, 0);
      new_parent->RotateEntity(0, -90, 15, 0);
      new_parent->ScaleEntity(1, 3, 1, 0);
    }
    TEntity* destination = new_parent.get();
    auto copy = InstanceOf(*source, destination);

    // The oracle: the same local values built fresh under the same parent.
    auto expected = Mesh(destination);
    expected->PositionEntity(1, 2, 3, 0);
    expected->RotateEntity(10, 20, 30, 0);
    expected->ScaleEntity(2, 1, 1, 0);
    auto expected_child = Mesh(expected.get());
    expected_child->PositionEntity(0, 0, 4, 0);
    auto expected_grandchild = Pivot(expected_child.get());
    expected_grandchild->PositionEntity(0, 5, 0, 0);

    EXPECT_EQ(copy->GetParent(), destination);
    ExpectSameMatrix(*copy, *expected);
    ASSERT_EQ(copy->CountChildren(), 1);
    TEntity* child_copy = copy->GetChild(1);
    EXPECT_NE(dynamic_cast<TMesh*>(child_copy), nullptr);
    ExpectSameMatrix(*child_copy, *expected_child);
    ASSERT_EQ(child_copy->CountChildren(), 1);
    ExpectSameMatrix(*child_copy->GetChild(1), *expected_grandchild);
    // The copied child shares its own source's surfaces, not the root's.
    EXPECT_EQ(static_cast<TMesh*>(child_copy)->surf_list, child->surf_list);
    ClearWorldLists();
  }
}

TEST_F(MeshCopy, CopyMeshIsADeepCopyOfTheGeometryOnly) {
  auto holder = Pivot();
  holder->PositionEntity(5, 0, 0, 0);
  auto cube = Cube();
  cube->EntityColor(255, 0, 0);
  cube->PositionEntity(0, 9, 0, 0);
  const auto red = TBrush::CreateBrush(255, 0, 0);
  AddFacingMinusZ(*cube->CreateSurface(red.get()), 0, 0, 0);

  auto copy = cube->CopyMesh(holder.get());
  EXPECT_EQ(copy->EntityClass(), "Mesh");
  EXPECT_EQ(copy->GetParent(), holder.get());
  ExpectGlobalPosition(*copy, {5, 0, 0});  // a new mesh, not at the source's place
  EXPECT_EQ(copy->brush.green, 1.0f);      // entity settings are not copied
  EXPECT_NE(copy->surf_list, cube->surf_list);
  ASSERT_EQ(copy->CountSurfaces(), 2);
  EXPECT_EQ(copy->CountVertices(), 11);
  EXPECT_EQ(copy->CountTriangles(), 13);
  EXPECT_EQ(TBrush::CompareBrushes(&copy->GetSurface(2)->brush, red.get()), 1);
  copy->ScaleMesh(2, 2, 2);
  EXPECT_EQ(cube->GetSurface(1)->VertexX(7), 1.0f);
  EXPECT_EQ(copy->MeshWidth(), 4.0f);
}

TEST_F(MeshCopy, CopyUnderItselfCopiesTheSubtreeOnce) {
  auto cube = Cube();
  Cube(cube.get());
  auto copy = InstanceOf(*cube, cube.get());
  EXPECT_EQ(cube->CountChildren(), 2);
  EXPECT_EQ(copy->CountChildren(), 1);
  EXPECT_EQ(copy->GetChild(1)->CountChildren(), 0);
}

TEST_F(MeshCopy, CollapseBakesEveryMeshBelowIntoOne) {
  auto root = Mesh();
  AddFacingMinusZ(*root->CreateSurface(nullptr), 0, 0, 0);
  root->PositionEntity(1, 0, 0, 0);
  auto joint = Pivot(root.get());
  joint->PositionEntity(0, 2, 0, 0);
  auto leaf = Mesh(joint.get());
  AddFacingMinusZ(*leaf->CreateSurface(nullptr), 0, 0, 0);
  leaf->PositionEntity(0, 0, 3, 0);

  std::shared_ptr<TMesh> baked = root->CollapseAnimMesh(nullptr);
  ASSERT_TRUE(baked);
  EXPECT_FALSE(InList(entity_list, baked.get()));
  ASSERT_EQ(baked->CountSurfaces(), 1);  // equal brushes share one surface
  TSurface& s = *baked->GetSurface(1);
  ASSERT_EQ(s.CountVertices(), 6);
  EXPECT_EQ(s.CountTriangles(), 2);
  EXPECT_EQ(s.TriangleVertex(1, 0), 3);
  // Each mesh's vertices went through its own global matrix: the leaf's corner is at (1, 2, 3).
  EXPECT_NEAR(s.VertexX(0), 1.0f, 1e-5f);
  EXPECT_NEAR(s.VertexX(3), 1.0f, 1e-5f);
  EXPECT_NEAR(s.VertexY(3), 2.0f, 1e-5f);
  EXPECT_NEAR(s.VertexZ(3), 3.0f, 1e-5f);

  // Into a given target, which is returned.
  auto target = Mesh();
  EXPECT_EQ(TMesh::CollapseChildren(joint.get(), target.get()), target.get());
  EXPECT_EQ(target->CountVertices(), 3);
}

}  // namespace
