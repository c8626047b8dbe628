// Tests that the flat procedures reach the right method with their arguments in order, the
// forwarding special cases, and that a null object is harmless.
#include "engine/engine.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include <FreeImage.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "platform/draw2d.h"
#include "platform/graphics.h"
#include "tests/support/gl_test_window.h"

namespace {

// One observed value against the value the forwarded call must have produced.
struct Check {
  // Label streamed after a failed comparison, so the message names which forwarded value went
  // wrong.
  const char* what;
  double actual;
  double expected;
};

// A named group of procedure calls; run performs the calls and returns their checks, and the
// caller traces the group name and resets the world after each run.
struct GroupCase {
  const char* group;
  std::function<std::vector<Check>()> run;
};

// Compares every value as a double with an absolute tolerance of 1e-4, so flags and pointer
// matches are written as 0 or 1. The tolerance absorbs float storage, for example 127.5 / 255 read
// back as 0.5.
void ExpectChecks(const std::vector<Check>& checks) {
  for (const Check& check : checks) EXPECT_NEAR(check.actual, check.expected, 1e-4) << check.what;
}

// Every test runs against the test window size and an emptied world, and puts back the screen size
// and the globals the graphics group changes.
class ProcedureTest : public ::testing::Test {
 protected:
  // The engine module is initialised before any global is touched. Screen height is set before any
  // camera exists because the cameras group expects viewport y to be counted from the bottom of a
  // kGlTestWindowHeight-high screen.
  void SetUp() override {
    InitEngineModule();
    saved_width_ = TGlobal::screen_width;
    saved_height_ = TGlobal::screen_height;
    TGlobal::screen_width = testsupport::kGlTestWindowWidth;
    TGlobal::screen_height = testsupport::kGlTestWindowHeight;
    ResetWorld();
  }
  // Ambient colour goes back to 0.5 per channel and anti-aliasing off, because these globals
  // outlive the test and the graphics group sets them to other values.
  void TearDown() override {
    ResetWorld();
    TGlobal::screen_width = saved_width_;
    TGlobal::screen_height = saved_height_;
    TGlobal::ambient_red = TGlobal::ambient_green = TGlobal::ambient_blue = 0.5f;
    TGlobal::aa_enabled = 0;
  }

  // Static so every case loop can call it between cases. The lists are also emptied directly, so
  // each case starts with no entities, cameras or lights whatever ClearWorld leaves. The light
  // counters and texture filters are reset because the lights and textures groups add to them.
  static void ResetWorld() {
    TGlobal::ClearWorld(1, 1, 1);
    entity_list.clear();
    camera_list.clear();
    light_list.clear();
    TLight::lights_used = 0;
    TLight::light_cursor = 0;
    TTexture::ClearTextureFilters();
  }

  // Opens the window once per program through the procedure itself, with its default depth, mode
  // and rate, and forgets errors left by earlier tests. Reopening would run the GL set-up again for
  // nothing, and the GL driver keeps a little memory from every window it closes.
  static bool OpenGl() {
    // Drawing settings are reset before the first Graphics3D call, which passes only width and
    // height, so depth, mode and rate take the defaults checked in the last test.
    if (!platform::GraphicsOpen()) {
      platform::ResetDrawingSettings();
      Graphics3D(testsupport::kGlTestWindowWidth, testsupport::kGlTestWindowHeight);
    }
    // Still closed means no OpenGL is available; the caller skips rather than fails.
    if (!platform::GraphicsOpen()) return false;
    // Drains stale GL errors, so the final GL_NO_ERROR check only sees errors raised by the
    // current test.
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
  }

 private:
  // Screen size saved in SetUp and restored in TearDown.
  int saved_width_ = 0;
  int saved_height_ = 0;
};

// Opens or reuses the window and passes "no OpenGL" to QV_SKIP_NO_GRAPHICS when none can be
// opened. The do-while(false) makes the macro one statement that takes a trailing semicolon.
#define QV_PROCEDURE_GL()                                \
  do {                                                   \
    if (!OpenGl()) QV_SKIP_NO_GRAPHICS() << "no OpenGL"; \
  } while (false)

// Writes a width x height PNG of one colour.
bool WriteSolidPng(const std::string& path, int width, int height) {
  // A 24-bit bitmap; FreeImage_Allocate gives null on failure, which is reported as false.
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                        FI_RGBA_BLUE_MASK);
  if (!bitmap) return false;
  // The colour is never read back; the texture test only needs a loadable 8 x 4 file.
  RGBQUAD colour{50, 100, 200, 0};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) FreeImage_SetPixelColor(bitmap, x, y, &colour);
  }
  // FreeImage_Save returns nonzero on success; the bitmap is unloaded whether or not saving
  // worked.
  const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0) != 0;
  FreeImage_Unload(bitmap);
  return saved;
}

// Procedures whose methods return 0 give back nothing at all.
static_assert(std::is_void_v<decltype(AddMesh(nullptr, nullptr))>);
// decltype does not evaluate the call, so null arguments cost nothing here.
static_assert(std::is_void_v<decltype(FitMesh(nullptr, 0, 0, 0, 1, 1, 1))>);
static_assert(std::is_void_v<decltype(FreeTexture(nullptr))>);
// EntityInView gives an int, which the truncation test compares against the largest int.
static_assert(std::is_same_v<decltype(EntityInView(nullptr, nullptr)), int>);

// Each group calls procedures and then reads the fields they should have set. A field landing in
// the wrong place or swapped with its neighbour shows up as a mismatch under the group's trace.
TEST_F(ProcedureTest, EachGroupPassesItsArgumentsInOrder) {
  const GroupCase cases[] = {
      {"graphics and world",
       [] {
         // Colour arguments run 0..255 and are stored divided by 255: 255 gives 1.0 and 127.5
         // gives 0.5.
         AmbientLight(255.0f, 127.5f, 0.0f);
         // A nonzero pass count turns anti-aliasing on and is stored as the pass count; 0 turns it
         // off again.
         AntiAlias(4);
         std::vector<Check> checks{{"ambient red", TGlobal::ambient_red, 1.0},
                                   {"ambient green", TGlobal::ambient_green, 0.5},
                                   {"ambient blue", TGlobal::ambient_blue, 0.0},
                                   {"anti-aliasing on", double(TGlobal::aa_enabled), 1},
                                   {"anti-aliasing passes", double(TGlobal::aa_passes), 4}};
         AntiAlias(0);
         checks.push_back({"anti-aliasing off", double(TGlobal::aa_enabled), 0});
         return checks;
       }},
      {"cameras",
       [] {
         auto camera = CreateCamera();
         // Viewport y is given from the top and stored from the bottom: screen height - 20 - 40.
         CameraViewport(camera, 10, 20, 30, 40);
         CameraRange(camera, 2.0f, 50.0f);
         // Scaled by 1/255 like other colours: 127.5 becomes 0.5 in the blue channel.
         CameraClsColor(camera, 255.0f, 0.0f, 127.5f);
         // First flag clears colour, second clears depth: colour off, depth on.
         CameraClsMode(camera, 0, 1);
         CameraFogRange(camera, 3.0f, 30.0f);
         return std::vector<Check>{
             {"vx", double(camera->vx), 10},
             {"vy from the bottom", double(camera->vy), testsupport::kGlTestWindowHeight - 20 - 40},
             {"vwidth", double(camera->vwidth), 30},
             {"vheight", double(camera->vheight), 40},
             {"near", camera->range_near, 2},
             {"far", camera->range_far, 50},
             {"clear red", camera->cls_r, 1},
             {"clear blue", camera->cls_b, 0.5},
             {"clear colour", double(camera->cls_color), 0},
             {"clear depth", double(camera->cls_zbuffer), 1},
             {"fog near", camera->fog_range_near, 3},
             {"fog far", camera->fog_range_far, 30}};
       }},
      {"picking",
       [] {
         auto cube = CreateCube();
         PositionEntity(cube, 0, 0, 10);
         EntityPickMode(cube, 2);
         // A fresh pivot sits at the origin unrotated, so it looks along +z.
         auto eye = CreatePivot();  // looks along +z at the cube
         auto blocker = CreateCube();
         // At y 20 the blocker is off the line through the cube's axis until it moves in front.
         PositionEntity(blocker, 0, 20, 5);
         EntityPickMode(blocker, 2);
         // The line runs from the origin to z 20 and meets the cube's near face at z 9. The time
         // is 9 / 20 = 0.45, and the face normal points back toward -z.
         const bool line_hit = LinePick(0, 0, 0, 0, 0, 20) == cube.get();
         std::vector<Check> checks{{"line pick hit", double(line_hit), 1},
                                   {"picked z", PickedZ(), 9},
                                   {"picked nz", PickedNZ(), -1},
                                   {"picked time", PickedTime(), 0.45},
                                   {"picked entity", double(PickedEntity() == cube.get()), 1},
                                   {"picked surface", double(PickedSurface() == GetSurface(cube, 1)), 1}};
         // A pick from the eye along its own +z within range 20 finds the same cube.
         checks.push_back({"entity pick", double(EntityPick(eye, 20) == cube.get()), 1});
         checks.push_back({"visible before blocking", double(EntityVisible(eye, cube)), 1});
         // At z 5 the blocker stands between eye and cube; pick mode 2 with obscurer on by default
         // makes it hide the cube.
         PositionEntity(blocker, 0, 0, 5);
         checks.push_back({"visible behind a blocker", double(EntityVisible(eye, cube)), 0});
         return checks;
       }},
      {"collisions",
       [] {
         // A second call with the same source and destination types replaces the first, which is
         // why pair_list holds one pair.
         Collisions(1, 2, 3, 2);
         Collisions(1, 2, 2, 1);  // the same two types: replaces method and response
         auto wall = CreateCube();
         PositionEntity(wall, 0, 0, 10);
         EntityType(wall, 2);
         auto mover = CreatePivot();
         EntityRadius(mover, 0.5f);
         EntityType(mover, 1);
         // The mover was created at the origin, so the next update sweeps it from z 0 to z 20 into
         // the wall.
         PositionEntity(mover, 0, 0, 20);
         // The mover stops just short of 8.5, which is the face at z 9 less radius 0.5. The impact
         // time is 8.5 / 20 = 0.425 and the contact point is on the face at z 9 with normal -z.
         UpdateWorld(1);
         std::vector<Check> checks{
             {"pairs", double(pair_list.size()), 1},
             {"type", double(GetEntityType(mover)), 1},
             {"stopped short of the face", EntityZ(mover, 1), 8.499},
             {"impacts", double(CountCollisions(mover)), 1},
             {"x", CollisionX(mover, 1), 0},
             {"y", CollisionY(mover, 1), 0},
             {"z", CollisionZ(mover, 1), 9},
             {"nx", CollisionNX(mover, 1), 0},
             {"ny", CollisionNY(mover, 1), 0},
             {"nz", CollisionNZ(mover, 1), -1},
             {"time", CollisionTime(mover, 1), 0.425},
             {"entity", double(CollisionEntity(mover, 1) == wall.get()), 1},
             {"surface", double(CollisionSurface(mover, 1) == GetSurface(wall, 1)), 1},
             {"triangle facing the mover", double(GetSurface(wall, 1)->TriangleNZ(CollisionTriangle(mover, 1)) < 0), 1},
             {"collided", double(EntityCollided(mover, 2) == wall.get()), 1}};
         // Resetting the entity drops its recorded impacts.
         ResetEntity(mover);
         checks.push_back({"reset forgets", double(CountCollisions(mover)), 0});
         // Removes every collision pair set by Collisions.
         ClearCollisions();
         checks.push_back({"cleared", double(pair_list.size()), 0});
         return checks;
       }},
      {"pivots and lights",
       [] {
         auto parent = CreatePivot();
         // Type 2 light created under a pivot through the two-argument overload.
         auto light = CreateLight(2, parent);
         LightColor(light, 255.0f, 0.0f, 127.5f);
         // Cone angles are stored halved: 20 and 60 become 10 and 30.
         LightConeAngles(light, 20.0f, 60.0f);
         // Range is stored as its reciprocal attenuation: 1 / 50 = 0.02.
         LightRange(light, 50.0f);
         return std::vector<Check>{{"type", double(light->light_type), 2},
                                   {"parent", double(GetParent(light) == parent.get()), 1},
                                   {"red", light->red, 1},
                                   {"green", light->green, 0},
                                   {"blue", light->blue, 0.5},
                                   {"inner half angle", light->inner_ang, 10},
                                   {"outer half angle", light->outer_ang, 30},
                                   {"attenuation", light->range, 0.02}};
       }},
      {"entity transform",
       [] {
         auto parent = CreatePivot();
         PositionEntity(parent, 10, 0, 0);
         auto child = CreatePivot(parent);
         // Local place (1, 2, 3) under a parent at x 10, so the global x is 11.
         PositionEntity(child, 1, 2, 3);
         auto turned = CreatePivot();
         RotateEntity(turned, 10, 20, 30);
         auto scaled = CreatePivot();
         ScaleEntity(scaled, 2, 3, 4);
         auto moved = CreatePivot();
         // With no rotation, translating z by 3 and then moving z by 1 gives local z 4.
         TranslateEntity(moved, 1, 2, 3);
         MoveEntity(moved, 0, 0, 1);
         auto placed = CreatePivot(parent);
         // The last argument 1 makes (1, 0, 0) a global place; with the parent at x 10 the local x
         // becomes 1 - 10 = -9.
         PositionEntity(placed, 1, 0, 0, 1);  // global: 9 left of the parent
         return std::vector<Check>{{"local x", EntityX(child), 1},
                                   {"local y", EntityY(child), 2},
                                   {"local z", EntityZ(child), 3},
                                   {"global x", EntityX(child, 1), 11},
                                   {"pitch", EntityPitch(turned), 10},
                                   {"yaw", EntityYaw(turned), 20},
                                   {"roll", EntityRoll(turned), 30},
                                   {"scale x", EntityScaleX(scaled), 2},
                                   {"scale y", EntityScaleY(scaled), 3},
                                   {"scale z", EntityScaleZ(scaled), 4},
                                   {"translated then moved z", EntityZ(moved), 4},
                                   {"positioned globally", EntityX(placed), -9}};
       }},
      {"entity properties",
       [] {
         auto pivot = CreatePivot();
         EntityColor(pivot, 255.0f, 127.5f, 0.0f);
         EntityAlpha(pivot, 0.25f);
         EntityFX(pivot, 5);
         // A single radius sets both x and y radii.
         EntityRadius(pivot, 2.0f);
         // Arguments are x, y, z, width, height, depth, so depth is the sixth value, 6.
         EntityBox(pivot, 1, 2, 3, 4, 5, 6);
         EntityPickMode(pivot, 3);
         // The cull radius is stored negated: 3 reads back as -3.
         MeshCullRadius(pivot, 3.0f);
         EntityAutoFade(pivot, 7.0f, 9.0f);
         NameEntity(pivot, "pivot");
         auto mesh = CreateCube();
         // The blend mode set on a mesh is expected in its first surface's brush.
         EntityBlend(mesh, 3);  // the mesh's own version reaches its surfaces
         return std::vector<Check>{{"red", pivot->brush.red, 1},
                                   {"green", pivot->brush.green, 0.5},
                                   {"blue", pivot->brush.blue, 0},
                                   {"alpha", pivot->brush.alpha, 0.25},
                                   {"fx", double(pivot->brush.fx), 5},
                                   {"radius x", pivot->radius_x, 2},
                                   {"radius y follows x", pivot->radius_y, 2},
                                   {"box x", pivot->box_x, 1},
                                   {"box y", pivot->box_y, 2},
                                   {"box depth", pivot->box_d, 6},
                                   {"pick mode", double(pivot->pick_mode), 3},
                                   {"obscurer by default", double(pivot->obscurer), 1},
                                   {"cull radius", pivot->cull_radius, -3},
                                   {"fade near", pivot->fade_near, 7},
                                   {"fade far", pivot->fade_far, 9},
                                   {"name", double(EntityName(pivot) == "pivot"), 1},
                                   {"class", double(EntityClass(mesh) == "Mesh"), 1},
                                   {"surface blend", double(GetSurface(mesh, 1)->brush.blend), 3}};
       }},
      {"entity queries and hierarchy",
       [] {
         auto root = CreatePivot();
         PositionEntity(root, 5, 6, 7);
         // Scale 2 on the root feeds the matrix and the transform checks below.
         ScaleEntity(root, 2, 2, 2);
         auto first = CreatePivot(root);
         auto second = CreatePivot();
         NameEntity(second, "second");
         PositionEntity(second, -3, 0, 0);
         // The child keeps its global x of -3, and the root counts two children with first at
         // index 1.
         EntityParent(second, root);  // keeps its global place
         std::vector<Check> checks{{"children", double(CountChildren(root)), 2},
                                   {"child 1", double(GetChild(root, 1) == first.get()), 1},
                                   {"found", double(FindChild(root, "second") == second.get()), 1},
                                   {"kept global x", EntityX(second, 1), -3},
                                   {"matrix translation x", GetMatElement(root, 3, 0), 5},
                                   {"matrix translation y", GetMatElement(root, 3, 1), 6},
                                   {"matrix scale", GetMatElement(root, 0, 0), 2}};
         // From root space to world: scale 2 then add the root's place, giving (2 + 5, 4 + 6, 6 +
         // 7) = (7, 10, 13).
         TFormPoint(1, 2, 3, root, nullptr);
         checks.push_back({"point x", TFormedX(), 7});
         checks.push_back({"point y", TFormedY(), 10});
         checks.push_back({"point z", TFormedZ(), 13});
         // Vectors take scale but no translation, so x is 1 * 2 = 2.
         TFormVector(1, 2, 3, root, nullptr);
         checks.push_back({"vector x", TFormedX(), 2});
         // From world into root space the normal is rescaled to unit length, so (0, 0, 5) comes
         // out with z 1.
         TFormNormal(0, 0, 5, nullptr, root);
         checks.push_back({"normal z", TFormedZ(), 1});
         auto origin = CreatePivot();
         auto left = CreatePivot();
         // The offset (-3, 0, 4) gives the 3-4-5 distance of 5.
         PositionEntity(left, -3, 0, 4);
         checks.push_back({"distance", EntityDistance(origin, left), 5});
         PositionEntity(left, -1, 0, 0);
         // Positive yaw turns toward -x: a target at (-1, 0, 0) gives 90.
         checks.push_back({"yaw toward -x", DeltaYaw(origin, left), 90});
         PositionEntity(left, 0, -1, 1);
         // Positive pitch looks down: (0, -1, 1) gives 45.
         checks.push_back({"pitch looking down", DeltaPitch(origin, left), 45});
         return checks;
       }},
      {"meshes",
       [] {
         auto parent = CreatePivot();
         auto cube = CreateCube(parent);  // a shared-pointer parent
         // The cube's base extent is 2, so scaling by 2, 3, 4 gives 4, 6, 8.
         ScaleMesh(cube, 2, 3, 4);
         std::vector<Check> checks{{"cube parent", double(GetParent(cube) == parent.get()), 1},
                                   {"width", MeshWidth(cube), 4},
                                   {"height", MeshHeight(cube), 6},
                                   {"depth", MeshDepth(cube), 8}};
         PositionMesh(cube, 1, 0, 0);
         // Fitting into a 2 x 4 x 6 box sets the size whatever the earlier scale and offset were.
         FitMesh(cube, 0, 0, 0, 2, 4, 6);
         checks.push_back({"fitted width", MeshWidth(cube), 2});
         checks.push_back({"fitted depth", MeshDepth(cube), 6});
         auto red = CreateBrush(255, 0, 0);
         // A second surface made with a brush, later found by that same brush.
         TSurface* added = CreateSurface(cube, red);
         checks.push_back({"surfaces", double(CountSurfaces(cube)), 2});
         checks.push_back({"second surface", double(GetSurface(cube, 2) == added), 1});
         checks.push_back({"found by brush", double(FindSurface(cube, red) == added), 1});
         auto empty = CreateMesh();
         // The first argument is the source and the second the destination, so the cube's 24
         // vertices land in the empty mesh's first surface.
         AddMesh(cube, empty);
         checks.push_back({"added into", double(CountVertices(GetSurface(empty, 1))), 24});
         // The copy's first surface is a different object from the cube's.
         auto copy = CopyMesh(cube);
         checks.push_back({"copy has own surfaces", double(GetSurface(copy, 1) != GetSurface(cube, 1)), 1});
         return checks;
       }},
      {"sprites",
       [] {
         auto parent = CreatePivot();
         auto sprite = CreateSprite(parent);
         ScaleSprite(sprite, 2, 3);
         // Handle offsets are stored as given, including the negative y.
         HandleSprite(sprite, 0.5f, -0.25f);
         RotateSprite(sprite, 30);
         SpriteViewMode(sprite, 2);
         return std::vector<Check>{{"parent", double(GetParent(sprite) == parent.get()), 1},
                                   {"scale x", sprite->scale_x, 2},
                                   {"scale y", sprite->scale_y, 3},
                                   {"handle x", sprite->handle_x, 0.5},
                                   {"handle y", sprite->handle_y, -0.25},
                                   {"angle", sprite->angle, 30},
                                   {"view mode", double(sprite->view_mode), 2}};
       }},
      {"surfaces",
       [] {
         auto mesh = CreateMesh();
         TSurface* surface = CreateSurface(mesh);
         // Only the first vertex gets u, v; the other two use the short overload.
         AddVertex(surface, 1, 2, 3, 0.25f, 0.5f);
         AddVertex(surface, 0, 0, 0);
         AddVertex(surface, 0, 1, 0);
         // Triangle corners index vertices from 0.
         AddTriangle(surface, 0, 1, 2);
         // Unlike entity colours, vertex colours read back on the 0..255 scale, while alpha stays
         // 0.25 as given.
         VertexColor(surface, 1, 255.0f, 0.0f, 127.5f, 0.25f);
         VertexNormal(surface, 2, 0, 0, -1);
         // The last argument picks coordinate set 1, which VertexU and VertexV read with their
         // third argument.
         VertexTexCoords(surface, 2, 0.75f, 0.125f, 0, 1);
         return std::vector<Check>{{"vertices", double(CountVertices(surface)), 3},
                                   {"triangles", double(CountTriangles(surface)), 1},
                                   {"x", VertexX(surface, 0), 1},
                                   {"y", VertexY(surface, 0), 2},
                                   {"z", VertexZ(surface, 0), 3},
                                   {"u", VertexU(surface, 0), 0.25},
                                   {"v", VertexV(surface, 0), 0.5},
                                   {"red", VertexRed(surface, 1), 255},
                                   {"blue", VertexBlue(surface, 1), 127.5},
                                   {"alpha", VertexAlpha(surface, 1), 0.25},
                                   {"nz", VertexNZ(surface, 2), -1},
                                   {"u of set 1", VertexU(surface, 2, 1), 0.75},
                                   {"v of set 1", VertexV(surface, 2, 1), 0.125},
                                   {"corner 1", double(TriangleVertex(surface, 0, 1)), 1},
                                   {"corner 2", double(TriangleVertex(surface, 0, 2)), 2}};
       }},
      {"textures",
       [] {
         // A bare texture object is enough here; none of these procedures need GL.
         auto texture = std::make_shared<TTexture>();
         TextureBlend(texture, 3);
         TextureCoords(texture, 1);
         // Texture scale is stored as its reciprocal: 2 and 4 become 0.5 and 0.25.
         ScaleTexture(texture, 2, 4);
         // Texture position is stored negated: 1 and 2 become -1 and -2.
         PositionTexture(texture, 1, 2);
         RotateTexture(texture, 30);
         SetCubeFace(texture, 3);
         SetCubeMode(texture, 2);
         // Appends a filter entry; ResetWorld clears the filters again.
         TextureFilter("abc", 4);
         return std::vector<Check>{{"blend", double(texture->blend), 3},
                                   {"coords", double(texture->coords), 1},
                                   {"u scale", texture->u_scale, 0.5},
                                   {"v scale", texture->v_scale, 0.25},
                                   {"u position", texture->u_pos, -1},
                                   {"v position", texture->v_pos, -2},
                                   {"angle", texture->angle, 30},
                                   {"cube face", double(texture->cube_face), 3},
                                   {"cube mode", double(texture->cube_mode), 2},
                                   {"filter text", double(filter_list.back()->text == "abc"), 1},
                                   {"filter flags", double(filter_list.back()->flags), 4}};
       }},
      {"brushes",
       [] {
         auto brush = CreateBrush(255, 127.5f, 0);
         auto texture = std::make_shared<TTexture>();
         // Frame 0 into layer 2; GetBrushTexture with no index reads layer 0, which stays empty.
         BrushTexture(brush, texture, 0, 2);
         BrushAlpha(brush, 0.5f);
         BrushBlend(brush, 3);
         BrushFX(brush, 6);
         BrushShininess(brush, 0.75f);
         auto pivot = CreatePivot();
         // A pivot has no surfaces, so the paint lands on the pivot's own brush.
         PaintEntity(pivot, brush);  // not a mesh: the entity's own brush takes the paint
         auto mesh = CreateMesh();
         TSurface* surface = CreateSurface(mesh);
         // The surface's brush takes the brush values, including alpha 0.5.
         PaintSurface(surface, brush);
         return std::vector<Check>{{"red", brush->red, 1},
                                   {"green", brush->green, 0.5},
                                   {"layer 2", double(GetBrushTexture(brush, 2) == texture), 1},
                                   {"layer 0 empty", double(GetBrushTexture(brush) == nullptr), 1},
                                   {"entity blend", double(GetEntityBrush(pivot)->blend), 3},
                                   {"entity fx", double(GetEntityBrush(pivot)->fx), 6},
                                   {"entity shine", GetEntityBrush(pivot)->shine, 0.75},
                                   {"surface alpha", GetSurfaceBrush(surface)->alpha, 0.5}};
       }},
      {"math",
       [] {
         // The same angle conventions as DeltaYaw and DeltaPitch above.
         return std::vector<Check>{{"yaw toward -x", VectorYaw(-1, 0, 0), 90},
                                   {"pitch looking down", VectorPitch(0, -1, 1), 45}};
       }},
  };
  // The world is reset after each group, so leftover cubes cannot be picked or hit in a later
  // group.
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.group);
    ExpectChecks(c.run());
    ResetWorld();
  }
}

TEST_F(ProcedureTest, EntityTextureOnAnyEntityTexturesItsOwnBrush) {
  auto texture = std::make_shared<TTexture>();
  auto pivot = CreatePivot();
  auto mesh = CreateMesh();
  // Both a pivot and a mesh are expected to texture their own brush.
  for (TEntity* entity : {static_cast<TEntity*>(pivot.get()), static_cast<TEntity*>(mesh.get())}) {
    SCOPED_TRACE(entity->EntityClass());
    EntityTexture(entity, texture, 0, 3);
    EXPECT_EQ(entity->brush.tex[3], texture);
    // Setting layer 3 makes the brush report 4 layers, one more than the highest index used.
    EXPECT_EQ(entity->brush.no_texs, 4);
    // A null texture empties the slot again.
    EntityTexture(entity, nullptr, 0, 3);
    EXPECT_EQ(entity->brush.tex[3], nullptr);
  }
}

// Each kind is copied under a new parent; the copy must be a new object of the same class, keep
// the place, and report the same class name.
TEST_F(ProcedureTest, CopyEntityRunsTheOverrideOfTheEntitysClass) {
  struct Case {
    const char* kind;
    std::function<std::shared_ptr<TEntity>()> make;
    std::function<bool(const TEntity*)> is_kind;
  };
  const Case cases[] = {
      {"Pivot", [] { return CreatePivot(); }, [](const TEntity* e) { return dynamic_cast<const TPivot*>(e); }},
      {"Camera", [] { return CreateCamera(); }, [](const TEntity* e) { return dynamic_cast<const TCamera*>(e); }},
      {"Light", [] { return CreateLight(); }, [](const TEntity* e) { return dynamic_cast<const TLight*>(e); }},
      {"Mesh", [] { return CreateCube(); }, [](const TEntity* e) { return dynamic_cast<const TMesh*>(e); }},
      {"Sprite", [] { return CreateSprite(); }, [](const TEntity* e) { return dynamic_cast<const TSprite*>(e); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto parent = CreatePivot();
    auto original = c.make();
    ASSERT_NE(original, nullptr);
    // The copy is expected to keep local z 3 even though it gets a new parent.
    PositionEntity(original, 1, 2, 3);
    auto copy = CopyEntity(original, parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_TRUE(c.is_kind(copy.get()));
    EXPECT_EQ(EntityClass(copy), c.kind);
    EXPECT_EQ(GetParent(copy), parent.get());
    EXPECT_FLOAT_EQ(EntityZ(copy), 3.0f);
    // The reset clears each kind's leftovers, such as the camera or light lists, before the next
    // kind.
    ResetWorld();
  }
  // The camera copy renders too: it joins camera_list; freeing it runs the camera's own version.
  auto camera = CreateCamera();
  // No parent given, so the copy sits at the top level.
  auto copy = CopyEntity(camera);
  EXPECT_EQ(camera_list.size(), 2u);
  // Freeing the copy must remove only the copy from camera_list, leaving the original camera.
  FreeEntity(copy);
  ASSERT_EQ(camera_list.size(), 1u);
  EXPECT_EQ(camera_list.front(), camera);
}

// Each flag frees one kind of object, and the calls with no arguments empty both lists.
TEST_F(ProcedureTest, ClearWorldFreesWhatItsFlagsName) {
  auto texture = std::make_shared<TTexture>();
  // Pushed straight into texture_list so ClearWorld has a texture to free without needing GL.
  texture_list.push_back(texture);
  CreatePivot();
  // The middle flag frees neither entities nor textures.
  ClearWorld(0, 1, 0);
  EXPECT_EQ(entity_list.size(), 1u);
  EXPECT_EQ(texture_list.size(), 1u);
  // The first flag frees entities only; the texture survives.
  ClearWorld(1, 0, 0);
  EXPECT_TRUE(entity_list.empty());
  EXPECT_EQ(texture_list.size(), 1u);
  CreatePivot();
  ClearWorld();
  EXPECT_TRUE(entity_list.empty());
  EXPECT_TRUE(texture_list.empty());
}

// Every call gets a null where an object belongs and must give back 0 or a null pointer without
// touching anything else.
TEST_F(ProcedureTest, NullObjectsAreHarmless) {
  auto pivot = CreatePivot();
  PositionEntity(pivot, 1, 2, 3);
  struct Case {
    const char* call;
    std::function<double()> run;
  };
  // Calls that return pointers are turned into 0 or 1 with a null comparison, and strings are
  // measured by length.
  const Case cases[] = {
      {"PositionEntity", [] { return PositionEntity(nullptr, 1, 2, 3); }},
      {"EntityX", [] { return EntityX(nullptr, 1); }},
      {"GetMatElement", [] { return GetMatElement(nullptr, 3, 0); }},
      {"CopyEntity", [] { return double(CopyEntity(nullptr) != nullptr); }},
      {"FreeEntity", [] { return FreeEntity(nullptr); }},
      {"EntityName", [] { return double(EntityName(nullptr).size()); }},
      {"GetChild", [] { return double(GetChild(nullptr, 1) != nullptr); }},
      {"EntityDistance", [&pivot] { return EntityDistance(nullptr, pivot); }},
      {"EntityInView of no entity", [] { return EntityInView(nullptr, CreateCamera()); }},
      {"EntityInView through no camera", [&pivot] { return EntityInView(pivot, nullptr); }},
      {"CameraProject", [] { return CameraProject(nullptr, 0, 0, 1); }},
      {"CameraPick", [] { return double(CameraPick(nullptr, 1, 1) != nullptr); }},
      {"EntityPick", [] { return double(EntityPick(nullptr, 10) != nullptr); }},
      {"EntityVisible", [&pivot] { return EntityVisible(nullptr, pivot); }},
      {"LightColor", [] { return LightColor(nullptr, 1, 2, 3); }},
      {"CopyMesh", [] { return double(CopyMesh(nullptr) != nullptr); }},
      {"AddMesh", [] { AddMesh(nullptr, CreateMesh()); return double(CountSurfaces(nullptr)); }},
      {"AddMesh into nothing", [] { AddMesh(CreateCube(), nullptr); return 0.0; }},
      {"CreateSurface", [] { return double(CreateSurface(nullptr) != nullptr); }},
      {"MeshWidth", [] { return MeshWidth(nullptr); }},
      {"ScaleSprite", [] { return ScaleSprite(nullptr, 2, 2); }},
      {"AddVertex", [] { return AddVertex(nullptr, 1, 2, 3); }},
      {"VertexX", [] { return VertexX(nullptr, 0); }},
      {"FreeTexture", [] { FreeTexture(nullptr); return double(TextureWidth(nullptr)); }},
      {"TextureName", [] { return double(TextureName(nullptr).size()); }},
      {"GetBrushTexture", [] { return double(GetBrushTexture(nullptr) != nullptr); }},
      {"BrushColor", [] { return BrushColor(nullptr, 1, 2, 3); }},
      {"GetEntityBrush", [] { return double(GetEntityBrush(nullptr) != nullptr); }},
      {"PaintEntity with no brush", [&pivot] { return PaintEntity(pivot, nullptr); }},
      {"EntityType", [] { return EntityType(nullptr, 3); }},
      {"GetEntityType", [] { return GetEntityType(nullptr); }},
      {"ResetEntity", [] { return ResetEntity(nullptr); }},
      {"EntityCollided", [] { return double(EntityCollided(nullptr, 1) != nullptr); }},
      {"CountCollisions", [] { return CountCollisions(nullptr); }},
      {"CollisionNZ", [] { return CollisionNZ(nullptr, 1); }},
      {"CollisionEntity", [] { return double(CollisionEntity(nullptr, 1) != nullptr); }},
      {"CollisionSurface", [] { return double(CollisionSurface(nullptr, 1) != nullptr); }},
      {"CollisionTriangle", [] { return CollisionTriangle(nullptr, 1); }},
  };
  // Every case runs under its own trace and must yield exactly 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.run(), 0.0);
  }
  // The entity passed alongside is left as it was.
  EXPECT_FLOAT_EQ(EntityX(pivot), 1.0f);
  EXPECT_FLOAT_EQ(EntityZ(pivot), 3.0f);
}

// --- With graphics --------------------------------------------------------------------------------

TEST_F(ProcedureTest, ProjectedValuesComeFromTheLastProjectingCamera) {
  // Needs a real window because projection and picking use the matrices set by RenderWorld.
  QV_PROCEDURE_GL();
  auto full = CreateCamera();
  auto corner = CreateCamera();
  // Same 4:3 shape at half size in the top-left corner; clear mode 0, 0 keeps it from clearing
  // over the full camera's image.
  CameraViewport(corner, 0, 0, 160, 120);  // half size, same 4:3 view
  CameraClsMode(corner, 0, 0);
  // Rendering sets up each camera's projection, which CameraProject then uses.
  RenderWorld();
  struct Case {
    TCamera* camera;
    float x, y;
  };
  // With a 90 degree view, x / z = 0.5 lands half way from centre to the right edge. For the full
  // view that is 160 + 80 = 240, and for the corner 80 + 40 = 120. The third case shows the full
  // camera's values are back after the corner projected.
  const Case cases[] = {
      {full.get(), 240, 120},  // (5, 0, 10) is half way to the right edge of a 90 degree view
      {corner.get(), 120, 60},
      {full.get(), 240, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera == full.get() ? "full" : "corner");
    CameraProject(c.camera, 5, 0, 10);
    EXPECT_NEAR(ProjectedX(), c.x, 1e-2);
    EXPECT_NEAR(ProjectedY(), c.y, 1e-2);
    EXPECT_GT(ProjectedZ(), 0.0f);
    EXPECT_LT(ProjectedZ(), 1.0f);
  }
}

TEST_F(ProcedureTest, EntityInViewIsTheTruncatedInViewDistance) {
  QV_PROCEDURE_GL();
  auto camera = CreateCamera();  // near plane at 1, looking along +z
  RenderWorld();
  struct Case {
    float x, z, radius;
    // Example: z 3, near plane 1 and radius 0.75 give 2.75, truncated to 2.
    int expected;  // z - near + radius, toward zero; 0 outside the view
  };
  const Case cases[] = {
      {0, 1.2f, 0.3f, 0},    // 0.5
      {0, 3.0f, 0.75f, 2},   // 2.75
      {0, 5.2f, 0.6f, 4},    // 4.8
      {0, 20.4f, 1.0f, 20},  // 20.4
      {0, -5.0f, 1.0f, 0},   // behind the camera
      {100, 10.0f, 1.0f, 0}, // off to the side
      // Larger than any int: the conversion would be undefined, so it stops at the largest int.
      {0, 5.0f, 1e30f, std::numeric_limits<int>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " z " << c.z << " radius " << c.radius);
    // A fresh pivot per case, freed afterwards, so only one is ever in view.
    auto pivot = CreatePivot();
    PositionEntity(pivot, c.x, 0, c.z);
    // The cull radius is the radius added in the view distance.
    MeshCullRadius(pivot, c.radius);
    EXPECT_EQ(EntityInView(pivot, camera), c.expected);
    FreeEntity(pivot);
  }
}

TEST_F(ProcedureTest, CameraPickGoesThroughTheWindowPoint) {
  QV_PROCEDURE_GL();
  auto camera = CreateCamera();
  auto cube = CreateCube();
  PositionEntity(cube, 0, 0, 10);
  EntityPickMode(cube, 2);
  RenderWorld();
  const int w = testsupport::kGlTestWindowWidth, h = testsupport::kGlTestWindowHeight;
  // The window centre sends the ray along +z onto the near face at z 9.
  EXPECT_EQ(CameraPick(camera, w / 2.0f, h / 2.0f), cube.get());
  EXPECT_NEAR(PickedZ(), 9.0f, 1e-3);
  // Ten pixels from the top the ray passes well above a cube that is 2 units tall at z 9.
  EXPECT_EQ(CameraPick(camera, w / 2.0f, 10.0f), nullptr);  // above the cube
}

TEST_F(ProcedureTest, TextureProceduresAlwaysGiveANewOrCachedTexture) {
  QV_PROCEDURE_GL();
  auto first = CreateTexture(8, 4);
  // The same size with flags 1 and 2 frames must give a separate texture, not the first one
  // refilled.
  auto second = CreateTexture(8, 4, 1, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(TextureWidth(first), 8);
  EXPECT_EQ(TextureHeight(first), 4);
  EXPECT_EQ(first->no_frames, 1);  // not refilled by the second call
  EXPECT_EQ(second->no_frames, 2);

  // The process id in the folder name keeps parallel runs from sharing files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qv_procedures_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "strip.png").string();
  ASSERT_TRUE(WriteSolidPng(file, 8, 4));
  auto loaded = LoadTexture(file, 1);
  // Flags 2, 4 x 4 frames starting at 0, two frames cut from the 8 x 4 strip.
  auto animated = LoadAnimTexture(file, 2, 4, 4, 0, 2);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(animated, nullptr);
  EXPECT_NE(loaded, animated);
  EXPECT_EQ(loaded->no_frames, 1);
  EXPECT_EQ(animated->no_frames, 2);
  // A second load with the same file and flags returns the cached object.
  EXPECT_EQ(LoadTexture(file, 1), loaded);  // same file and settings: the cached one
  EXPECT_EQ(LoadTexture((folder / "missing.png").string()), nullptr);
  FreeTexture(loaded);
  // Freeing releases the GL names while the shared pointer keeps the object readable.
  EXPECT_FALSE(loaded->HasGLNames());
  std::filesystem::remove_all(folder);
}

TEST_F(ProcedureTest, GraphicsAndOverlayProceduresOpenTheWindowAndDrawText) {
  QV_PROCEDURE_GL();
  const int w = testsupport::kGlTestWindowWidth, h = testsupport::kGlTestWindowHeight;
  EXPECT_EQ(platform::GraphicsWidth(), w);
  EXPECT_EQ(platform::GraphicsHeight(), h);
  // The Graphics3D call in OpenGl gave only width and height, so these are the procedure's
  // defaults.
  EXPECT_FALSE(platform::GraphicsFullScreen());  // a window unless asked otherwise
  EXPECT_EQ(TGlobal::screen_depth, 0);
  EXPECT_EQ(TGlobal::screen_mode, 2);
  EXPECT_EQ(TGlobal::screen_rate, 60);

  GLint polygon_mode[2] = {};
  // With no argument Wireframe turns line mode on; 0 restores filled polygons.
  Wireframe();
  glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
  EXPECT_EQ(polygon_mode[0], GL_LINE);
  Wireframe(0);
  glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
  EXPECT_EQ(polygon_mode[0], GL_FILL);

  // Text lights pixels just below and right of its window point (top-left origin).
  BeginPlen2D();
  // Clears to a dark background so only the text counts as lit.
  platform::Cls();
  Text(40, 30, "HI");
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  // Packing alignment 1 keeps rows tightly packed, matching the row * w * 4 indexing below.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  // glReadPixels returns rows bottom-up; h - 1 - row below turns each into a top-left y.
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  int left = w, top = h, count = 0;
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &pixels[(static_cast<size_t>(row) * w + x) * 4];
      // A pixel counts as lit when any channel reaches 128.
      if (p[0] < 128 && p[1] < 128 && p[2] < 128) continue;
      left = std::min(left, x);
      top = std::min(top, h - 1 - row);
      ++count;
    }
  }
  // Drawing is ended only after the back buffer has been read.
  EndPlen2D();
  // More than 20 lit pixels, with the leftmost and topmost lit pixels within 3 of the point (40,
  // 30).
  EXPECT_GT(count, 20);
  EXPECT_GE(left, 40);
  EXPECT_LE(left, 43);
  EXPECT_GE(top, 30);
  EXPECT_LE(top, 33);
  // Earlier errors were drained in OpenGl, so any error here comes from this test's calls.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
