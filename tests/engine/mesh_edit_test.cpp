// Tests of the mesh-wide edits: add, flip, paint, fit, scale, rotate, position, transform, normals.
#include "engine/mesh.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/surface.h"
#include "tests/engine/mesh_fixture.h"

namespace {

using MeshEdit = MeshWorld;

// Expected bounds in the order min x, y, z then max x, y, z, so each case can write them as one
// brace list.
struct Box {
  float min_x, min_y, min_z, max_x, max_y, max_z;
};

// Raising reset_bounds before GetBounds makes the box come from the vertices as they are now, not
// from an earlier cached result; each edge is then checked within 1e-5.
void ExpectBounds(TMesh& mesh, const Box& expected) {
  mesh.reset_bounds = 1;
  mesh.GetBounds();
  EXPECT_NEAR(mesh.min_x, expected.min_x, 1e-5f);
  EXPECT_NEAR(mesh.min_y, expected.min_y, 1e-5f);
  EXPECT_NEAR(mesh.min_z, expected.min_z, 1e-5f);
  EXPECT_NEAR(mesh.max_x, expected.max_x, 1e-5f);
  EXPECT_NEAR(mesh.max_y, expected.max_y, 1e-5f);
  EXPECT_NEAR(mesh.max_z, expected.max_z, 1e-5f);
}

// Checks all three coordinates of vertex v and tags any failure with the vertex number; callers
// widen the tolerance where the expected value itself comes through a rotation.
void ExpectVertex(const TSurface& s, int v, Placement p, float tolerance = 1e-5f) {
  EXPECT_NEAR(s.VertexX(v), p.x, tolerance) << "vertex " << v;
  EXPECT_NEAR(s.VertexY(v), p.y, tolerance) << "vertex " << v;
  EXPECT_NEAR(s.VertexZ(v), p.z, tolerance) << "vertex " << v;
}

// Same as ExpectVertex, for the vertex normal.
void ExpectNormal(const TSurface& s, int v, Placement n, float tolerance = 1e-5f) {
  EXPECT_NEAR(s.VertexNX(v), n.x, tolerance) << "normal " << v;
  EXPECT_NEAR(s.VertexNY(v), n.y, tolerance) << "normal " << v;
  EXPECT_NEAR(s.VertexNZ(v), n.z, tolerance) << "normal " << v;
}

// Scaling the -1..1 cube by 2 makes it 4 wide; the second scale multiplies those extents by (1,
// 0.5, 3), giving -2..2, -1..1 and -6..6. Corner 7's normal is still (0.577, 0.577, 0.577), and
// only the coordinate flag is raised.
TEST_F(MeshEdit, ScaleMeshScalesPositionsAndKeepsNormals) {
  auto cube = Cube();
  TSurface& s = *cube->GetSurface(1);
  // Cleared so the final check sees only the flags the two ScaleMesh calls set.
  s.reset_vbo = 0;
  cube->ScaleMesh(2, 2, 2);
  EXPECT_EQ(cube->MeshWidth(), 4.0f);
  cube->ScaleMesh(1, 0.5f, 3);
  ExpectBounds(*cube, {-2, -1, -6, 2, 1, 6});
  ExpectNormal(s, 7, {0.577f, 0.577f, 0.577f});
  EXPECT_EQ(s.reset_vbo, TSurface::kResetCoords);
}

struct FitCase {
  std::string name;
  float x, y, z, width, height, depth;
  int uniform;
  Box expected;
};

// Each case fits a fresh -1..1 cube into the box at (x, y, z). With uniform set, the cube keeps
// its shape and is centred along the axes it does not fill. For example, box 1 x 4 x 4 at (1, 1,
// 1): width decides, so the cube becomes size 1 and y runs 1 + 1.5 = 2.5 to 3.5.
TEST_F(MeshEdit, FitMeshPlacesTheCubeInTheBox) {
  const std::vector<FitCase> cases = {
      // wr = 1, hr = dr = 2: hr is not greater than dr, so depth decides and x is centred.
      {"uniform, depth decides", 0, 0, 0, 2, 1, 1, 1, {0.5f, 0, 0, 1.5f, 1, 1}},
      {"stretched", 0, 0, 0, 2, 1, 1, 0, {0, 0, 0, 2, 1, 1}},
      {"uniform, width decides", 1, 1, 1, 1, 4, 4, 1, {1, 2.5f, 2.5f, 2, 3.5f, 3.5f}},
      {"uniform, height decides", 0, 0, 0, 4, 1, 2, 1, {1.5f, 0, 0.5f, 2.5f, 1, 1.5f}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto cube = Cube();
    cube->FitMesh(c.x, c.y, c.z, c.width, c.height, c.depth, c.uniform);
    ExpectBounds(*cube, c.expected);
    // Freed at the end of each pass, so every case starts from its own cube.
    cube->FreeEntity();
  }
}

// Each normal component is multiplied by old size over new size for its axis: 2/4 = 0.5 for x, 2/1
// = 2 for y and 2/2 = 1 for z. The test expects the result as scaled, without renormalising.
TEST_F(MeshEdit, FitMeshRescalesNormalsByTheInverseStretch) {
  auto cube = Cube();
  cube->FitMesh(0, 0, 0, 4, 1, 2, 0);  // from 2 x 2 x 2: factors 2/4, 2/1, 2/2
  ExpectNormal(*cube->GetSurface(1), 7, {0.577f * 0.5f, 0.577f * 2.0f, 0.577f});
}

TEST_F(MeshEdit, FitMeshOfAFlatMeshKeepsFiniteNormals) {
  // A quad in the plane z = 3: its depth is 0. Fitting it (uniformly, the depth then comes out 0;
  // or stretched) must not divide by that zero.
  struct Case {
    std::string name;
    float depth;
    int uniform;
    Placement corner;  // where the quad's right-hand corner lands
  };
  // The quad at (0, 0, 3) of size 2 is 2 x 2 x 0, and its right-hand corner (2, 0, 3) goes to x 4
  // in the 4-wide box. Uniformly, the flat quad is centred in a depth-2 box at z 1; stretched, it
  // lands at the box's z 0.
  const std::vector<Case> cases = {
      {"uniform, centred in depth", 2, 1, {4, 0, 1}},
      {"stretched", 2, 0, {4, 0, 0}},
      {"into a flat box", 0, 0, {4, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto quad = Mesh();
    TSurface& s = *quad->CreateSurface(nullptr);
    AddFacingMinusZ(s, 0, 0, 3, 2);
    // Normals are set by hand, so the check shows that fitting leaves a pure -z normal as it was
    // even though the depth ratio has no size to work from.
    for (int v = 0; v < 3; ++v) s.VertexNormal(v, 0, 0, -1);
    quad->FitMesh(0, 0, 0, 4, 4, c.depth, c.uniform);
    for (int v = 0; v < 3; ++v) {
      ExpectNormal(s, v, {0, 0, -1});
      EXPECT_TRUE(std::isfinite(s.VertexX(v)) && std::isfinite(s.VertexY(v)) && std::isfinite(s.VertexZ(v)));
    }
    ExpectVertex(s, 2, c.corner);
    quad->FreeEntity();
  }
}

// A single vertex at (1, 1, 1) with no triangles, so the mesh's bounds have zero size on every
// axis.
TEST_F(MeshEdit, FitMeshOfASinglePointStaysFinite) {
  auto point = Mesh();
  TSurface& s = *point->CreateSurface(nullptr);
  s.AddVertex(1, 1, 1, 0, 0, 0);
  s.VertexNormal(0, 0, 1, 0);
  point->FitMesh(0, 0, 0, 2, 2, 2, 1);
  // Nothing to scale: the point sits at the low x of the box, centred in y and z.
  ExpectVertex(s, 0, {0, 1, 1});
  ExpectNormal(s, 0, {0, 1, 0});
}

// The source surface's brush equals the target's default one, so its triangle and three vertices
// are appended to that surface. Source vertex 1 at (5, 6, 5) therefore becomes vertex 4, shifted
// by the target's 3 existing vertices.
TEST_F(MeshEdit, AddMeshAppendsToTheSurfaceWithAnEqualBrush) {
  auto target = Mesh();
  TSurface& existing = *target->CreateSurface(nullptr);
  AddFacingMinusZ(existing, 0, 0, 0);
  auto source = Mesh();
  TSurface& from = *source->CreateSurface(nullptr);
  AddFacingMinusZ(from, 5, 5, 5);
  // Vertex 1 gets a colour, a normal and coordinates in two sets (the last argument), so the copy
  // of each attribute can be checked.
  from.VertexColor(1, 10, 20, 30, 0.5f);
  from.VertexNormal(1, 0, 1, 0);
  from.VertexTexCoords(1, 0.25f, 0.75f, 0, 0);
  from.VertexTexCoords(1, 0.5f, 0.125f, 0, 1);

  // Cleared so the kResetAll check shows only what the append raised.
  existing.reset_vbo = 0;
  source->AddMesh(target.get());
  ASSERT_EQ(target->CountSurfaces(), 1);
  EXPECT_EQ(existing.CountVertices(), 6);
  ASSERT_EQ(existing.CountTriangles(), 2);
  // The appended triangle names the appended vertices, in the order it was given.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(existing.TriangleVertex(1, k), 3 + k);
  ExpectVertex(existing, 4, {5, 6, 5});
  EXPECT_EQ(existing.VertexRed(4), 10.0f);
  EXPECT_EQ(existing.VertexBlue(4), 30.0f);
  EXPECT_EQ(existing.VertexAlpha(4), 0.5f);
  ExpectNormal(existing, 4, {0, 1, 0});
  EXPECT_EQ(existing.VertexU(4, 0), 0.25f);
  EXPECT_EQ(existing.VertexV(4, 1), 0.125f);
  // Appending raises every buffer reset flag on the receiving surface and marks the target's
  // bounds and collision tree stale.
  EXPECT_EQ(existing.reset_vbo, TSurface::kResetAll);
  EXPECT_EQ(target->reset_bounds, 1);
  EXPECT_EQ(target->col_tree->reset_col_tree, 1);
  // The source is not changed.
  EXPECT_EQ(from.CountVertices(), 3);
}

// The target cube uses the default brush and the source's filled surface uses red. No target
// surface matches red, so a second surface is made with its vertices numbered from 0. The empty
// source surface adds nothing, and the cube's own surface keeps its 8 vertices.
TEST_F(MeshEdit, AddMeshMakesASurfaceForANewBrushAndSkipsEmptySurfaces) {
  auto target = Cube();
  auto source = Mesh();
  source->CreateSurface(nullptr);  // nothing in it
  const auto red = TBrush::CreateBrush(255, 0, 0);
  AddFacingMinusZ(*source->CreateSurface(red.get()), 0, 0, 0);
  source->AddMesh(target.get());
  ASSERT_EQ(target->CountSurfaces(), 2);
  EXPECT_EQ(target->GetSurface(1)->CountVertices(), 8);
  TSurface& added = *target->GetSurface(2);
  EXPECT_EQ(added.CountTriangles(), 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(added.TriangleVertex(0, k), k);
  EXPECT_EQ(TBrush::CompareBrushes(&added.brush, red.get()), 1);
}

// With the red surface added before the call, both surfaces must double exactly once. The box goes
// from 8 vertices and 12 triangles to 16 and 24, triangle 12 repeats triangle 0 shifted by 8, and
// vertex 15 is the copy of corner 7 at (1, 1, 1).
TEST_F(MeshEdit, AddMeshOntoItselfDoublesOnce) {
  auto cube = Cube();
  const auto red = TBrush::CreateBrush(255, 0, 0);
  AddFacingMinusZ(*cube->CreateSurface(red.get()), 0, 0, 0);
  cube->AddMesh(cube.get());
  ASSERT_EQ(cube->CountSurfaces(), 2);
  TSurface& box = *cube->GetSurface(1);
  EXPECT_EQ(box.CountVertices(), 16);
  EXPECT_EQ(box.CountTriangles(), 24);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(box.TriangleVertex(12, k), box.TriangleVertex(0, k) + 8);
  ExpectVertex(box, 15, {1, 1, 1});
  EXPECT_EQ(cube->GetSurface(2)->CountTriangles(), 2);
}

TEST_F(MeshEdit, AddMeshNeverWrapsCornersPastWhatASurfaceCanAddress) {
  // Corners are 16-bit: an equal surface already holding 65,000 vertices cannot take 1,000 more.
  auto target = Mesh();
  TSurface& full = *target->CreateSurface(nullptr);
  for (int v = 0; v < 65000; ++v) full.AddVertex(0, 0, 0, 0, 0, 0);
  auto source = Mesh();
  TSurface& from = *source->CreateSurface(nullptr);
  // The 997 padding vertices put the triangle's corners at 997 to 999, so the source surface holds
  // 1,000 vertices.
  for (int v = 0; v < 997; ++v) from.AddVertex(0, 0, 0, 0, 0, 0);
  AddFacingMinusZ(from, 7, 0, 0);  // vertices 997 .. 999

  source->AddMesh(target.get());
  EXPECT_EQ(full.CountVertices(), 65000);
  // The source goes into a second surface instead and keeps its own numbering: its triangle still
  // starts at corner 997, and its last corner is (8, 0, 0), placed at x 7 plus size 1.
  ASSERT_EQ(target->CountSurfaces(), 2);
  TSurface& overflow = *target->GetSurface(2);
  ASSERT_EQ(overflow.CountTriangles(), 1);
  EXPECT_EQ(overflow.TriangleVertex(0, 0), 997);
  ExpectVertex(overflow, overflow.TriangleVertex(0, 2), {8, 0, 0});
}

// Flipping reverses each triangle's corner order, here (0, 2, 3) to (3, 2, 0). It negates the
// triangle normal and every vertex normal, and raises only the normal and triangle buffer flags.
TEST_F(MeshEdit, FlipMeshReversesTrianglesAndNormals) {
  auto cube = Cube();
  TSurface& s = *cube->GetSurface(1);
  // Read before the flip, so the sign change can be checked against it.
  const float nz_before = s.TriangleNZ(0);
  cube->GetBounds();
  s.reset_vbo = 0;
  cube->FlipMesh();
  EXPECT_EQ(s.TriangleVertex(0, 0), 3);  // given as (0, 2, 3)
  EXPECT_EQ(s.TriangleVertex(0, 1), 2);
  EXPECT_EQ(s.TriangleVertex(0, 2), 0);
  EXPECT_EQ(s.TriangleNZ(0), -nz_before);
  ExpectNormal(s, 7, {-0.577f, -0.577f, -0.577f});
  EXPECT_EQ(s.reset_vbo, TSurface::kResetNormals | TSurface::kResetTriangles);
}

// The extra empty surface shows that a surface without geometry is painted too. The copied brush
// carries both its colour (red 0) and its blend 3.
TEST_F(MeshEdit, PaintMeshPaintsEverySurface) {
  auto cube = Cube();
  cube->CreateSurface(nullptr);
  const auto paint = TBrush::CreateBrush(0, 255, 0);
  paint->BrushBlend(3);
  cube->PaintMesh(paint.get());
  for (int n = 1; n <= 2; ++n) {
    EXPECT_EQ(cube->GetSurface(n)->brush.red, 0.0f);
    EXPECT_EQ(cube->GetSurface(n)->brush.blend, 3);
  }
  EXPECT_EQ(cube->brush.red, 1.0f);  // the entity brush is not painted
}

// One vector used as both the vertex position and its normal, and where both must end up.
struct RotateCase {
  std::string name;
  float pitch, yaw, roll;
  Placement point, expected;
};

TEST_F(MeshEdit, RotateMeshTurnsPointsAndNormalsAsTheSceneTurns) {
  const std::vector<RotateCase> cases = {
      {"positive yaw turns +z toward -x", 0, 90, 0, {0, 0, 1}, {-1, 0, 0}},
      {"positive pitch turns +z down", 90, 0, 0, {0, 0, 1}, {0, -1, 0}},
      {"roll turns +x", 0, 0, 90, {1, 0, 0}, {0, 1, 0}},
      {"half a yaw", 0, 180, 0, {1, 2, 3}, {-1, 2, -3}},
  };
  for (const RotateCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = Mesh();
    TSurface& s = *mesh->CreateSurface(nullptr);
    s.AddVertex(c.point.x, c.point.y, c.point.z, 0, 0, 0);
    // Position and normal start equal, so the one expected value checks that both turn alike.
    s.VertexNormal(0, c.point.x, c.point.y, c.point.z);
    mesh->RotateMesh(c.pitch, c.yaw, c.roll);
    ExpectVertex(s, 0, c.expected);
    ExpectNormal(s, 0, c.expected);
    mesh->FreeEntity();
  }
}

// Moves the -1..1 cube by (1, 2, 3) to 0..2, 1..3 and 2..4, while corner 7's normal stays as it
// was.
TEST_F(MeshEdit, PositionMeshMovesEveryVertexInSceneCoordinates) {
  auto cube = Cube();
  cube->PositionMesh(1, 2, 3);
  ExpectBounds(*cube, {0, 1, 2, 2, 3, 4});
  ExpectNormal(*cube->GetSurface(1), 7, {0.577f, 0.577f, 0.577f});
}

TEST_F(MeshEdit, TransformMeshMovesPositionsButNotNormalsAndMarksNothing) {
  auto mesh = Mesh();
  TSurface& s = *mesh->CreateSurface(nullptr);
  s.AddVertex(1, 0, 2, 0, 0, 0);
  s.VertexNormal(0, 0, 0, 1);
  // Bounds, collision tree and buffer flags are settled first, so the zero checks at the end show
  // that TransformMesh raised none of them.
  mesh->GetBounds();
  mesh->col_tree->TreeCheck(mesh.get());
  s.reset_vbo = 0;

  auto placer = Pivot();
  placer->PositionEntity(10, 20, 30, 0);
  placer->RotateEntity(0, 90, 0, 0);
  // The pivot's matrix holds position (10, 20, 30) and yaw 90. Its turn takes the normal (0, 0, 1)
  // to (-1, 0, 0), as in the rotate cases, and its translation does not reach the normal.
  mesh->TransformMesh(placer->mat);
  // The same placement the entity would give the point: TFormPoint is the oracle.
  TEntity::TFormPoint(1, 0, 2, placer.get(), nullptr);
  ExpectVertex(s, 0, {TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()}, 1e-4f);
  ExpectNormal(s, 0, {-1, 0, 0});
  EXPECT_EQ(s.reset_vbo, 0);
  EXPECT_EQ(mesh->reset_bounds, 0);
  EXPECT_EQ(mesh->col_tree->reset_col_tree, 0);
}

TEST_F(MeshEdit, UpdateNormalsSmoothsEachSurface) {
  auto mesh = Mesh();
  TSurface& quad = *mesh->CreateSurface(nullptr);
  AddFacingMinusZ(quad, 0, 0, 0);
  auto cube_surface = mesh->CreateSurface(nullptr);
  AddBox(*cube_surface, {-1, -1, -1}, {1, 1, 1});
  // The box normals are zeroed, so the expected diagonals can only come from recomputing them.
  for (int v = 0; v < 8; ++v) cube_surface->VertexNormal(v, 0, 0, 0);
  quad.reset_vbo = 0;
  mesh->UpdateNormals();
  // Every corner of the flat quad gets its face normal (0, 0, -1), and only the normal flag is
  // raised on it.
  for (int v = 0; v < 3; ++v) ExpectNormal(quad, v, {0, 0, -1});
  EXPECT_EQ(quad.reset_vbo, TSurface::kResetNormals);
  // A box corner's smoothed normal points along its diagonal, outward.
  const float d = 1.0f / std::sqrt(3.0f);
  ExpectNormal(*cube_surface, 7, {d, d, d});
  ExpectNormal(*cube_surface, 0, {-d, -d, -d});
}

// One edit, and whether it must set reset_bounds and the collision tree's reset_col_tree.
struct MarkCase {
  std::string name;
  std::function<void(TMesh&)> edit;
  int marks_bounds;
  int marks_collider;
};

// Each edit runs on a fresh cube whose bounds and collision tree were computed first, clearing
// both marks. Edits that move positions or add geometry mark both, FlipMesh marks only the
// collider, and TransformMesh, UpdateNormals, PaintMesh and VertexCoords mark neither.
TEST_F(MeshEdit, GeometryEditsMarkBoundsAndColliderAsTheyShould) {
  TMatrix identity = TMatrix::Identity();
  const std::vector<MarkCase> cases = {
      {"AddMesh onto the mesh", [](TMesh& m) { MeshWorld::Cube()->AddMesh(&m); }, 1, 1},
      {"FlipMesh", [](TMesh& m) { m.FlipMesh(); }, 0, 1},
      {"FitMesh", [](TMesh& m) { m.FitMesh(0, 0, 0, 1, 1, 1, 0); }, 1, 1},
      {"ScaleMesh", [](TMesh& m) { m.ScaleMesh(2, 2, 2); }, 1, 1},
      {"RotateMesh", [](TMesh& m) { m.RotateMesh(0, 10, 0); }, 1, 1},
      {"PositionMesh", [](TMesh& m) { m.PositionMesh(1, 0, 0); }, 1, 1},
      {"CreateSurface", [](TMesh& m) { m.CreateSurface(nullptr); }, 1, 1},
      {"TransformMesh", [&](TMesh& m) { m.TransformMesh(identity); }, 0, 0},
      {"UpdateNormals", [](TMesh& m) { m.UpdateNormals(); }, 0, 0},
      {"PaintMesh", [](TMesh& m) { m.PaintMesh(TBrush::CreateBrush(1, 2, 3).get()); }, 0, 0},
      {"VertexCoords", [](TMesh& m) { m.GetSurface(1)->VertexCoords(0, 9, 9, 9); }, 0, 0},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto cube = Cube();
    cube->GetBounds();
    cube->col_tree->TreeCheck(cube.get());
    c.edit(*cube);
    EXPECT_EQ(cube->reset_bounds, c.marks_bounds);
    EXPECT_EQ(cube->col_tree->reset_col_tree, c.marks_collider);
  }
}

}  // namespace
