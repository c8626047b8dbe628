// Tests of surfaces: storage layout, capacities, accessors, edits, copies and vertex buffers.
#include "engine/surface.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/texture.h"
#include "tests/support/gl_test_window.h"

namespace {

// A unit quad in the plane z = 5 (scene), two triangles, with distinct per-vertex data.
void AddQuad(TSurface& s) {
  s.AddVertex(0, 0, 5, 0, 0, 0);
  s.AddVertex(1, 0, 5, 1, 0, 0);
  s.AddVertex(1, 1, 5, 1, 1, 0);
  s.AddVertex(0, 1, 5, 0, 1, 0);
  s.AddTriangle(0, 1, 2);
  s.AddTriangle(0, 2, 3);
}

TEST(Surface, NewSurfaceDefaults) {
  TSurface s;
  EXPECT_EQ(s.CountVertices(), 0);
  EXPECT_EQ(s.CountTriangles(), 0);
  // A fresh surface reports a capacity of 1 for vertices and triangles while its arrays are still
  // empty, so capacity and storage size need not agree until the first add grows them.
  EXPECT_EQ(s.vert_array_size, 1);
  EXPECT_EQ(s.tri_array_size, 1);
  // vmin starts above any 16-bit index and vmax at zero.
  EXPECT_EQ(s.vmin, 1000000);
  EXPECT_EQ(s.vmax, 0);
  // -1 has every bit set, so the first UpdateVBO treats every buffer as marked and uploads them
  // all.
  EXPECT_EQ(s.reset_vbo, -1);
  EXPECT_EQ(s.alpha_enable, 0);
  // Each buffer name starts at 0, the name OpenGL reserves for no buffer.
  for (unsigned int id : s.vbo_id) EXPECT_EQ(id, 0u);
  EXPECT_EQ(s.brush.red, 1.0f);
  EXPECT_TRUE(s.vert_coords.empty());
  EXPECT_TRUE(s.vert_bone1_no.empty());
}

TEST(Surface, CapacitiesDoubleAndArraysFollowThem) {
  struct Step {
    int vertices;  // after this many AddVertex calls
    int capacity;
  };
  // Capacity doubles as soon as the count reaches it, so capacity always stays above the count:
  // one vertex already grows 1 to 2, the fourth grows 4 to 8, and 100 vertices end at 128 after
  // passing 2, 4, 8, 16, 32, 64.
  const Step steps[] = {{1, 2}, {2, 4}, {3, 4}, {4, 8}, {7, 8}, {8, 16}, {100, 128}};
  TSurface s;
  int added = 0;
  for (const Step& step : steps) {
    while (added < step.vertices) s.AddVertex(float(added++), 0, 0, 0, 0, 0);
    // Each array is sized as capacity times its components, so capacity 8 gives 24 floats of
    // positions and normals, 16 per texture set and 32 of colour.
    EXPECT_EQ(s.vert_array_size, step.capacity) << step.vertices;
    EXPECT_EQ(s.vert_coords.size(), 3u * step.capacity);
    EXPECT_EQ(s.vert_norm.size(), 3u * step.capacity);
    EXPECT_EQ(s.vert_tex_coords0.size(), 2u * step.capacity);
    EXPECT_EQ(s.vert_tex_coords1.size(), 2u * step.capacity);
    EXPECT_EQ(s.vert_col.size(), 4u * step.capacity);
  }
  // Earlier vertices survive every growth.
  for (int v = 0; v < 100; ++v) ASSERT_EQ(s.VertexX(v), float(v));

  // The triangle array doubles the same way with three indices per slot, so five triangles give
  // capacity 8 and 24 indices.
  TSurface t;
  // AddTriangle accepts indices without any vertex being present.
  for (int i = 0; i < 5; ++i) t.AddTriangle(0, 0, 0);
  EXPECT_EQ(t.tri_array_size, 8);
  EXPECT_EQ(t.tris.size(), 24u);
}

TEST(Surface, AddVertexStoresOpenGLLayout) {
  TSurface s;
  // AddVertex returns the new vertex's index, counting from 0; the fourth and fifth arguments
  // become u and v of texture set 0.
  EXPECT_EQ(s.AddVertex(1, 2, 3, 0.5f, 0.25f, 9), 0);
  EXPECT_EQ(s.vert_coords[0], 1.0f);
  EXPECT_EQ(s.vert_coords[1], 2.0f);
  // The stored z is negated, so scene z 3 is held as -3, and VertexZ negates it back; raw arrays
  // use OpenGL's sign and accessors use the scene's.
  EXPECT_EQ(s.vert_coords[2], -3.0f);
  EXPECT_EQ(s.VertexZ(0), 3.0f);
  EXPECT_EQ(s.VertexU(0, 0), 0.5f);
  EXPECT_EQ(s.VertexV(0, 0), 0.25f);
  // Texture set 1 starts at zero because only set 0 receives the given u and v.
  EXPECT_EQ(s.VertexU(0, 1), 0.0f);
  EXPECT_EQ(s.VertexW(0, 0), 0.0f);
  // A new vertex is opaque white: colour accessors report on a 0 to 255 scale and alpha on a 0 to
  // 1 scale.
  EXPECT_EQ(s.VertexRed(0), 255.0f);
  EXPECT_EQ(s.VertexGreen(0), 255.0f);
  EXPECT_EQ(s.VertexBlue(0), 255.0f);
  EXPECT_EQ(s.VertexAlpha(0), 1.0f);
  EXPECT_EQ(s.VertexNX(0), 0.0f);
  EXPECT_EQ(s.VertexNZ(0), 0.0f);
  EXPECT_EQ(s.AddVertex(0, 0, 0, 0, 0, 0), 1);
}

TEST(Surface, AddTriangleReversesCornersAndKeepsLow16Bits) {
  TSurface s;
  // AddTriangle returns the triangle count after the add, not the new triangle's index.
  EXPECT_EQ(s.AddTriangle(0, 1, 2), 1);
  // The corners are stored last first (2, 1, 0), which reverses the winding in storage, and
  // TriangleVertex reads them back in the order they were given.
  EXPECT_EQ(s.tris[0], 2);
  EXPECT_EQ(s.tris[1], 1);
  EXPECT_EQ(s.tris[2], 0);
  EXPECT_EQ(s.TriangleVertex(0, 0), 0);
  EXPECT_EQ(s.TriangleVertex(0, 2), 2);

  // Indices keep only their low 16 bits and are read back unsigned: 65536 + 7 becomes 7 and -1
  // becomes 65535.
  EXPECT_EQ(s.AddTriangle(65535, 65536 + 7, -1), 2);
  EXPECT_EQ(s.TriangleVertex(1, 0), 65535);  // unsigned, not -1
  EXPECT_EQ(s.TriangleVertex(1, 1), 7);
  EXPECT_EQ(s.TriangleVertex(1, 2), 65535);
}

TEST(Surface, SettersAndGettersRoundTrip) {
  TSurface s;
  AddQuad(s);
  s.VertexCoords(2, -4, 5, 6);
  s.VertexColor(2, 255, 128, 0, 0.5f);
  s.VertexNormal(2, 0, 0.6f, 0.8f);
  s.VertexTexCoords(2, 0.1f, 0.2f, 0.3f, 0);
  s.VertexTexCoords(2, 0.7f, 0.8f, 0.9f, 1);
  EXPECT_EQ(s.VertexX(2), -4.0f);
  EXPECT_EQ(s.VertexY(2), 5.0f);
  EXPECT_EQ(s.VertexZ(2), 6.0f);
  // Raw index 8 is z of vertex 2 (2 * 3 + 2), held negated as -6.
  EXPECT_EQ(s.vert_coords[8], -6.0f);
  EXPECT_EQ(s.VertexRed(2), 255.0f);
  // Green 128 is compared with a tolerance while 255 and 0 are compared exactly, so mid-range
  // colour values may not come back bit for bit.
  EXPECT_NEAR(s.VertexGreen(2), 128.0f, 1e-4f);
  EXPECT_EQ(s.VertexBlue(2), 0.0f);
  EXPECT_EQ(s.VertexAlpha(2), 0.5f);
  EXPECT_EQ(s.VertexNY(2), 0.6f);
  EXPECT_EQ(s.VertexNZ(2), 0.8f);
  // Normals are negated in z the same way, so raw index 8 holds -0.8.
  EXPECT_EQ(s.vert_norm[8], -0.8f);
  EXPECT_EQ(s.VertexU(2, 0), 0.1f);
  EXPECT_EQ(s.VertexV(2, 0), 0.2f);
  EXPECT_EQ(s.VertexU(2, 1), 0.7f);
  EXPECT_EQ(s.VertexV(2, 1), 0.8f);
  // Set numbers other than 0 and 1 read as zero in both directions.
  EXPECT_EQ(s.VertexU(2, 2), 0.0f);
  EXPECT_EQ(s.VertexV(2, -1), 0.0f);
  // Set 2 writes nothing.
  s.VertexTexCoords(2, 9, 9, 9, 2);
  EXPECT_EQ(s.VertexU(2, 0), 0.1f);
  EXPECT_EQ(s.VertexU(2, 1), 0.7f);
}

TEST(Surface, EachEditMarksItsBuffers) {
  struct Case {
    const char* name;
    std::function<void(TSurface&)> edit;
    int bits;
  };
  // The bits each edit should set: 1 coordinates, 2 texture coordinates, 4 normals, 8 colours and
  // 16 triangles. A triangle also sets 1 and 2, giving 19. A set number that does not exist still
  // sets 2, a plain AddVertex sets nothing, and ClearSurface sets -1, which is every bit.
  const Case cases[] = {
      {"coordinates", [](TSurface& s) { s.VertexCoords(0, 1, 1, 1); }, 1},
      {"texture coordinates", [](TSurface& s) { s.VertexTexCoords(0, 1, 1, 0, 0); }, 2},
      {"texture coordinates of a set that does not exist", [](TSurface& s) { s.VertexTexCoords(0, 1, 1, 0, 2); }, 2},
      {"normal", [](TSurface& s) { s.VertexNormal(0, 0, 1, 0); }, 4},
      {"colour", [](TSurface& s) { s.VertexColor(0, 1, 2, 3, 1); }, 8},
      {"triangle", [](TSurface& s) { s.AddTriangle(0, 1, 2); }, 1 | 2 | 16},
      {"vertex", [](TSurface& s) { s.AddVertex(0, 0, 0, 0, 0, 0); }, 0},
      {"clear", [](TSurface& s) { s.ClearSurface(0, 0); }, -1},
      {"edit past the last vertex", [](TSurface& s) { s.VertexCoords(4, 1, 1, 1); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSurface s;
    AddQuad(s);
    // Zeroing after AddQuad means only the edit under test can set bits; AddQuad's own triangles
    // would otherwise leave 19 behind.
    s.reset_vbo = 0;
    c.edit(s);
    EXPECT_EQ(s.reset_vbo, c.bits);
  }
}

TEST(Surface, IndicesOutsideTheSurfaceReadZeroAndWriteNothing) {
  TSurface s;
  AddQuad(s);
  const std::vector<float> coords = s.vert_coords, colours = s.vert_col, normals = s.vert_norm;
  // 7 is below the capacity of 8 that four vertices leave, so the bound being tested is the vertex
  // count and not the array size; -1 and 100000 lie outside both.
  for (int bad : {-1, 4, 7, 100000}) {
    SCOPED_TRACE(bad);
    s.VertexCoords(bad, 9, 9, 9);
    s.VertexColor(bad, 9, 9, 9, 9);
    s.VertexNormal(bad, 9, 9, 9);
    s.VertexTexCoords(bad, 9, 9, 9, 0);
    EXPECT_EQ(s.VertexX(bad), 0.0f);
    EXPECT_EQ(s.VertexZ(bad), 0.0f);
    EXPECT_EQ(s.VertexRed(bad), 0.0f);
    EXPECT_EQ(s.VertexAlpha(bad), 0.0f);
    EXPECT_EQ(s.VertexNZ(bad), 0.0f);
    EXPECT_EQ(s.VertexU(bad, 0), 0.0f);
    EXPECT_EQ(s.VertexV(bad, 1), 0.0f);
  }
  // Comparing with the copies taken before the bad writes shows that none of them landed anywhere
  // in the arrays.
  EXPECT_EQ(s.vert_coords, coords);
  EXPECT_EQ(s.vert_col, colours);
  EXPECT_EQ(s.vert_norm, normals);
  // With two triangles, 2 is the first index past the count.
  for (int bad : {-1, 2, 1000}) {
    EXPECT_EQ(s.TriangleVertex(bad, 0), 0) << bad;
    EXPECT_EQ(s.TriangleNX(bad), 0.0f) << bad;
  }
  // Corner numbers outside 0 to 2 also read as zero.
  EXPECT_EQ(s.TriangleVertex(0, 3), 0);
  EXPECT_EQ(s.TriangleVertex(0, -1), 0);
}

TEST(Surface, CountsAheadOfTheArraysReadZeroAndWriteNothing) {
  // As an animated copy is built: positions only, and counts set by hand past what is stored.
  TSurface s;
  // The count says three vertices, but vert_coords holds only two (6 floats) and every other
  // vertex array stays empty.
  s.no_verts = 3;
  s.vert_coords = {1, 2, -3, 4, 5, -6};
  // Two triangles are counted, but tris holds the corners of only one.
  s.no_tris = 2;
  s.tris = {2, 1, 0};
  EXPECT_EQ(s.VertexX(1), 4.0f);
  // Raw z -3 reads as 3 through the accessor.
  EXPECT_EQ(s.VertexZ(0), 3.0f);
  EXPECT_EQ(s.VertexX(2), 0.0f);  // counted but not stored
  for (int v : {0, 1, 2}) {
    SCOPED_TRACE(v);
    // Each of these arrays is empty, so every write is dropped and every read gives zero, even for
    // vertices inside the count.
    s.VertexColor(v, 9, 9, 9, 9);
    s.VertexNormal(v, 9, 9, 9);
    s.VertexTexCoords(v, 9, 9, 9, 0);
    s.VertexTexCoords(v, 9, 9, 9, 1);
    EXPECT_EQ(s.VertexRed(v), 0.0f);
    EXPECT_EQ(s.VertexAlpha(v), 0.0f);
    EXPECT_EQ(s.VertexNY(v), 0.0f);
    EXPECT_EQ(s.VertexU(v, 0), 0.0f);
    EXPECT_EQ(s.VertexV(v, 1), 0.0f);
  }
  // Vertex 2 is within the count but beyond vert_coords, so this write is dropped as well and the
  // array keeps its 6 floats.
  s.VertexCoords(2, 7, 7, 7);
  EXPECT_EQ(s.vert_coords.size(), 6u);
  EXPECT_TRUE(s.vert_col.empty());
  EXPECT_TRUE(s.vert_norm.empty());
  EXPECT_TRUE(s.vert_tex_coords0.empty());
  EXPECT_TRUE(s.vert_tex_coords1.empty());
  EXPECT_EQ(s.TriangleVertex(0, 2), 2);
  EXPECT_EQ(s.TriangleVertex(1, 0), 0);  // counted but not stored
  // The normal of a triangle that is counted but not stored reads as zero.
  EXPECT_EQ(s.TriangleNX(1), 0.0f);
}

TEST(Surface, AddingToHandFilledArraysGrowsEveryArrayFirst) {
  struct Case {
    const char* name;
    std::function<void(TSurface&)> fill;
  };
  const Case cases[] = {
      {"positions only, as an animated copy",
       [](TSurface& s) {
         // A capacity of 4 claims room that only vert_coords actually has (12 floats); the normal,
         // texture and colour arrays are empty, so AddVertex must grow every one of them before it
         // writes.
         s.no_verts = 2;
         s.vert_array_size = 4;
         s.vert_coords.assign(12, 0.5f);
         s.no_tris = 1;
         s.tri_array_size = 4;
       }},
      {"negative counts",
       [](TSurface& s) {
         // Negative counts are treated as zero, so the added vertex becomes index 0 and the added
         // triangle makes a count of 1.
         s.no_verts = -5;
         s.no_tris = -2;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSurface s;
    c.fill(s);
    const int v = s.AddVertex(1, 2, 3, 0.5f, 0.25f, 0);
    // After the add, no_verts is the new count, so v is count - 1: 2 in the first case (two set by
    // hand plus one) and 0 in the second.
    EXPECT_EQ(v, std::max(s.no_verts, 1) - 1);
    EXPECT_EQ(s.VertexZ(v), 3.0f);
    EXPECT_EQ(s.VertexU(v, 0), 0.5f);
    EXPECT_EQ(s.VertexRed(v), 255.0f);
    EXPECT_EQ(s.VertexAlpha(v), 1.0f);
    EXPECT_EQ(s.VertexNX(v), 0.0f);
    // Every per-vertex array must now cover the count, not only vert_coords.
    for (const auto* array : {&s.vert_coords, &s.vert_norm}) EXPECT_GE(array->size(), 3u * s.no_verts);
    for (const auto* array : {&s.vert_tex_coords0, &s.vert_tex_coords1}) EXPECT_GE(array->size(), 2u * s.no_verts);
    EXPECT_GE(s.vert_col.size(), 4u * s.no_verts);
    // The returned count is 2 in the first case (one triangle set by hand plus this one) and 1 in
    // the second.
    const int count = s.AddTriangle(v, v, v);
    EXPECT_EQ(count, s.no_tris);
    EXPECT_GE(s.tris.size(), 3u * s.no_tris);
    EXPECT_EQ(s.TriangleVertex(count - 1, 0), v);
  }
}

TEST(Surface, RemovalsOnNegativeCountsLeaveAnEmptySurface) {
  TSurface s;
  AddQuad(s);
  // With negative counts RemoveTri has nothing to remove, and both removals leave the counts at 0
  // rather than negative.
  s.no_verts = -2;
  s.no_tris = -1;
  TSurface::RemoveTri(&s, 0);
  EXPECT_EQ(s.CountTriangles(), 0);
  // The triangle count is made negative again so that RemoveVerts also meets a negative triangle
  // count.
  s.no_tris = -1;
  TSurface::RemoveVerts(&s);
  EXPECT_EQ(s.CountVertices(), 0);
  EXPECT_EQ(s.CountTriangles(), 0);
}

TEST(Surface, TriangleNormalIsTheSceneCrossProduct) {
  TSurface s;
  s.AddVertex(0, 0, 0, 0, 0, 0);
  s.AddVertex(2, 0, 0, 0, 0, 0);
  s.AddVertex(2, 3, 0, 0, 0, 0);
  s.AddVertex(0, 0, 4, 0, 0, 0);
  s.AddTriangle(0, 1, 2);  // a = (2, 0, 0), b = (0, 3, 0): a x b = (0, 0, 6)
  s.AddTriangle(0, 3, 1);  // a = (0, 0, 4), b = (2, 0, -4): a x b = (0, 8, 0)
  // The results are not normalised: the lengths 6 and 8 come straight from the edge lengths.
  // Tracing triangle 1 with the stored negated z gives (0, 0, -4) x (2, 0, 4) = (0, -8, 0), so the
  // expected +8 shows the scene sign is used.
  EXPECT_EQ(s.TriangleNX(0), 0.0f);
  EXPECT_EQ(s.TriangleNY(0), 0.0f);
  EXPECT_EQ(s.TriangleNZ(0), 6.0f);
  EXPECT_EQ(s.TriangleNX(1), 0.0f);
  EXPECT_EQ(s.TriangleNY(1), 8.0f);
  EXPECT_EQ(s.TriangleNZ(1), 0.0f);
}

TEST(Surface, ClearSurfaceEmptiesWhatItIsAsked) {
  TSurface s;
  AddQuad(s);
  s.vert_bone1_no = {1, 2, 3, 4};
  // ClearSurface(1, 0) clears only the vertices, returning their count to 0 and capacity to 1 and
  // emptying the arrays, while the triangles are kept.
  s.ClearSurface(1, 0);
  EXPECT_EQ(s.CountVertices(), 0);
  EXPECT_EQ(s.CountTriangles(), 2);
  EXPECT_EQ(s.vert_array_size, 1);
  EXPECT_TRUE(s.vert_coords.empty());
  EXPECT_EQ(s.vert_bone1_no.size(), 4u);  // bone data is left alone
  // The triangles still name vertices 0 to 3 even though none exist at this point.
  EXPECT_EQ(s.TriangleVertex(1, 2), 3);
  // The caller adds the vertices back; the arrays grow again from a capacity of 1.
  AddQuad(s);
  EXPECT_EQ(s.VertexX(1), 1.0f);
  // Starting from capacity 1, four vertices double it to 2, then 4, then 8 when the fourth
  // arrives.
  EXPECT_EQ(s.vert_array_size, 8);

  // ClearSurface(0, 1) clears only the triangles and resets their capacity to 1.
  s.ClearSurface(0, 1);
  EXPECT_EQ(s.CountTriangles(), 0);
  EXPECT_EQ(s.tri_array_size, 1);
  EXPECT_EQ(s.CountVertices(), 4);
  // Either kind of clear marks every buffer with -1.
  EXPECT_EQ(s.reset_vbo, -1);
}

TEST(Surface, CopyIsDeepAndStartsWithoutBuffers) {
  TSurface s;
  AddQuad(s);
  s.vmin = 0;
  s.vmax = 3;
  s.alpha_enable = 1;
  s.vbo_id[0] = 77;  // pretend buffers; the copy must not share them
  s.reset_vbo = 0;
  s.brush.BrushColor(0, 0, 255);
  // Copy returns a new surface behind a shared pointer.
  const std::shared_ptr<TSurface> copy = s.Copy();
  s.vbo_id[0] = 0;  // this surface never made real buffers

  EXPECT_EQ(copy->CountVertices(), 4);
  EXPECT_EQ(copy->CountTriangles(), 2);
  EXPECT_EQ(copy->vert_coords, s.vert_coords);
  EXPECT_EQ(copy->tris, s.tris);
  EXPECT_EQ(copy->vert_array_size, s.vert_array_size);
  EXPECT_EQ(copy->vmax, 3);
  // alpha_enable is not carried over: the copy starts at 0 although the source had 1.
  EXPECT_EQ(copy->alpha_enable, 0);
  // With reset_vbo at -1 and names of 0, the copy's first UpdateVBO creates buffers of its own.
  EXPECT_EQ(copy->reset_vbo, -1);
  EXPECT_EQ(copy->vbo_id[0], 0u);
  // The brush comes across: BrushColor(0, 0, 255) had set red to 0.
  EXPECT_EQ(copy->brush.red, 0.0f);

  // Later edits to the source reach neither the copy's vertex arrays nor its brush.
  s.VertexCoords(0, 9, 9, 9);
  s.brush.BrushColor(255, 255, 255);
  EXPECT_EQ(copy->VertexX(0), 0.0f);
  EXPECT_EQ(copy->brush.red, 0.0f);
}

TEST(Surface, PaintSurfaceTakesSettingsButKeepsItsOwnBrush) {
  TSurface s;
  // tex_frame is set on the surface's own brush so the test can show that painting leaves it
  // alone.
  s.brush.tex_frame = 2;
  TBrush paint;
  paint.BrushColor(255, 0, 51);
  paint.BrushAlpha(0.5f);
  paint.BrushFX(2);
  auto texture = std::make_shared<TTexture>();
  paint.BrushTexture(texture, 0, 1);
  s.PaintSurface(&paint);
  // Brush colours are stored from 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
  EXPECT_EQ(s.brush.red, 1.0f);
  EXPECT_FLOAT_EQ(s.brush.blue, 0.2f);
  EXPECT_EQ(s.brush.alpha, 0.5f);
  EXPECT_EQ(s.brush.fx, 2);
  // A texture placed in layer 1 makes no_texs 2.
  EXPECT_EQ(s.brush.no_texs, 2);
  EXPECT_EQ(s.brush.tex[1], texture);
  EXPECT_EQ(s.brush.tex_frame, 2);
  // The surface brush holds the values themselves, so changes to paint afterwards do not reach it.
  paint.BrushAlpha(1.0f);
  EXPECT_EQ(s.brush.alpha, 0.5f);
  // A null brush leaves the surface brush as it was.
  s.PaintSurface(nullptr);
  EXPECT_EQ(s.brush.alpha, 0.5f);
}

TEST(Surface, CompareOrdersByBlending) {
  TSurface plain, blended;
  blended.alpha_enable = 1;
  // Surfaces with blending sort after plain ones: 1 when this surface blends and the other does
  // not, -1 the other way round, and 0 for equal flags or a null other.
  EXPECT_EQ(blended.Compare(&plain), 1);
  EXPECT_EQ(plain.Compare(&blended), -1);
  EXPECT_EQ(plain.Compare(&plain), 0);
  EXPECT_EQ(plain.Compare(nullptr), 0);
}

TEST(Surface, RemoveTriKeepsTheOthersInOrder) {
  TSurface s;
  for (int v = 0; v < 5; ++v) s.AddVertex(float(v), 0, 0, 0, 0, 0);
  s.AddTriangle(0, 1, 2);
  s.AddTriangle(1, 2, 3);
  s.AddTriangle(2, 3, 4);
  // Removing the middle triangle moves the last one down to index 1 in its original order and
  // leaves every vertex in place.
  TSurface::RemoveTri(&s, 1);
  ASSERT_EQ(s.CountTriangles(), 2);
  EXPECT_EQ(s.TriangleVertex(0, 0), 0);
  EXPECT_EQ(s.TriangleVertex(1, 0), 2);
  EXPECT_EQ(s.TriangleVertex(1, 2), 4);
  EXPECT_EQ(s.CountVertices(), 5);
  TSurface::RemoveTri(&s, 9);  // no such triangle: nothing removed
  EXPECT_EQ(s.CountTriangles(), 2);
  // A null surface is accepted and nothing happens.
  TSurface::RemoveTri(nullptr, 0);
}

TEST(Surface, RemoveVertsRenumbersTheUsedVertices) {
  TSurface s;
  for (int v = 0; v < 6; ++v) {
    // Each vertex carries its number in x, ten times it in y, a tenth of it in u and ten times it
    // in red, so the survivors can be traced after renumbering.
    s.AddVertex(float(v), float(10 * v), 0, 0.1f * v, 0, 0);
    s.VertexColor(v, 10.0f * v, 0, 0, 0.5f);
    s.VertexNormal(v, 0, 0, 1);
  }
  s.AddTriangle(1, 3, 5);
  s.AddTriangle(5, 3, 4);
  s.AddTriangle(0, 1, 2);
  // After this removal only triangles (1, 3, 5) and (5, 3, 4) remain.
  TSurface::RemoveTri(&s, 2);  // vertices 0 and 2 are now unused
  // RemoveVerts keeps only vertices named by some triangle and renumbers them in their original
  // order, rewriting the triangles to match.
  TSurface::RemoveVerts(&s);

  // Vertices 1, 3, 4, 5 survive in order as 0, 1, 2, 3.
  ASSERT_EQ(s.CountVertices(), 4);
  const float xs[] = {1, 3, 4, 5};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(s.VertexX(v), xs[v]);
    EXPECT_EQ(s.VertexY(v), 10 * xs[v]);
    EXPECT_FLOAT_EQ(s.VertexU(v, 0), 0.1f * xs[v]);
    EXPECT_NEAR(s.VertexRed(v), 10 * xs[v], 1e-3f);
    EXPECT_EQ(s.VertexAlpha(v), 1.0f);  // alpha is not kept
    EXPECT_EQ(s.VertexNZ(v), 1.0f);
  }
  ASSERT_EQ(s.CountTriangles(), 2);
  // Old numbers map 1 to 0, 3 to 1, 4 to 2 and 5 to 3, so (1, 3, 5) becomes (0, 1, 3) and (5, 3,
  // 4) becomes (3, 1, 2).
  const int expected[2][3] = {{0, 1, 3}, {3, 1, 2}};
  for (int t = 0; t < 2; ++t) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.TriangleVertex(t, k), expected[t][k]);
  }
}

TEST(Surface, RemoveVertsDropsTrianglesNamingMissingVertices) {
  TSurface s;
  AddQuad(s);
  // Vertex 60000 does not exist among four, so RemoveVerts drops the triangle naming it and the
  // four used vertices keep their numbers.
  s.AddTriangle(0, 1, 60000);
  TSurface::RemoveVerts(&s);
  EXPECT_EQ(s.CountVertices(), 4);
  EXPECT_EQ(s.CountTriangles(), 2);
  // A null surface is accepted and nothing happens.
  TSurface::RemoveVerts(nullptr);
}

// --- Vertex buffer objects (need a GL context) -------------------------------------------------

int BufferBytes(GLenum target, GLuint name) {
  // Starting at -1 means a query that writes nothing cannot pass as a real size of 0.
  GLint size = -1;
  glBindBufferARB(target, name);
  glGetBufferParameterivARB(target, GL_BUFFER_SIZE_ARB, &size);
  // Unbinding afterwards stops the helper from leaving a binding that the code under test might
  // depend on.
  glBindBufferARB(target, 0);
  return size;
}

std::vector<float> BufferFloats(GLuint name, size_t count) {
  // Filled with -1 so that values GL did not write can be told apart.
  std::vector<float> values(count, -1.0f);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
  glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, static_cast<GLsizeiptrARB>(count * sizeof(float)), values.data());
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  return values;
}

void ExpectBufferSizes(const TSurface& s) {
  // Bytes per vertex are 12 for position (three floats), 8 per texture set, 12 for the normal and
  // 16 for colour, and each triangle takes 6 for three 16-bit indices. Buffers hold the counted
  // elements, not the capacity: four vertices give 48 bytes of positions even though the capacity
  // is 8.
  const int v = s.CountVertices(), t = s.CountTriangles();
  EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, s.vbo_id[0]), 12 * v);
  EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, s.vbo_id[1]), 8 * v);
  EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, s.vbo_id[2]), 8 * v);
  EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, s.vbo_id[3]), 12 * v);
  EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, s.vbo_id[4]), 16 * v);
  EXPECT_EQ(BufferBytes(GL_ELEMENT_ARRAY_BUFFER_ARB, s.vbo_id[5]), 6 * t);
}

TEST(SurfaceBuffers, UpdateVBOUploadsEveryArrayAtItsSize) {
  QV_REQUIRE_GL();
  TSurface s;
  AddQuad(s);
  // Gives the normals buffer a non-zero value to read back, y of vertex 1.
  s.VertexNormal(1, 0, 1, 0);
  s.UpdateVBO();
  // Six buffers are made, five for vertex arrays and one for indices; slot 6 stays unused.
  for (int i = 0; i < 6; ++i) EXPECT_NE(s.vbo_id[i], 0u) << i;
  EXPECT_EQ(s.vbo_id[6], 0u);
  // An upload clears every mark.
  EXPECT_EQ(s.reset_vbo, 0);
  ExpectBufferSizes(s);
  const std::vector<float> coords = BufferFloats(s.vbo_id[0], 12);
  EXPECT_EQ(coords[5], -5.0f);  // z stored negated
  // Index 4 is y of vertex 1 (1 * 3 + 1), the normal set above.
  EXPECT_EQ(BufferFloats(s.vbo_id[3], 6)[4], 1.0f);
  GLint bound = -1;
  // UpdateVBO must leave no array buffer bound.
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(SurfaceBuffers, UploadsStopAtTheEndOfEachArrayWhateverTheCountsClaim) {
  QV_REQUIRE_GL();
  struct Case {
    const char* name;
    int no_verts, no_tris;
    bool clear_arrays;
  };
  // The counts are public: code that fills surfaces by hand may leave them ahead of the arrays.
  const Case cases[] = {
      {"counts far past the capacities", 100000, 50000, false},
      {"counts over emptied arrays", 4, 2, true},
      {"negative counts", -3, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSurface s;
    AddQuad(s);
    // ClearSurface(1, 1) empties every array, so the counts of 4 and 2 meet zero-length storage
    // and every buffer must come out empty.
    if (c.clear_arrays) s.ClearSurface(1, 1);
    s.no_verts = c.no_verts;
    s.no_tris = c.no_tris;
    s.UpdateVBO();
    // The expected size is the count clamped at zero, times the bytes per element, capped at the
    // bytes the array holds. For example, 100000 vertices at capacity 8 give min(1200000, 96) = 96
    // bytes of positions.
    const auto expected = [](int count, int bytes_each, size_t array_bytes) {
      return static_cast<int>(std::min(static_cast<size_t>(std::max(count, 0)) * bytes_each, array_bytes));
    };
    EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, s.vbo_id[0]), expected(c.no_verts, 12, 4 * s.vert_coords.size()));
    EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, s.vbo_id[1]), expected(c.no_verts, 8, 4 * s.vert_tex_coords0.size()));
    EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, s.vbo_id[2]), expected(c.no_verts, 8, 4 * s.vert_tex_coords1.size()));
    EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, s.vbo_id[3]), expected(c.no_verts, 12, 4 * s.vert_norm.size()));
    EXPECT_EQ(BufferBytes(GL_ARRAY_BUFFER_ARB, s.vbo_id[4]), expected(c.no_verts, 16, 4 * s.vert_col.size()));
    // Indices are 2 bytes each, so the cap is 2 bytes per element of tris.
    EXPECT_EQ(BufferBytes(GL_ELEMENT_ARRAY_BUFFER_ARB, s.vbo_id[5]), expected(c.no_tris, 6, 2 * s.tris.size()));
    EXPECT_EQ(s.reset_vbo, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST(SurfaceBuffers, OnlyMarkedBuffersAreUploadedAgain) {
  QV_REQUIRE_GL();
  TSurface s;
  AddQuad(s);
  s.UpdateVBO();
  // Change the arrays behind the surface's back, then mark only the normals.
  s.vert_coords[0] = 42.0f;
  s.vert_norm[0] = 0.5f;
  s.reset_vbo = TSurface::kResetNormals;
  s.UpdateVBO();
  // Only the normals buffer picks up the new value; the position buffer still holds the 0 from the
  // first upload.
  EXPECT_EQ(BufferFloats(s.vbo_id[3], 1)[0], 0.5f);
  EXPECT_EQ(BufferFloats(s.vbo_id[0], 1)[0], 0.0f);
}

TEST(SurfaceBuffers, GrowingAfterAnUploadReuploadsEveryVertexBuffer) {
  QV_REQUIRE_GL();
  TSurface s;
  AddQuad(s);
  s.UpdateVBO();
  // New vertices and a triangle over them: AddTriangle marks coordinates, texture coordinates and
  // triangles only, yet normals and colours must grow too or drawing reads past their ends.
  const int a = s.AddVertex(2, 0, 5, 0, 0, 0);
  s.AddVertex(3, 0, 5, 0, 0, 0);
  s.AddVertex(3, 1, 5, 0, 0, 0);
  s.AddTriangle(a, a + 1, a + 2);
  EXPECT_EQ(s.reset_vbo & (TSurface::kResetNormals | TSurface::kResetColors), 0);
  // Even though they are not marked, the normal and colour buffers must now cover seven vertices.
  s.UpdateVBO();
  ExpectBufferSizes(s);
  // Index 27 is alpha of vertex 6 (6 * 4 + 3), the default 1 of a new vertex.
  EXPECT_EQ(BufferFloats(s.vbo_id[4], 28)[27], 1.0f);  // alpha of the new last vertex
}

TEST(SurfaceBuffers, FreeVBOForgetsTheNamesAndTheNextUploadStartsAfresh) {
  QV_REQUIRE_GL();
  TSurface s;
  AddQuad(s);
  s.UpdateVBO();
  const GLuint first = s.vbo_id[0];
  s.FreeVBO();
  for (unsigned int id : s.vbo_id) EXPECT_EQ(id, 0u);
  EXPECT_EQ(s.reset_vbo, -1);
  // The GL name is deleted, not only forgotten.
  EXPECT_FALSE(glIsBufferARB(first));
  s.FreeVBO();  // twice is harmless: it no longer names anything

  // Another surface may now receive the freed names; this one must not touch them.
  TSurface other;
  AddQuad(other);
  other.UpdateVBO();
  // Every pair of names must differ, so s holds only buffers it created after the free.
  s.UpdateVBO();
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) EXPECT_NE(s.vbo_id[i], other.vbo_id[j]);
  }
  ExpectBufferSizes(s);
  ExpectBufferSizes(other);
}

TEST(SurfaceBuffers, DestroyingASurfaceDeletesItsBuffers) {
  QV_REQUIRE_GL();
  GLuint name = 0;
  {
    TSurface s;
    AddQuad(s);
    s.UpdateVBO();
    name = s.vbo_id[0];
    EXPECT_TRUE(glIsBufferARB(name));
  }
  // Leaving the scope destroys the surface, and with it its buffers.
  EXPECT_FALSE(glIsBufferARB(name));
}

}  // namespace
