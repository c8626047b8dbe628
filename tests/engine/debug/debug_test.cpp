// Tests of the debug inspector: selection and surface keys, the pages' texts and places, the
// markers in the 3D view (and their return after a world clear), and TUtility's interpolation.
#include "engine/debug/debug.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/debug/utility.h"
#include "engine/global.h"
#include "engine/primitives.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "support/gl_test_window.h"
#include "tests/engine/mesh_fixture.h"

namespace {

// Key codes handed to TDebug::key_hit. The tests add a digit to kKeypad0 to press that keypad
// number; for example, kKeypad0 + 2 opens the surface page.
constexpr int kPlus = 107, kMinus = 109, kDivide = 111, kMultiply = 106, kKeypad0 = 96;

// One call of the text hook: the place the inspector printed at, and what it printed there.
struct Line {
  int x, y;
  std::string text;
};

// Presses waiting for the next frame, as key code to count. FakeKeyHit drains them one key at a
// time.
std::map<int, int> pending_presses;
// Every text printed since Frame last cleared it, in print order.
std::vector<Line> printed;

// Stands in for TDebug::key_hit. It returns the queued count for the key and erases the entry, so
// asking for the same key again in that frame gives 0.
int FakeKeyHit(int key_code) {
  const auto press = pending_presses.find(key_code);
  if (press == pending_presses.end()) return 0;
  const int count = press->second;
  pending_presses.erase(press);
  return count;
}

// Stands in for TDebug::text and keeps each print for At and Printed.
void RecordText(int x, int y, const std::string& text) { printed.push_back({x, y, text}); }

// Routes the inspector's key input and text output into the globals above, on top of MeshWorld's
// entity setup.
class DebugTest : public MeshWorld {
 protected:
  void SetUp() override {
    MeshWorld::SetUp();
    ResetDebug();
    // The hooks go in after ResetDebug, so every test starts from known statics and an empty
    // queue.
    TDebug::key_hit = FakeKeyHit;
    TDebug::text = RecordText;
  }
  void TearDown() override {
    ResetDebug();
    // The hooks are nulled so that TDebug holds no pointer into this file's functions once the
    // test ends.
    TDebug::key_hit = nullptr;
    TDebug::text = nullptr;
    MeshWorld::TearDown();
  }

  // Puts the TDebug statics back where each test starts: entity 0, surface 0, page 1,
  // debug_markers at 1. It also drops the marker entities, so the first Frame of a test makes its
  // own.
  static void ResetDebug() {
    TDebug::debug_index = 0;
    TDebug::debug_surface = 0;
    TDebug::debug_page = 1;
    TDebug::debug_markers = 1;
    TDebug::debug_sphere.reset();
    TDebug::debug_mesh.reset();
    TDebug::debug_mesh_surface.reset();
    pending_presses.clear();
    printed.clear();
  }

  // One inspector frame with the given keys pressed once each; the text it printed is kept.
  static TEntity* Frame(TEntity* root, std::initializer_list<int> keys = {}, TCamera* camera = nullptr) {
    // Keys the last frame left unread must not count in this one.
    pending_presses.clear();
    // A key listed twice counts as two presses, since FakeKeyHit returns the whole count.
    for (int key : keys) ++pending_presses[key];
    // Only this frame's prints remain, so At and Printed see a single frame.
    printed.clear();
    return TDebug::DebugEntity(root, camera);
  }

  // The text printed at (x, y) in the last frame; "" when nothing was.
  static std::string At(int x, int y) {
    // The first match wins, so a later text at the same place is not seen.
    for (const Line& line : printed) {
      if (line.x == x && line.y == y) return line.text;
    }
    return "";
  }
  // Counts exact matches anywhere on screen. The tests use it to check that a marker was printed
  // once, or not at all.
  static int Printed(const std::string& text) {
    int count = 0;
    for (const Line& line : printed) count += line.text == text ? 1 : 0;
    return count;
  }
};

// A cube has one surface of 24 vertices and 12 triangles. Keypad 2 opens the surface page, and the
// selected entity is what the frame returns.
TEST_F(DebugTest, ACubesSurfacePageCountsItsVerticesAndTriangles) {
  auto cube = CreateCube(nullptr);
  cube->NameEntity("box");
  EXPECT_EQ(Frame(cube.get(), {kKeypad0 + 2}), cube.get());
  EXPECT_EQ(At(0, 0), "Entity: 0/0. Name: box. Class: Mesh");
  EXPECT_EQ(At(0, 40), "2. Surface Info");
  EXPECT_EQ(At(0, 80), "Surface 1/1");
  EXPECT_EQ(At(0, 100), "Vertices: 24/24");
  EXPECT_EQ(At(0, 120), "Triangles: 12/12");
  EXPECT_EQ(At(0, 160), "Alpha Enabled: 0");
  EXPECT_EQ(At(0, 200), "Surf Vmin: 1000000");
  EXPECT_EQ(At(0, 220), "Surf Vmax: 0");

  // A second surface: the first one's share of the mesh, then the second's.
  AddFacingMinusZ(*cube->CreateSurface(nullptr), 0, 0, 0);
  // No key is pressed here: the page and surface chosen last frame persist in the TDebug statics.
  Frame(cube.get());
  // 24 of 27: the cube's surface against the whole mesh, 24 + 3 vertices.
  EXPECT_EQ(At(0, 100), "Vertices: 24/27");
  // kMultiply steps to the next surface.
  Frame(cube.get(), {kMultiply});
  EXPECT_EQ(At(0, 80), "Surface 2/2");
  EXPECT_EQ(At(0, 100), "Vertices: 3/27");
  EXPECT_EQ(At(0, 120), "Triangles: 1/13");
}

// The root is the only entity (0/0), so kPlus has nowhere to go and the index stays 0. A pivot
// also has no surfaces, so the surface page reports that instead.
TEST_F(DebugTest, APivotRootIsSelectedAndMarkedOnlyByItsOrigin) {
  auto root = Pivot();
  auto camera = TCamera::CreateCamera(nullptr);  // never rendered: projections land at 0, 0
  EXPECT_EQ(Frame(root.get(), {kKeypad0 + 2, kPlus}, camera.get()), root.get());
  EXPECT_EQ(TDebug::debug_index, 0);
  EXPECT_EQ(TDebug::debug_surface, 0);
  EXPECT_EQ(Printed("Entity: 0/0. Name: . Class: Pivot"), 1);
  EXPECT_EQ(At(0, 80), "Entity is not a mesh!");
  EXPECT_EQ(Printed("2. Surface Info"), 0);
  EXPECT_EQ(Printed("O"), 1);
  EXPECT_EQ(Printed("X"), 0);  // a pivot has no bounds to mark
  // Neither marker shows for an entity that is not a mesh.
  EXPECT_EQ(TDebug::debug_sphere.lock()->Hidden(), 1);
  EXPECT_EQ(TDebug::debug_mesh.lock()->Hidden(), 1);
}

TEST_F(DebugTest, KeysStepThroughTheHierarchyAndTheSurfacesWithinTheirRanges) {
  // Numbered in pre-order: 1 a (a mesh of two surfaces), 2 b below a, 3 c.
  auto root = Pivot();
  auto a = Cube(root.get());
  a->CreateSurface(nullptr);
  a->NameEntity("a");
  auto b = Pivot(a.get());
  b->NameEntity("b");
  auto c = Pivot(root.get());
  c->NameEntity("c");

  // One frame each: the keys pressed, the entity expected back, the surface index and the header
  // line.
  struct Step {
    std::initializer_list<int> keys;
    TEntity* selected;
    int surface;
    const char* line;
  };
  // Surfaces clamp to 1..2 on a and fall to 0 on a pivot. kMinus at the root and kPlus at c stay
  // put. Pressing both in one frame leaves the selection where it was.
  const Step steps[] = {
      {{kMinus}, root.get(), 0, "Entity: 0/3. Name: . Class: Pivot"},
      {{kPlus}, a.get(), 1, "Entity: 1/3. Name: a. Class: Mesh"},
      {{kMultiply}, a.get(), 2, "Entity: 1/3. Name: a. Class: Mesh"},
      {{kMultiply}, a.get(), 2, "Entity: 1/3. Name: a. Class: Mesh"},  // the last surface stays
      {{kDivide}, a.get(), 1, "Entity: 1/3. Name: a. Class: Mesh"},
      {{kDivide}, a.get(), 1, "Entity: 1/3. Name: a. Class: Mesh"},
      {{kPlus}, b.get(), 0, "Entity: 2/3. Name: b. Class: Pivot"},
      {{kPlus}, c.get(), 0, "Entity: 3/3. Name: c. Class: Pivot"},
      {{kPlus}, c.get(), 0, "Entity: 3/3. Name: c. Class: Pivot"},  // past the last one
      {{kPlus, kMinus}, c.get(), 0, "Entity: 3/3. Name: c. Class: Pivot"},
  };
  int n = 0;
  for (const Step& step : steps) {
    // Tags any failure with its step number.
    SCOPED_TRACE(n++);
    EXPECT_EQ(Frame(root.get(), step.keys), step.selected);
    EXPECT_EQ(TDebug::debug_surface, step.surface);
    EXPECT_EQ(At(0, 0), step.line);
  }
  // A smaller hierarchy pulls the selection back into range.
  EXPECT_EQ(Frame(a.get()), b.get());
  EXPECT_EQ(At(0, 0), "Entity: 1/1. Name: b. Class: Pivot");
}

// Keypad 4 and 5 both show "3. Camera Info". Keypad 6 is not a page key, so the page chosen before
// it (2) stays.
TEST_F(DebugTest, PageKeysChooseThePageAndFourAndFiveAreTheCameraPage) {
  auto root = Cube();
  struct Case {
    int key;
    const char* title;
  };
  const Case cases[] = {
      {kKeypad0 + 3, "3. Brush Info"},       {kKeypad0 + 4, "3. Camera Info"},
      {kKeypad0 + 5, "3. Camera Info"},      {kKeypad0 + 1, "1. Entity Position Info"},
      {kKeypad0 + 2, "2. Surface Info"},     {kKeypad0 + 6, "2. Surface Info"},  // not a page key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Frame(root.get(), {c.key});
    EXPECT_EQ(At(0, 40), c.title);
  }
  // The page stored is 5 even though the title says 3. With no camera passed, the page says so.
  Frame(root.get(), {kKeypad0 + 5});
  EXPECT_EQ(At(0, 80), "Camera entity not specified!");
  EXPECT_EQ(TDebug::debug_page, 5);
}

// The parent sits at global (10, 0, 0) and is not turned, so the child's global X is 10 + 1.5 =
// 11.5. Its Z of 3e-5 prints as zero.
TEST_F(DebugTest, PositionPageShowsGlobalLocalAndMatrixWithNoiseAsZero) {
  auto parent = Pivot();
  parent->PositionEntity(10, 0, 0, 1);
  auto child = Pivot(parent.get());
  child->PositionEntity(1.5f, -2, 0.00003f, 0);
  child->RotateEntity(0, 90, 0, 0);
  // The page is set directly instead of by key.
  TDebug::debug_page = 1;
  Frame(child.get());
  const Line expected[] = {
      {0, 40, "1. Entity Position Info"},
      {0, 80, "Global:"},
      {0, 100, "X: 11.5000000"},
      {0, 120, "Y: -2.00000000"},
      {0, 140, "Z: 0.00000000"},  // 3e-5 is noise
      {0, 160, "Pitch: 0.00000000"},
      {0, 180, "Yaw: 90.0000000"},
      {0, 200, "Roll: 0.00000000"},
      {0, 240, "Local:"},
      {0, 260, "X: 1.50000000"},
      {0, 340, "Yaw: 90.0000000"},
      // Line c holds column c of the matrix: the translation ends the first three lines.
      {300, 400, "11.5000000"},
      {300, 420, "-2.00000000"},
      {300, 440, "0.00000000"},
      {0, 460, "0.00000000"},
      {300, 460, "1.00000000"},
      // A turn of 90 degrees: cos 90 is rounding noise around 0.
      {0, 400, "0.00000000"},
  };
  // The coordinates in the message name the failing line.
  for (const Line& line : expected) EXPECT_EQ(At(line.x, line.y), line.text) << line.x << ", " << line.y;
}

// EntityColor takes 0..255 and the brush holds 0..1: 255 gives 1 and 127.5 gives 0.5. The texture
// goes to layer 1, so it shows as Tex1, and the slot for layer 0 stays empty.
TEST_F(DebugTest, BrushPageShowsTheSurfaceAndEntityBrushesSideBySide) {
  auto cube = Cube();
  cube->EntityColor(255.0f, 127.5f, 0.0f);
  cube->EntityBlend(3);
  auto texture = std::make_shared<TTexture>();
  texture->file = "wood.png";
  texture->flags = 9;
  texture->blend = 3;
  cube->EntityTexture(texture, 0, 1);
  cube->GetSurface(1)->brush.name = "plain";
  TDebug::debug_page = 3;
  Frame(cube.get());
  const Line expected[] = {
      {0, 40, "3. Brush Info"},       {0, 80, "Surface 1/1 Brush:"},   {0, 100, "Name: plain"},
      {0, 120, "Red: 1.00000000"},    {0, 200, "Blend: 3"},            {0, 220, "FX: 0"},
      {200, 80, "Entity Brush:"},     {200, 120, "Red: 1.00000000"},   {200, 140, "Green: 0.500000000"},
      {200, 160, "Blue: 0.00000000"}, {200, 180, "Alpha: 1.00000000"}, {200, 300, "Tex1 Name: wood.png"},
      {200, 320, "Tex1 Flags: 9"},    {200, 340, "Tex1 Blend: 3"},
  };
  for (const Line& line : expected) EXPECT_EQ(At(line.x, line.y), line.text) << line.x << ", " << line.y;
  EXPECT_EQ(At(200, 240), "");  // layer 0 holds no texture

  // Without a mesh there is no surface.
  auto pivot = Pivot();
  Frame(pivot.get());
  EXPECT_EQ(At(0, 100), "No surface");
  EXPECT_EQ(At(200, 80), "Entity Brush:");
}

// Selecting green and then the root again must not tint either one, so every brush keeps its own
// colour.
TEST_F(DebugTest, SelectingLeavesTheScenesColoursAlone) {
  auto root = Pivot();
  auto green = Cube(root.get());
  green->EntityColor(0.0f, 255.0f, 0.0f);
  Frame(root.get(), {kPlus});
  Frame(root.get(), {kMinus});
  EXPECT_EQ(green->brush.red, 0.0f);
  EXPECT_EQ(green->brush.green, 1.0f);
  EXPECT_EQ(root->brush.green, 1.0f);
  EXPECT_EQ(root->brush.blue, 1.0f);
}

TEST_F(DebugTest, MarkersShowTheCullingSphereAndAWorldCopyOfTheSurface) {
  auto cube = Cube();
  // The cube's vertices move by (1, 0, 0) in its own space, so its bounds centre there.
  cube->PositionMesh(1, 0, 0);  // bounds centred on (1, 0, 0) in its own space
  cube->PositionEntity(5, 0, 10, 1);
  cube->ScaleEntity(2, 2, 2, 1);
  Frame(cube.get());

  auto sphere = TDebug::debug_sphere.lock();
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->Hidden(), 0);
  // The centre lands at 5 + 2 × 1 = 7 on X, scaled by 2 and placed at (5, 0, 10).
  ExpectGlobalPosition(*sphere, {7, 0, 10});
  // The sphere's scale is the entity's scale, 2, times the culling radius.
  EXPECT_NEAR(sphere->EntityScaleX(1), 2.0f * std::fabs(cube->cull_radius), 1e-4f);
  // A radius of zero would make the check above pass on nothing.
  EXPECT_GT(cube->cull_radius, 0.0f);
  EXPECT_EQ(sphere->brush.red, 1.0f);
  EXPECT_EQ(sphere->brush.green, 0.0f);
  EXPECT_EQ(sphere->brush.alpha, 0.25f);

  auto copy_mesh = TDebug::debug_mesh.lock();
  auto copy = TDebug::debug_mesh_surface.lock();
  ASSERT_NE(copy_mesh, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy_mesh->order, -99);
  EXPECT_EQ(copy_mesh->brush.alpha, 0.5f);
  const TSurface& source = *cube->GetSurface(1);
  ASSERT_EQ(copy->CountVertices(), source.CountVertices());
  ASSERT_EQ(copy->CountTriangles(), source.CountTriangles());
  // Each copied vertex equals the source vertex taken from cube space to world space by
  // TFormPoint.
  for (int v = 0; v < source.CountVertices(); ++v) {
    TEntity::TFormPoint(source.VertexX(v), source.VertexY(v), source.VertexZ(v), cube.get(), nullptr);
    EXPECT_NEAR(copy->VertexX(v), TEntity::TFormedX(), 1e-4f) << v;
    EXPECT_NEAR(copy->VertexZ(v), TEntity::TFormedZ(), 1e-4f) << v;
  }
  // Triangles keep the source's indices, so shared vertices stay shared in the copy.
  for (int t = 0; t < source.CountTriangles(); ++t) {
    for (int corner = 0; corner < 3; ++corner) {
      EXPECT_EQ(copy->TriangleVertex(t, corner), source.TriangleVertex(t, corner)) << t;
    }
  }

  // Keypad 0 hides both and shows them again; the copy is refilled, not appended to.
  Frame(cube.get(), {kKeypad0});
  EXPECT_EQ(sphere->Hidden(), 1);
  EXPECT_EQ(copy_mesh->Hidden(), 1);
  Frame(cube.get(), {kKeypad0});
  EXPECT_EQ(sphere->Hidden(), 0);
  EXPECT_EQ(copy_mesh->Hidden(), 0);
  // The count after the second frame is unchanged, so the copy was refilled and not appended to.
  EXPECT_EQ(copy->CountVertices(), source.CountVertices());
}

TEST_F(DebugTest, TheSurfaceCopyKeepsLargeSurfacesWithinTheirCorners) {
  // 22,000 triangles over four vertices: three new vertices per triangle would need 66,000.
  auto mesh = Mesh();
  TSurface* surface = mesh->CreateSurface(nullptr);
  for (int v = 0; v < 4; ++v) surface->AddVertex(static_cast<float>(v), static_cast<float>(v % 2), 0, 0, 0, 0);
  // Even t gives (0, 2, 3) and odd t gives (1, 3, 2). The last, t = 21999, is odd, which matches
  // the checks below.
  for (int t = 0; t < 22000; ++t) surface->AddTriangle(t % 2, 2 + t % 2, 3 - t % 2);
  surface->AddTriangle(0, 1, 7);  // a corner past the vertices is left out of the copy
  Frame(mesh.get());
  auto copy = TDebug::debug_mesh_surface.lock();
  ASSERT_NE(copy, nullptr);
  // Four vertices: the copy shares indices instead of giving each triangle new vertices.
  EXPECT_EQ(copy->CountVertices(), 4);
  // The triangle with index 7 would have made 22001 triangles, so only it was dropped.
  ASSERT_EQ(copy->CountTriangles(), 22000);
  EXPECT_EQ(copy->TriangleVertex(21999, 0), 1);
  EXPECT_EQ(copy->TriangleVertex(21999, 1), 3);
  EXPECT_EQ(copy->TriangleVertex(21999, 2), 2);
}

// ClearWorld frees the markers and their weak pointers expire. The next frame must build new ones
// and put them in entity_list.
TEST_F(DebugTest, MarkersFreedByAWorldClearAreMadeAgain) {
  auto cube = Cube();
  Frame(cube.get());
  const TMesh* first_sphere = TDebug::debug_sphere.lock().get();
  ASSERT_NE(first_sphere, nullptr);
  TGlobal::ClearWorld(1, 1, 1);
  EXPECT_TRUE(TDebug::debug_sphere.expired());
  EXPECT_TRUE(TDebug::debug_mesh.expired());

  auto again = Cube();
  Frame(again.get());
  auto sphere = TDebug::debug_sphere.lock();
  auto copy_mesh = TDebug::debug_mesh.lock();
  ASSERT_NE(sphere, nullptr);
  ASSERT_NE(copy_mesh, nullptr);
  EXPECT_TRUE(InList(entity_list, sphere.get()));
  EXPECT_TRUE(InList(entity_list, copy_mesh.get()));
  EXPECT_EQ(sphere->Hidden(), 0);
  // The new cube's 12 triangles, not the freed cube's.
  EXPECT_EQ(TDebug::debug_mesh_surface.lock()->CountTriangles(), 12);
}

// Six entities: camera, light, two pivots, cube and sprite. The sprite counts both as a mesh and
// as a sprite, so meshes come to 2.
TEST_F(DebugTest, DebugWorldCountsEachKind) {
  TCamera::CreateCamera(nullptr);
  TLight::CreateLight(1, nullptr);
  Pivot();
  Pivot();
  Cube();
  TSprite::CreateSprite(nullptr);
  TDebug::DebugWorld();
  const Line expected[] = {
      {0, 120, "Entities: 6"}, {0, 140, "Cameras: 1"}, {0, 160, "Lights: 1"}, {0, 180, "Pivots: 2"},
      {0, 200, "Meshes: 2"},   {0, 220, "Sprites: 1"}, {0, 240, "Bones: 0"},
  };
  for (const Line& line : expected) EXPECT_EQ(At(line.x, line.y), line.text) << line.y;
}

TEST_F(DebugTest, MarksProjectTheBoundsCentreAndTheGlobalPosition) {
  QV_REQUIRE_GL();
  // The screen size set here makes projections land on window pixels. It is reset to 0 at the end.
  TGlobal::screen_width = testsupport::kGlTestWindowWidth;
  TGlobal::screen_height = testsupport::kGlTestWindowHeight;
  auto camera = TCamera::CreateCamera(nullptr);
  // Away from the origin, so that a point taken to the world twice lands elsewhere on screen.
  camera->PositionEntity(1, 0, -5, 1);
  // The camera is updated before the frame, so the inspector and CameraProject use the same
  // matrices.
  ASSERT_EQ(camera->Update(), 0);
  auto parent = Pivot();
  parent->PositionEntity(0, 0, 10, 1);
  auto cube = Cube(parent.get());
  cube->PositionMesh(2, 0, 0);
  // Parent at (0, 0, 10) plus local (-3, 1, 0). The mesh offset of (2, 0, 0) puts the bounds
  // centre at (-1, 1, 10).
  cube->PositionEntity(-3, 1, 0, 0);  // global (-3, 1, 10)
  TDebug::debug_page = 4;
  Frame(cube.get(), {}, camera.get());

  struct Mark {
    const char* text;
    Placement at;
  };
  // "X" marks the bounds centre and "O" marks the global position. Projecting a global point a
  // second time as if it were local would miss both places.
  const Mark marks[] = {{"X", {-1, 1, 10}}, {"O", {-3, 1, 10}}};
  for (const Mark& mark : marks) {
    SCOPED_TRACE(mark.text);
    camera->CameraProject(mark.at.x, mark.at.y, mark.at.z);
    // The mark is expected exactly at the projected point, cut to whole pixels.
    EXPECT_EQ(At(static_cast<int>(TCamera::ProjectedX()), static_cast<int>(TCamera::ProjectedY())), mark.text);
    EXPECT_EQ(Printed(mark.text), 1);
  }
  EXPECT_EQ(At(0, 40), "3. Camera Info");
  // rfind at position 0 returns 0 only when the text starts with the prefix.
  EXPECT_EQ(At(0, 80).rfind("EntityInView: ", 0), 0u);
  EXPECT_NE(At(0, 80), "EntityInView: 0.00000000");  // the cube is in view
  TGlobal::screen_width = 0;
  TGlobal::screen_height = 0;
}

// The result is current plus rate times (target − current). For example, 10 toward 0 at 0.25 gives
// 7.5. Nothing clamps the rate: at 2, 0 toward 1 overshoots to 2, and a rate of 0 leaves the value
// unchanged.
TEST(Utility, UpdateValueMovesByTheRateOfTheDistance) {
  struct Case {
    float current, target, rate, expected;
  };
  const Case cases[] = {
      {0, 10, 0.5f, 5}, {10, 0, 0.25f, 7.5f}, {2, 2, 0.7f, 2}, {-4, 4, 1, 4}, {1, 3, 0, 1}, {0, 1, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(TUtility::UpdateValue(c.current, c.target, c.rate), c.expected)
        << c.current << " " << c.target << " " << c.rate;
  }
}

}  // namespace
