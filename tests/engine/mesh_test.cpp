// Tests of mesh creation, surfaces, counts, cached bounds, blending decisions and freeing.
#include "engine/mesh.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/surface.h"
#include "engine/texture.h"
#include "tests/engine/mesh_fixture.h"

namespace {

using MeshTest = MeshWorld;

// A mesh created under a pivot at (3, 4, 5) takes the pivot as parent, joins entity_list and sits
// at the parent's position. It has no surfaces yet, its bounds are marked stale, and its collision
// tree object has no built tree and no rebuild mark.
TEST_F(MeshTest, CreateMeshRunsTheAttachSequence) {
  auto holder = Pivot();
  holder->PositionEntity(3, 4, 5, 0);
  auto mesh = Mesh(holder.get());
  EXPECT_EQ(mesh->EntityClass(), "Mesh");
  EXPECT_EQ(mesh->GetParent(), holder.get());
  EXPECT_TRUE(InList(entity_list, mesh.get()));
  ExpectGlobalPosition(*mesh, {3, 4, 5});
  EXPECT_EQ(mesh->CountSurfaces(), 0);
  EXPECT_EQ(mesh->reset_bounds, 1);
  ASSERT_TRUE(mesh->col_tree);
  EXPECT_EQ(mesh->col_tree->c_col_tree, nullptr);
  EXPECT_EQ(mesh->col_tree->reset_col_tree, 0);
}

TEST_F(MeshTest, SurfacesAreNumberedFromOneInCreationOrder) {
  auto mesh = Mesh();
  const auto red = TBrush::CreateBrush(255, 0, 0);
  TSurface* first = mesh->CreateSurface(nullptr);
  TSurface* second = mesh->CreateSurface(red.get());
  EXPECT_EQ(mesh->CountSurfaces(), 2);
  EXPECT_EQ(mesh->GetSurface(1), first);
  EXPECT_EQ(mesh->GetSurface(2), second);
  // GetSurface counts from 1, so 0, negative numbers and numbers past the count give null.
  for (int n : {0, -1, 3}) EXPECT_EQ(mesh->GetSurface(n), nullptr) << n;

  // The surface keeps a copy of the brush: later changes to the brush do not reach it.
  EXPECT_EQ(second->brush.green, 0.0f);
  // BrushColor takes 0 to 255 values, and the surface's copy keeps red at the stored 1.0 for 255.
  red->BrushColor(0, 255, 0);
  EXPECT_EQ(second->brush.red, 1.0f);

  // FindSurface compares brush contents, not identity: a fresh red brush still finds the second
  // surface, and a fresh default brush finds the first.
  EXPECT_EQ(mesh->FindSurface(TBrush::CreateBrush(255, 0, 0).get()), second);
  EXPECT_EQ(mesh->FindSurface(TBrush::CreateBrush().get()), first);
  EXPECT_EQ(mesh->FindSurface(TBrush::CreateBrush(0, 0, 255).get()), nullptr);
}

// GetBounds and TreeCheck clear both marks, as the asserts confirm, so their return to 1 comes
// from CreateSurface.
TEST_F(MeshTest, CreateSurfaceMarksBoundsAndColliderStale) {
  auto mesh = Cube();
  mesh->GetBounds();
  mesh->col_tree->TreeCheck(mesh.get());
  ASSERT_EQ(mesh->reset_bounds, 0);
  ASSERT_EQ(mesh->col_tree->reset_col_tree, 0);
  mesh->CreateSurface(nullptr);
  EXPECT_EQ(mesh->reset_bounds, 1);
  EXPECT_EQ(mesh->col_tree->reset_col_tree, 1);
}

TEST_F(MeshTest, CountsSumOverTheSurfaces) {
  auto mesh = Cube();
  TSurface* extra = mesh->CreateSurface(nullptr);
  AddFacingMinusZ(*extra, 0, 0, 0);
  mesh->CreateSurface(nullptr);  // empty
  // The empty third surface adds nothing: the cube's 8 vertices and 12 triangles, plus the
  // triangle's 3 vertices and 1 triangle.
  EXPECT_EQ(mesh->CountVertices(), 8 + 3);
  EXPECT_EQ(mesh->CountTriangles(), 12 + 1);
}

TEST_F(MeshTest, BoundsUseSceneZAndGiveTheCullRadius) {
  auto mesh = Mesh();
  TSurface* surface = mesh->CreateSurface(nullptr);
  // Two loose vertices with no triangles still set the bounds.
  surface->AddVertex(-1, 2, 5, 0, 0, 0);
  surface->AddVertex(3, 4, 9, 0, 0, 0);
  mesh->GetBounds();
  EXPECT_EQ(mesh->min_x, -1.0f);
  EXPECT_EQ(mesh->max_x, 3.0f);
  EXPECT_EQ(mesh->min_y, 2.0f);
  EXPECT_EQ(mesh->max_y, 4.0f);
  EXPECT_EQ(mesh->min_z, 5.0f);  // as the scene sees it, not as stored
  EXPECT_EQ(mesh->max_z, 9.0f);
  // The largest extent is depth 4: r = 2, radius r * sqrt(3).
  EXPECT_NEAR(mesh->cull_radius, 2.0f * std::sqrt(3.0f), 1e-5f);
  EXPECT_EQ(mesh->MeshWidth(), 4.0f);
  EXPECT_EQ(mesh->MeshHeight(), 2.0f);
  EXPECT_EQ(mesh->MeshDepth(), 4.0f);
}

// MeshCullRadius stores the hand-set radius negated, 7 as -7, and it survives the bounds computed
// by MeshWidth. After corner 0 moves to x -5 the cached width of 2 remains until ScaleMesh(1, 1,
// 1), which changes no vertex but marks the bounds; the width then becomes 1 - (-5) = 6.
TEST_F(MeshTest, BoundsAreCachedUntilAMeshEditAndAHandSetRadiusStays) {
  auto mesh = Cube();
  mesh->MeshCullRadius(7);
  EXPECT_EQ(mesh->MeshWidth(), 2.0f);
  EXPECT_EQ(mesh->cull_radius, -7.0f);
  // A vertex edit through the surface does not mark the bounds: the cached box stands.
  mesh->GetSurface(1)->VertexCoords(0, -5, -1, -1);
  EXPECT_EQ(mesh->MeshWidth(), 2.0f);
  mesh->ScaleMesh(1, 1, 1);
  EXPECT_EQ(mesh->MeshWidth(), 6.0f);
}

// A surface with no vertices gives zero size, a minimum of 0 and a zero cull radius.
TEST_F(MeshTest, MeshWithoutVerticesHasAnEmptyBoxAtItsOrigin) {
  auto mesh = Mesh();
  mesh->CreateSurface(nullptr);
  EXPECT_EQ(mesh->MeshWidth(), 0.0f);
  EXPECT_EQ(mesh->MeshHeight(), 0.0f);
  EXPECT_EQ(mesh->MeshDepth(), 0.0f);
  EXPECT_EQ(mesh->min_x, 0.0f);
  EXPECT_EQ(mesh->cull_radius, 0.0f);
}

// set_up changes the brushes or the fade of a two-surface mesh. surface_flags holds the blend
// decision for each surface, and mesh_flag holds what Alpha returns.
struct BlendCase {
  std::string name;
  std::function<void(TMesh&)> set_up;
  std::vector<int> surface_flags;  // the mesh has two surfaces
  int mesh_flag;
};

// Entity-wide triggers make both surfaces blend: alpha below 1, blend 2 or 3, fx bit 32, a kAlpha
// texture in tex[0], or a fade. Blend 1, other fx bits, a texture without kAlpha, or an alpha
// texture only in tex[1] do not.
TEST_F(MeshTest, AlphaDecidesFromBrushesAndFade) {
  const auto alpha_texture = std::make_shared<TTexture>();
  alpha_texture->flags = TTexture::kColour | TTexture::kAlpha;
  const auto plain_texture = std::make_shared<TTexture>();
  plain_texture->flags = TTexture::kColour | TTexture::kMipmapped;
  const std::vector<BlendCase> cases = {
      {"opaque", [](TMesh&) {}, {0, 0}, 0},
      {"entity alpha", [](TMesh& m) { m.brush.alpha = 0.5f; }, {1, 1}, 1},
      {"entity multiply", [](TMesh& m) { m.brush.blend = 2; }, {1, 1}, 1},
      {"entity add", [](TMesh& m) { m.brush.blend = 3; }, {1, 1}, 1},
      {"entity blend 1 is plain alpha", [](TMesh& m) { m.brush.blend = 1; }, {0, 0}, 0},
      {"entity forced", [](TMesh& m) { m.brush.fx = 32; }, {1, 1}, 1},
      {"entity other fx", [](TMesh& m) { m.brush.fx = 16 | 4; }, {0, 0}, 0},
      {"entity alpha texture", [&](TMesh& m) { m.brush.tex[0] = alpha_texture; }, {1, 1}, 1},
      {"entity texture without alpha", [&](TMesh& m) { m.brush.tex[0] = plain_texture; }, {0, 0}, 0},
      {"alpha texture on layer 2 only", [&](TMesh& m) { m.brush.tex[1] = alpha_texture; }, {0, 0}, 0},
      {"fading", [](TMesh& m) { m.fade_alpha = 0.25f; }, {1, 1}, 1},
      // Once one surface blends, every later one in the list does too.
      {"first surface see-through", [](TMesh& m) { m.GetSurface(1)->brush.alpha = 0.9f; }, {1, 1}, 1},
      {"second surface adds", [](TMesh& m) { m.GetSurface(2)->brush.blend = 3; }, {0, 1}, 1},
      {"second surface alpha texture", [&](TMesh& m) { m.GetSurface(2)->brush.tex[0] = alpha_texture; }, {0, 1}, 1},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = Mesh();
    mesh->CreateSurface(nullptr);
    mesh->CreateSurface(nullptr);
    c.set_up(*mesh);
    EXPECT_EQ(mesh->SurfaceBlendFlags(), c.surface_flags);
    EXPECT_EQ(mesh->Alpha(), c.mesh_flag);
    // SurfaceNeedsBlend must agree with SurfaceBlendFlags for each surface.
    EXPECT_EQ(mesh->SurfaceNeedsBlend(mesh->GetSurface(1)), c.surface_flags[0]);
    EXPECT_EQ(mesh->SurfaceNeedsBlend(mesh->GetSurface(2)), c.surface_flags[1]);
    mesh->FreeEntity();
  }
}

TEST_F(MeshTest, InstancesSharingSurfacesDecideBlendingEachForItself) {
  // A see-through instance must not make its opaque sibling blend, nor the reverse, whichever is
  // asked last: the decision is never stored in the shared surfaces.
  auto opaque = Cube();
  // CopyEntity makes an instance that shares the cube's surface objects, as the ASSERT checks.
  auto faded = std::static_pointer_cast<TMesh>(opaque->CopyEntity(nullptr));
  faded->EntityAlpha(0.5f);
  TSurface* shared = opaque->GetSurface(1);
  ASSERT_EQ(faded->GetSurface(1), shared);

  // Two rounds, so each instance is asked again after the other, and the shared surface's
  // alpha_enable stays 0 throughout.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(faded->Alpha(), 1);
    EXPECT_EQ(opaque->Alpha(), 0);
    EXPECT_EQ(faded->SurfaceNeedsBlend(shared), 1);
    EXPECT_EQ(opaque->SurfaceNeedsBlend(shared), 0);
    EXPECT_EQ(shared->alpha_enable, 0);
  }
  // A null surface, or one the mesh does not hold, gives 0.
  EXPECT_EQ(opaque->SurfaceNeedsBlend(nullptr), 0);
  auto stranger = Cube();
  EXPECT_EQ(faded->SurfaceNeedsBlend(stranger->GetSurface(1)), 0);
}

TEST_F(MeshTest, EntityBlendReachesEverySurfaceBrush) {
  auto mesh = Cube();
  mesh->CreateSurface(nullptr);
  // EntityBlend sets the entity brush and the brush of each surface, including the empty one.
  mesh->EntityBlend(3);
  EXPECT_EQ(mesh->brush.blend, 3);
  EXPECT_EQ(mesh->GetSurface(1)->brush.blend, 3);
  EXPECT_EQ(mesh->GetSurface(2)->brush.blend, 3);
  // Through the base class, as the procedure layer calls it.
  TEntity& entity = *mesh;
  entity.EntityBlend(2);
  EXPECT_EQ(mesh->GetSurface(2)->brush.blend, 2);
}

TEST_F(MeshTest, BoundingSphereIsCentredOnTheBoundsAndScaledByTheLargestScale) {
  auto mesh = Mesh();
  AddBox(*mesh->CreateSurface(nullptr), {0, 0, 0}, {2, 4, 6});
  // The box 0..2 by 0..4 by 0..6 has largest extent 6, so r = 3 and the unscaled radius is 3 *
  // sqrt(3). The largest entity scale, 3, multiplies it.
  mesh->GetBounds();
  mesh->PositionEntity(10, 0, 0, 0);
  mesh->ScaleEntity(1, 3, 2, 0);
  float x = 0, y = 0, z = 0, radius = 0;
  const TEntity& entity = *mesh;
  entity.BoundingSphereNew(x, y, z, radius);
  // Centre (1, 2, 3) scaled by (1, 3, 2) and moved by 10 along x.
  EXPECT_NEAR(x, 11.0f, 1e-4f);
  EXPECT_NEAR(y, 6.0f, 1e-4f);
  EXPECT_NEAR(z, 6.0f, 1e-4f);
  EXPECT_NEAR(radius, 3.0f * std::sqrt(3.0f) * 3.0f, 1e-4f);
  // A mirrored axis counts by its length.
  mesh->ScaleEntity(1, 1, -4, 0);
  entity.BoundingSphereNew(x, y, z, radius);
  EXPECT_NEAR(radius, 3.0f * std::sqrt(3.0f) * 4.0f, 1e-4f);
}

// The original gets an extra animation surface before copying. Freeing the original empties its
// own anim_surf_list and removes it from entity_list, while the copy keeps the cube's 8 vertices
// and its one animation surface.
TEST_F(MeshTest, FreeEntityLeavesTheSharedSurfacesToTheCopies) {
  auto mesh = Cube();
  mesh->anim_surf_list.push_back(std::make_shared<TSurface>());
  auto copy = std::static_pointer_cast<TMesh>(mesh->CopyEntity(nullptr));
  mesh->FreeEntity();
  EXPECT_TRUE(mesh->anim_surf_list.empty());
  EXPECT_FALSE(InList(entity_list, mesh.get()));
  ASSERT_NE(copy->GetSurface(1), nullptr);
  EXPECT_EQ(copy->CountVertices(), 8);
  EXPECT_EQ(copy->anim_surf_list.size(), 1u);
}

}  // namespace
