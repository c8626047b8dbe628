// Tests of the mesh's collider handle: what TreeCheck builds from the surfaces, and when it rebuilds.
#include "engine/col_tree.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/collide/mesh_collider.h"
#include "engine/mesh.h"
#include "engine/surface.h"
#include "tests/engine/mesh_fixture.h"

namespace {

using ColTree = MeshWorld;

const Transform kIdentity;

// A pick ray along +z from z = 0 to z = 10 through (x, y), against the mesh's current collider.
bool PickAlongZ(TMesh& mesh, float x, float y, Collision& collision) {
  mesh.col_tree->TreeCheck(&mesh);
  if (mesh.col_tree->c_col_tree == nullptr) return false;
  collision = Collision();
  return MeshColliderCollide(*mesh.col_tree->c_col_tree, {x, y, 0, 0, 0, 10}, 0.0f, kIdentity, collision);
}

TEST_F(ColTree, TrianglesKeepTheirSceneZAndGivenCornerOrder) {
  auto mesh = Mesh();
  AddFacingMinusZ(*mesh->CreateSurface(nullptr), 0, 0, 5);
  Collision hit;
  ASSERT_TRUE(PickAlongZ(*mesh, 0.25f, 0.25f, hit));
  EXPECT_FLOAT_EQ(hit.time, 0.5f);  // z 5 of a ray 10 long: the stored (negated) z would miss
  EXPECT_EQ(hit.nz, -1.0f);          // its front faces the ray, as given
  EXPECT_EQ(hit.surface, 1);
  EXPECT_EQ(hit.triangle, 0);
}

TEST_F(ColTree, SurfaceWithoutTrianglesNeitherShiftsCornersNorTakesANumber) {
  auto mesh = Mesh();
  TSurface& loose = *mesh->CreateSurface(nullptr);
  for (int v = 0; v < 5; ++v) loose.AddVertex(100, 100, 100, 0, 0, 0);
  TSurface& second = *mesh->CreateSurface(nullptr);
  AddFacingMinusZ(second, 0, 0, 5);
  AddFacingMinusZ(second, 3, 0, 5);
  mesh->CreateSurface(nullptr);  // empty
  TSurface& fourth = *mesh->CreateSurface(nullptr);
  AddFacingMinusZ(fourth, 6, 0, 5);

  Collision hit;
  ASSERT_TRUE(PickAlongZ(*mesh, 3.25f, 0.25f, hit));
  EXPECT_EQ(hit.surface, 2);
  EXPECT_EQ(hit.triangle, 1);
  ASSERT_TRUE(PickAlongZ(*mesh, 6.25f, 0.25f, hit));
  EXPECT_EQ(hit.surface, 4);
  EXPECT_EQ(hit.triangle, 0);
  EXPECT_FALSE(PickAlongZ(*mesh, 100, 100, hit));  // the loose vertices form nothing
  EXPECT_EQ(mesh->col_tree->c_col_tree->vertices.size(), 3u * 9);
}

TEST_F(ColTree, CornersPastThe16BitRangeOfTheWholeMeshStillHit) {
  // 40,000 vertices in the first surface and a triangle at 29,997 .. 29,999 in the second: their
  // corners in the whole mesh pass 65,535.
  auto mesh = Mesh();
  TSurface& first = *mesh->CreateSurface(nullptr);
  for (int v = 0; v < 39997; ++v) first.AddVertex(-50, -50, 0, 0, 0, 0);
  AddFacingMinusZ(first, 0, 0, 5);
  TSurface& second = *mesh->CreateSurface(nullptr);
  for (int v = 0; v < 29997; ++v) second.AddVertex(-50, -50, 0, 0, 0, 0);
  AddFacingMinusZ(second, 10, 0, 4);

  Collision hit;
  ASSERT_TRUE(PickAlongZ(*mesh, 10.25f, 0.25f, hit));
  EXPECT_EQ(hit.surface, 2);
  EXPECT_EQ(hit.triangle, 0);
  EXPECT_FLOAT_EQ(hit.time, 0.4f);
  ASSERT_TRUE(PickAlongZ(*mesh, 0.25f, 0.25f, hit));
  EXPECT_EQ(hit.surface, 1);
}

TEST_F(ColTree, FullSurfaceOf65536VerticesUsesItsTopCorners) {
  auto mesh = Mesh();
  TSurface& s = *mesh->CreateSurface(nullptr);
  for (int v = 0; v < 65533; ++v) s.AddVertex(-50, -50, 0, 0, 0, 0);
  AddFacingMinusZ(s, 2, 2, 3);  // vertices 65,533 .. 65,535
  Collision hit;
  ASSERT_TRUE(PickAlongZ(*mesh, 2.25f, 2.25f, hit));
  EXPECT_FLOAT_EQ(hit.time, 0.3f);
  EXPECT_EQ(s.TriangleVertex(0, 2), 65535);
}

TEST_F(ColTree, ScaleMeshRebuildsAtTheNextCheckButVertexCoordsDoesNot) {
  auto mesh = Mesh();
  AddFacingMinusZ(*mesh->CreateSurface(nullptr), 0, 0, 2);
  Collision hit;
  ASSERT_FALSE(PickAlongZ(*mesh, 1.5f, 0.25f, hit));

  mesh->ScaleMesh(2, 2, 2);
  ASSERT_TRUE(PickAlongZ(*mesh, 1.5f, 0.25f, hit));  // the triangle now reaches x 2
  EXPECT_FLOAT_EQ(hit.time, 0.4f);
  const MeshCollider* built = mesh->col_tree->c_col_tree;

  // Surface-level edits leave the collider alone: the old triangle still answers.
  mesh->GetSurface(1)->VertexCoords(0, 0, 0, 8);
  ASSERT_TRUE(PickAlongZ(*mesh, 1.5f, 0.25f, hit));
  EXPECT_EQ(mesh->col_tree->c_col_tree, built);
  EXPECT_FLOAT_EQ(hit.time, 0.4f);
}

TEST_F(ColTree, SurfaceCreatedBetweenChecksIsSeenByTheNextOne) {
  auto mesh = Mesh();
  AddFacingMinusZ(*mesh->CreateSurface(nullptr), 0, 0, 2);
  Collision hit;
  EXPECT_FALSE(PickAlongZ(*mesh, 5.25f, 0.25f, hit));
  AddFacingMinusZ(*mesh->CreateSurface(nullptr), 5, 0, 2);
  EXPECT_TRUE(PickAlongZ(*mesh, 5.25f, 0.25f, hit));
  EXPECT_EQ(hit.surface, 2);
}

TEST_F(ColTree, InstanceCopiesShareOneColliderAndGeometryCopiesHaveTheirOwn) {
  auto mesh = Cube();
  auto instance = std::static_pointer_cast<TMesh>(mesh->CopyEntity(nullptr));
  auto geometry = mesh->CopyMesh(nullptr);
  EXPECT_EQ(instance->col_tree, mesh->col_tree);
  EXPECT_NE(geometry->col_tree, mesh->col_tree);

  instance->col_tree->TreeCheck(instance.get());
  EXPECT_NE(mesh->col_tree->c_col_tree, nullptr);
  // Scaling the source marks the shared handle: the instance's next check rebuilds too.
  mesh->ScaleMesh(3, 3, 3);
  instance->col_tree->TreeCheck(instance.get());
  Collision hit;
  // From z -10 along +z: the grown cube's near face at z -3 is met at 7 / 20.
  ASSERT_TRUE(MeshColliderCollide(*instance->col_tree->c_col_tree, {2.5f, 2.5f, -10, 0, 0, 20}, 0.0f, kIdentity,
                                  hit));
  EXPECT_FLOAT_EQ(hit.time, 0.35f);
}

TEST_F(ColTree, NullAndEmptyMeshesAreSafe) {
  TColTree handle;
  EXPECT_EQ(handle.TreeCheck(nullptr), 0);
  EXPECT_EQ(handle.c_col_tree, nullptr);
  auto empty = Mesh();
  empty->CreateSurface(nullptr);
  Collision hit;
  EXPECT_FALSE(PickAlongZ(*empty, 0, 0, hit));
  ASSERT_NE(empty->col_tree->c_col_tree, nullptr);
  EXPECT_TRUE(empty->col_tree->c_col_tree->triangles.empty());
}

}  // namespace
