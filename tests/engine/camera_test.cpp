// Tests of cameras: creation, viewport, clearing, fog, projection and jitter, point projection,
// frustum culling, copies, order and freeing, and cameras that cannot render.
#include "engine/camera.h"

#include <cmath>
#include <limits>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/global.h"
#include "engine/mesh.h"
#include "engine/surface.h"
#include "platform/graphics.h"
#include "support/gl_test_window.h"
#include "tests/engine/entity_world_fixture.h"

namespace {

// GL_NO_ERROR under a typed name, used by the checks that GL raised no error.
constexpr GLenum kNoError = GL_NO_ERROR;

// TGlobal screen size and antialias settings are shared state. SetUp fits them to the test window
// and TearDown puts the size back and switches antialiasing off, so one test's values do not reach
// the next.
class CameraTest : public EntityWorld {
 protected:
  void SetUp() override {
    EntityWorld::SetUp();
    saved_width_ = TGlobal::screen_width;
    saved_height_ = TGlobal::screen_height;
    SetScreen(testsupport::kGlTestWindowWidth, testsupport::kGlTestWindowHeight);
    TGlobal::aa_enabled = 0;
    TGlobal::aa_pass = 0;
  }
  void TearDown() override {
    EntityWorld::TearDown();
    TGlobal::screen_width = saved_width_;
    TGlobal::screen_height = saved_height_;
    TGlobal::aa_enabled = 0;
    TGlobal::aa_pass = 0;
  }

  // Only writes the globals; CreateCamera reads them, so this must come before creating a camera.
  static void SetScreen(int width, int height) {
    TGlobal::screen_width = width;
    TGlobal::screen_height = height;
  }

  // Opens the shared window and forgets errors left by earlier tests.
  static bool OpenGl() {
    // Drains earlier errors so that each test's final glGetError check sees only its own calls.
    if (!testsupport::OpenGlTestWindow()) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    // Scissoring is switched on so that clears stay inside the box Update sets; the clear test
    // depends on it.
    glEnable(GL_SCISSOR_TEST);
    return true;
  }

  // Reads GL's current projection matrix, column-major, so m[0] and m[5] are the x and y scales.
  static std::vector<float> ProjectionMatrix() {
    std::vector<float> m(16);
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    return m;
  }

  // A pivot placed at a point with a cull radius, used as the sphere for the frustum checks.
  static std::shared_ptr<TPivot> Sphere(Placement at, float radius) {
    auto pivot = Pivot();
    pivot->PositionEntity(at.x, at.y, at.z, 0);
    pivot->MeshCullRadius(radius);
    return pivot;
  }

 private:
  int saved_width_ = 0;
  int saved_height_ = 0;
};

// Skips the test when no GL window can be opened.
#define QV_CAMERA_GL()                                   \
  do {                                                   \
    if (!OpenGl()) QV_SKIP_NO_GRAPHICS() << "no OpenGL"; \
  } while (false)

// Counts occurrences rather than testing membership, so a camera entered twice shows up.
int CountCameras(const TCamera* camera) {
  int count = 0;
  for (const auto& item : camera_list) count += item.get() == camera ? 1 : 0;
  return count;
}

// A new camera's viewport covers the whole 800 x 600 screen. Its global x of 3 comes from the
// parent.
TEST_F(CameraTest, CreateCameraCoversTheScreenAndEntersBothLists) {
  SetScreen(800, 600);
  auto parent = Pivot();
  parent->PositionEntity(3, 0, 0, 0);
  auto camera = TCamera::CreateCamera(parent.get());
  EXPECT_EQ(camera->EntityClass(), "Camera");
  EXPECT_EQ(camera->vx, 0);
  EXPECT_EQ(camera->vy, 0);
  EXPECT_EQ(camera->vwidth, 800);
  EXPECT_EQ(camera->vheight, 600);
  EXPECT_EQ(CountInList(entity_list, camera.get()), 1);
  EXPECT_EQ(CountCameras(camera.get()), 1);
  EXPECT_EQ(camera->GetParent(), parent.get());
  EXPECT_FLOAT_EQ(camera->EntityX(1), 3.0f);
}

// vy = screen height - height - y, for example 600 - 50 - 20 = 530. With extreme arguments the
// difference leaves the int range, and vy saturates: a y of INT_MIN gives INT_MAX, and INT_MAX
// twice gives INT_MIN.
TEST_F(CameraTest, ViewportYIsGivenFromTheTopAndKeptFromTheBottom) {
  SetScreen(800, 600);
  constexpr int kIntMin = std::numeric_limits<int>::min(), kIntMax = std::numeric_limits<int>::max();
  struct Case {
    int x, y, width, height;
    int expected_vy;
  };
  const Case cases[] = {
      {0, 0, 400, 300, 300},   // the top-left quarter
      {0, 300, 400, 300, 0},   // the bottom-left quarter
      {10, 20, 100, 50, 530},  // 600 - 50 - 20
      {0, 0, 800, 600, 0},
      // Arguments whose difference leaves the int range end at its nearest limit.
      {0, kIntMin, 100, 100, kIntMax},
      {0, kIntMax, 100, kIntMax, kIntMin},
  };
  auto camera = TCamera::CreateCamera(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    camera->CameraViewport(c.x, c.y, c.width, c.height);
    EXPECT_EQ(camera->vx, c.x);
    EXPECT_EQ(camera->vy, c.expected_vy);
    EXPECT_EQ(camera->vwidth, c.width);
    EXPECT_EQ(camera->vheight, c.height);
  }
}

// The test window is 240 high, so y 10 and height 100 give a bottom of 240 - 100 - 10 = 130.
// Viewport, scissor and the camera's record must all agree.
TEST_F(CameraTest, UpdateSetsAndRecordsViewportAndScissor) {
  QV_CAMERA_GL();
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraViewport(20, 10, 200, 100);
  ASSERT_EQ(camera->Update(), 0);
  GLint viewport[4] = {};
  GLint scissor[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  const int expected[4] = {20, 240 - 100 - 10, 200, 100};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(viewport[i], expected[i]);
    EXPECT_EQ(scissor[i], expected[i]);
    EXPECT_EQ(camera->viewport[i], expected[i]);
  }
  EXPECT_EQ(camera->view_ready, 1);
  EXPECT_EQ(glGetError(), kNoError);
}

// m[0] equals the zoom and m[5] equals zoom times 4/3. In mode 2 the box spans the perspective
// near plane, so near 0.5 gives a half width of 0.5 and m[0] = 2. Mode 0 leaves the z and w
// diagonal at 1. The camera's proj_mat must match GL.
TEST_F(CameraTest, ProjectionFollowsZoomRangeAndMode) {
  QV_CAMERA_GL();
  // On a 4:3 viewport with zoom 1 the near plane is 2 wide (90 degrees across) and 1.5 high.
  struct Case {
    int mode;
    float zoom, near_distance, far_distance;
    float m0, m5;  // x and y scale of the projection
  };
  const Case cases[] = {
      {1, 1.0f, 1.0f, 1000.0f, 1.0f, 4.0f / 3.0f},
      {1, 2.0f, 1.0f, 1000.0f, 2.0f, 8.0f / 3.0f},  // doubling zoom halves tan of the half angles
      {1, 1.0f, 0.1f, 20.0f, 1.0f, 4.0f / 3.0f},
      {2, 1.0f, 1.0f, 1000.0f, 1.0f, 4.0f / 3.0f},  // ortho spans the perspective near plane
      {2, 1.0f, 0.5f, 100.0f, 2.0f, 8.0f / 3.0f},
      {0, 1.0f, 1.0f, 1000.0f, 1.0f, 1.0f},
  };
  auto camera = TCamera::CreateCamera(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " zoom " << c.zoom << " near " << c.near_distance);
    camera->CameraProjMode(c.mode);
    camera->CameraZoom(c.zoom);
    camera->CameraRange(c.near_distance, c.far_distance);
    ASSERT_EQ(camera->Update(), 0);
    const std::vector<float> m = ProjectionMatrix();
    const double n = c.near_distance, f = c.far_distance;
    EXPECT_NEAR(m[0], c.m0, 1e-5);
    EXPECT_NEAR(m[5], c.m5, 1e-5);
    EXPECT_NEAR(m[8], 0.0, 1e-6);
    EXPECT_NEAR(m[9], 0.0, 1e-6);
    if (c.mode == 1) {
      EXPECT_NEAR(m[10], -(f + n) / (f - n), 1e-5);
      EXPECT_NEAR(m[11], -1.0, 1e-6);
      EXPECT_NEAR(m[14], -2.0 * f * n / (f - n), 1e-4);
      EXPECT_NEAR(m[15], 0.0, 1e-6);
    } else if (c.mode == 2) {
      EXPECT_NEAR(m[10], -2.0 / (f - n), 1e-6);
      EXPECT_NEAR(m[11], 0.0, 1e-6);
      EXPECT_NEAR(m[14], -(f + n) / (f - n), 1e-5);
      EXPECT_NEAR(m[15], 1.0, 1e-6);
    } else {
      EXPECT_NEAR(m[10], 1.0, 1e-6);
      EXPECT_NEAR(m[15], 1.0, 1e-6);
    }
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(static_cast<float>(camera->proj_mat[i]), m[i]);
  }
  // The vertical half-angle has tan 0.75 (1.5 / 2), giving about 73.74 degrees.
  camera->CameraProjMode(1);
  camera->CameraZoom(1.0f);
  EXPECT_NEAR(camera->FieldOfViewY(), 2.0 * std::atan(0.75) * 180.0 / M_PI, 1e-4);
  EXPECT_EQ(glGetError(), kNoError);
}

// The camera matrix multiplied by mod_mat must be the identity, with mod_mat read column-major as
// 4 * k + c.
TEST_F(CameraTest, ViewMatrixIsTheInverseOfTheCameraPlacement) {
  QV_CAMERA_GL();
  auto camera = TCamera::CreateCamera(nullptr);
  camera->PositionEntity(1, 2, 3, 0);
  camera->RotateEntity(20, 30, 0, 0);
  ASSERT_EQ(camera->Update(), 0);
  // modelview x camera matrix (row-vector order: camera first) is the identity.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += double(camera->mat.grid[r][k]) * camera->mod_mat[4 * k + c];
      EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-5) << r << "," << c;
    }
  }
  EXPECT_EQ(glGetError(), kNoError);
}

// A 90-degree horizontal view puts x = z on the right edge, and 4:3 puts y = 0.75 z on the top
// edge. So (0, 7.5, 10) maps to y 0 and (0, -3.75, 10) to half way down the lower half, 450.
// Pixels are relative to the viewport, so a 400 x 300 viewport has its centre at 200, 150.
TEST_F(CameraTest, CameraProjectGivesPixelsFromTheViewportTopLeft) {
  QV_CAMERA_GL();
  SetScreen(800, 600);
  struct Case {
    const char* name;
    int vx, vy, vwidth, vheight;  // CameraViewport arguments
    Placement camera_at;
    float camera_yaw;
    Placement point;
    float x, y;  // expected pixels
  };
  const Case cases[] = {
      {"centre of the full window", 0, 0, 800, 600, {0, 0, 0}, 0, {0, 0, 10}, 400, 300},
      {"right edge at 45 degrees", 0, 0, 800, 600, {0, 0, 0}, 0, {10, 0, 10}, 800, 300},
      {"half way left", 0, 0, 800, 600, {0, 0, 0}, 0, {-5, 0, 10}, 200, 300},
      {"top edge (y down)", 0, 0, 800, 600, {0, 0, 0}, 0, {0, 7.5f, 10}, 400, 0},
      {"bottom quarter", 0, 0, 800, 600, {0, 0, 0}, 0, {0, -3.75f, 10}, 400, 450},
      {"moved camera", 0, 0, 800, 600, {5, 1, -2}, 0, {5, 1, 8}, 400, 300},
      {"camera turned toward -x", 0, 0, 800, 600, {0, 0, 0}, 90, {-10, 0, 0}, 400, 300},
      {"sub-viewport centre", 100, 50, 400, 300, {0, 0, 0}, 0, {0, 0, 10}, 200, 150},
      {"sub-viewport top-left", 100, 50, 400, 300, {0, 0, 0}, 0, {-10, 7.5f, 10}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto camera = TCamera::CreateCamera(nullptr);
    camera->CameraViewport(c.vx, c.vy, c.vwidth, c.vheight);
    camera->PositionEntity(c.camera_at.x, c.camera_at.y, c.camera_at.z, 0);
    camera->RotateEntity(0, c.camera_yaw, 0, 0);
    ASSERT_EQ(camera->Update(), 0);
    camera->CameraProject(c.point.x, c.point.y, c.point.z);
    EXPECT_NEAR(TCamera::ProjectedX(), c.x, 1e-2);
    EXPECT_NEAR(TCamera::ProjectedY(), c.y, 1e-2);
    EXPECT_GT(TCamera::ProjectedZ(), 0.0f);
    EXPECT_LT(TCamera::ProjectedZ(), 1.0f);
    camera->FreeEntity();
  }
  // Depth runs from 0 at the near plane to 1 at the far plane.
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraRange(1, 100);
  ASSERT_EQ(camera->Update(), 0);
  camera->CameraProject(0, 0, 1);
  EXPECT_NEAR(TCamera::ProjectedZ(), 0.0f, 1e-5);
  camera->CameraProject(0, 0, 100);
  EXPECT_NEAR(TCamera::ProjectedZ(), 1.0f, 1e-5);
  EXPECT_EQ(glGetError(), kNoError);
}

// Each case first fills the 320-wide window with green and depth 0.25 and turns depth writes off.
// The camera covers the left 160 pixels, so pixel 80 shows what it cleared and pixel 240 must keep
// green and 0.25. A value other than 1 leaves that clear off.
TEST_F(CameraTest, ClearModesClearOnlyWhatIsSwitchedOn) {
  QV_CAMERA_GL();
  struct Case {
    int color, zbuffer;
    bool colour_cleared, depth_cleared;
  };
  const Case cases[] = {
      {1, 1, true, true},  {1, 0, true, false}, {0, 1, false, true},
      {0, 0, false, false}, {2, 1, false, true},  // only 1 counts as on
      {1, 2, true, false},
  };
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraClsColor(255, 0, 0);
  // The left half only: the right half shows that clears stay inside the viewport.
  camera->CameraViewport(0, 0, 160, 240);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "CameraClsMode(" << c.color << ", " << c.zbuffer << ")");
    glScissor(0, 0, 320, 240);
    glViewport(0, 0, 320, 240);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glDepthMask(GL_FALSE);  // a depth clear must switch writing back on

    camera->CameraClsMode(c.color, c.zbuffer);
    ASSERT_EQ(camera->Update(), 0);

    std::vector<uint8_t> inside, outside;
    ASSERT_TRUE(platform::ReadPixels(80, 120, 1, 1, inside));
    ASSERT_TRUE(platform::ReadPixels(240, 120, 1, 1, outside));
    EXPECT_EQ(inside[0], c.colour_cleared ? 255 : 0);
    EXPECT_EQ(inside[1], c.colour_cleared ? 0 : 255);
    EXPECT_EQ(outside[1], 255);
    float depth_inside = -1.0f, depth_outside = -1.0f;
    glScissor(0, 0, 320, 240);
    glReadPixels(80, 120, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth_inside);
    glReadPixels(240, 120, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth_outside);
    EXPECT_NEAR(depth_inside, c.depth_cleared ? 1.0f : 0.25f, 1e-3);
    EXPECT_NEAR(depth_outside, 0.25f, 1e-3);
  }
  glDepthMask(GL_TRUE);
  EXPECT_EQ(glGetError(), kNoError);
}

// Fog colour arguments are divided by 255, so 51 gives 0.2.
TEST_F(CameraTest, FogIsLinearWithTheCameraRangeAndColour) {
  QV_CAMERA_GL();
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraFogMode(1);
  camera->CameraFogRange(5, 50);
  camera->CameraFogColor(255, 51, 0);
  ASSERT_EQ(camera->Update(), 0);
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  GLint mode = 0;
  glGetIntegerv(GL_FOG_MODE, &mode);
  EXPECT_EQ(mode, GL_LINEAR);
  GLfloat start = 0, end = 0, colour[4] = {};
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  glGetFloatv(GL_FOG_COLOR, colour);
  EXPECT_FLOAT_EQ(start, 5.0f);
  EXPECT_FLOAT_EQ(end, 50.0f);
  EXPECT_NEAR(colour[0], 1.0f, 1e-6);
  EXPECT_NEAR(colour[1], 0.2f, 1e-6);
  EXPECT_NEAR(colour[2], 0.0f, 1e-6);

  camera->CameraFogMode(0);
  ASSERT_EQ(camera->Update(), 0);
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  EXPECT_EQ(glGetError(), kNoError);
}

// Entry 3 of jitter is set to (0.5, 0.25) pixels. Across 320 and 240 pixels that gives m[8] = -2 *
// 0.5 / 320 and m[9] = -2 * 0.25 / 240. The x scale m[0] stays 1.
TEST_F(CameraTest, AntiAliasPassShiftsTheProjectionByItsJitter) {
  QV_CAMERA_GL();
  auto camera = TCamera::CreateCamera(nullptr);  // 320 x 240
  jitter[3][0] = 0.5f;
  jitter[3][1] = 0.25f;
  struct Case {
    int enabled, pass;
    float m8, m9;  // (r + l) / (r - l) and (t + b) / (t - b) after the shift
  };
  const Case cases[] = {
      {0, 3, 0.0f, 0.0f},                              // off: no jitter
      {1, 3, -2.0f * 0.5f / 320, -2.0f * 0.25f / 240},  // a shift of a fraction of a pixel
      {1, 99, 0.0f, 0.0f},                             // a pass outside the table: none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "aa " << c.enabled << " pass " << c.pass);
    TGlobal::aa_enabled = c.enabled;
    TGlobal::aa_pass = c.pass;
    ASSERT_EQ(camera->Update(), 0);
    const std::vector<float> m = ProjectionMatrix();
    EXPECT_NEAR(m[8], c.m8, 1e-6);
    EXPECT_NEAR(m[9], c.m9, 1e-6);
    EXPECT_NEAR(m[0], 1.0f, 1e-5);
  }
  // Resets the shared table so later tests start without jitter.
  jitter[3][0] = jitter[3][1] = 0.0f;
  EXPECT_EQ(glGetError(), kNoError);
}

// The result is the distance in front of the near plane plus the radius: z 10 with radius 1 gives
// 9 + 1 = 10, and z 1.3 with radius 0.5 gives 0.3 + 0.5 = 0.8. At x 10.5 the centre lies 0.5 /
// sqrt(2) ~ 0.35 outside the plane x = z, which a radius of 1 still reaches.
TEST_F(CameraTest, EntityInFrustumTellsInsideOutsideAndBehind) {
  QV_CAMERA_GL();
  struct Case {
    const char* name;
    Placement at;
    float radius;
    float expected;  // 0 outside; else the near-plane distance plus the radius
  };
  // Range 1 .. 1000, 90 degrees across a 4:3 view.
  const Case cases[] = {
      {"straight ahead", {0, 0, 10}, 1, 10},
      {"just past the near plane", {0, 0, 1.3f}, 0.5f, 0.8f},
      {"behind the camera", {0, 0, -10}, 1, 0},
      {"behind but reaching the near plane", {0, 0, 0.5f}, 1, 0.5f},
      {"beyond the far plane", {0, 0, 1200}, 1, 0},
      {"far off to the right", {50, 0, 10}, 1, 0},
      {"overlapping the right edge", {10.5f, 0, 10}, 1, 10},
      {"above the top edge", {0, 9, 10}, 1, 0},
      {"below the bottom edge", {0, -9, 10}, 1, 0},
      {"a point sphere inside", {1, 1, 10}, 0, 9},
  };
  auto camera = TCamera::CreateCamera(nullptr);
  ASSERT_EQ(camera->Update(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sphere = Sphere(c.at, c.radius);
    EXPECT_NEAR(camera->EntityInFrustum(sphere.get()), c.expected, 1e-4);
    EXPECT_NEAR(camera->EntityInView(sphere.get()), c.expected, 1e-4);
    sphere->FreeEntity();
  }
  // Turned around, the camera sees what was behind it.
  auto behind = Sphere({0, 0, -10}, 1);
  // After the 180-degree turn the sphere at z -10 is 9 past the near plane, so it gives 9 + 1 =
  // 10. A null entity gives 0.
  camera->TurnEntity(0, 180, 0, 0);
  ASSERT_EQ(camera->Update(), 0);
  EXPECT_NEAR(camera->EntityInFrustum(behind.get()), 10.0f, 1e-4);
  EXPECT_EQ(camera->EntityInFrustum(nullptr), 0.0f);
  EXPECT_EQ(glGetError(), kNoError);
}

// The vertex bounds 10 .. 12, -1 .. 1 and 9 .. 11 centre the sphere at (11, 0, 10), 9 past the
// near plane, which with radius 1 gives 10. Moving the mesh by -20 on z puts that centre behind
// the camera.
TEST_F(CameraTest, MeshSphereIsCentredOnItsBounds) {
  QV_CAMERA_GL();
  auto camera = TCamera::CreateCamera(nullptr);
  ASSERT_EQ(camera->Update(), 0);
  // The mesh's origin sits behind the near plane; its geometry is ahead and to the right.
  auto mesh = TMesh::CreateMesh(nullptr);
  TSurface* surface = mesh->CreateSurface(nullptr);
  surface->AddVertex(10, -1, 9, 0, 0, 0);
  surface->AddVertex(12, 1, 11, 0, 0, 0);
  mesh->MeshCullRadius(1);
  EXPECT_NEAR(camera->EntityInView(mesh.get()), 10.0f, 1e-4);  // centre (11, 0, 10)
  mesh->PositionEntity(0, 0, -20, 0);
  EXPECT_EQ(camera->EntityInFrustum(mesh.get()), 0.0f);
  EXPECT_EQ(glGetError(), kNoError);
}

// A negative scale mirrors a mesh; its sphere must keep the size of the largest magnitude, or a
// mirrored mesh is culled while it is in view.
TEST_F(CameraTest, MirroredMeshKeepsItsCullRadius) {
  QV_CAMERA_GL();
  auto camera = TCamera::CreateCamera(nullptr);
  ASSERT_EQ(camera->Update(), 0);
  struct Case {
    float sx, sy, sz;
    float expected;  // only a radius of 3 reaches across the right edge
  };
  // At x 13, z 10 the centre is 3 / sqrt(2) ~ 2.12 outside the right plane. The radius is scaled
  // by the largest absolute scale, so 3 reaches and 1 does not, and an in-view result is 9 + 3 =
  // 12.
  const Case cases[] = {
      {1, 1, 1, 0},    {3, 1, 1, 12},   {-3, 1, 1, 12},  {1, -3, 1, 12},
      {1, 1, -3, 12},  {-3, -3, -3, 12}, {-1, -1, -1, 0}, {0.5f, -3, 2, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.sx << ", " << c.sy << ", " << c.sz);
    auto mesh = TMesh::CreateMesh(nullptr);
    mesh->MeshCullRadius(1);
    mesh->PositionEntity(13, 0, 10, 0);  // 3 / sqrt(2) outside the right plane
    mesh->ScaleEntity(c.sx, c.sy, c.sz, 0);
    EXPECT_NEAR(camera->EntityInView(mesh.get()), c.expected, 1e-4);
    mesh->FreeEntity();
  }
}

// Each of the six planes must have a unit normal, so that plane equations give distances.
TEST_F(CameraTest, PlanesAreUnitLength) {
  QV_CAMERA_GL();
  auto camera = TCamera::CreateCamera(nullptr);
  camera->PositionEntity(3, -2, 7, 0);
  camera->RotateEntity(10, 70, 5, 0);
  camera->CameraRange(0.1f, 20.0f);
  ASSERT_EQ(camera->Update(), 0);
  for (int k = 0; k < 6; ++k) {
    const double length = std::sqrt(double(camera->frustum[k][0]) * camera->frustum[k][0] +
                                    double(camera->frustum[k][1]) * camera->frustum[k][1] +
                                    double(camera->frustum[k][2]) * camera->frustum[k][2]);
    EXPECT_NEAR(length, 1.0, 1e-5) << "plane " << k;
  }
  // The camera's own position lies 0.1 behind the near plane (row 5), in GL space (z negated).
  const float* near_plane = camera->frustum[5];
  // The camera at (3, -2, 7) is written (3, -2, -7) in GL space, and the near plane at range 0.1
  // gives it a distance of -0.1.
  EXPECT_NEAR(near_plane[0] * 3 + near_plane[1] * -2 + near_plane[2] * -7 + near_plane[3], -0.1f, 1e-4);
}

// A camera that cannot render must not feed inf or NaN into GL, and nothing is culled in or
// projected through it.
TEST_F(CameraTest, CameraThatCannotRenderDrawsNothingThroughIt) {
  // Each case starts from a camera that works and sees the sphere, then breaks one setting. Update
  // must return -1 without a GL error and leave the projection untouched. Afterwards culling
  // rejects the sphere and CameraProject gives 0, 0.
  QV_CAMERA_GL();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    int width, height;
    float zoom, near_distance, far_distance;
    int mode;
  };
  const Case cases[] = {
      {"zero height", 320, 0, 1, 1, 1000, 1},
      {"zero width", 0, 240, 1, 1, 1000, 1},
      {"negative width", -5, 240, 1, 1, 1000, 1},
      {"zoom 0", 320, 240, 0, 1, 1000, 1},
      {"zoom NaN", 320, 240, nan, 1, 1000, 1},
      {"near 0 in perspective", 320, 240, 1, 0, 1000, 1},
      {"near equals far", 320, 240, 1, 5, 5, 1},
      {"infinite far", 320, 240, 1, 1, inf, 1},
      {"near 0 in ortho (no extent)", 320, 240, 1, 0, 1000, 2},
  };
  auto sphere = Sphere({0, 0, 10}, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto camera = TCamera::CreateCamera(nullptr);
    ASSERT_EQ(camera->Update(), 0);
    ASSERT_GT(camera->EntityInFrustum(sphere.get()), 0.0f);
    const std::vector<float> before = ProjectionMatrix();

    camera->CameraViewport(0, 0, c.width, c.height);
    camera->CameraZoom(c.zoom);
    camera->CameraRange(c.near_distance, c.far_distance);
    camera->CameraProjMode(c.mode);
    EXPECT_EQ(camera->Update(), -1);
    EXPECT_EQ(glGetError(), kNoError);
    EXPECT_EQ(ProjectionMatrix(), before);  // GL untouched
    EXPECT_EQ(camera->EntityInFrustum(sphere.get()), 0.0f);
    camera->CameraProject(0, 0, 10);
    EXPECT_EQ(TCamera::ProjectedX(), 0.0f);
    EXPECT_EQ(TCamera::ProjectedY(), 0.0f);
    camera->FreeEntity();
  }
}

// With a 0 x 0 screen and no Update yet, culling gives 0 and projection gives zeros. Update
// returns -1 only where a window can be opened.
TEST_F(CameraTest, CameraBeforeAnyRenderCullsEverythingOut) {
  // A camera made before the graphics open has a 0 x 0 viewport and empty planes.
  SetScreen(0, 0);
  auto camera = TCamera::CreateCamera(nullptr);
  auto sphere = Sphere({0, 0, 10}, 1);
  EXPECT_EQ(camera->EntityInFrustum(sphere.get()), 0.0f);
  camera->CameraProject(0, 0, 10);
  EXPECT_EQ(TCamera::ProjectedX(), 0.0f);
  EXPECT_EQ(TCamera::ProjectedZ(), 0.0f);
  if (OpenGl()) {
    EXPECT_EQ(camera->Update(), -1);
    EXPECT_EQ(glGetError(), kNoError);
  }
}

// The copy keeps its local position (1, 2, 3) under the new parent at (0, 10, 0), giving (1, 12,
// 3), and its child 4 along z ends at (1, 12, 7). vy 380 is 600 - 200 - 20. The copy is shown
// although the source was hidden, has view_ready 0, and appears once in the camera, entity, type 7
// and pick lists.
TEST_F(CameraTest, CopyIsAFullCameraEnteredIntoEachListOnce) {
  SetScreen(800, 600);
  auto source_parent = Pivot();
  source_parent->PositionEntity(50, 0, 0, 0);
  auto parent = Pivot();
  parent->PositionEntity(0, 10, 0, 0);
  auto camera = TCamera::CreateCamera(source_parent.get());
  camera->PositionEntity(1, 2, 3, 0);
  auto child = Pivot(camera.get());
  child->PositionEntity(0, 0, 4, 0);
  camera->CameraViewport(10, 20, 300, 200);
  camera->CameraClsColor(255, 0, 51);
  camera->CameraClsMode(0, 1);
  camera->CameraRange(0.1f, 20.0f);
  camera->CameraZoom(2.5f);
  camera->CameraProjMode(2);
  camera->CameraFogMode(1);
  camera->CameraFogColor(0, 255, 0);
  camera->CameraFogRange(3, 30);
  camera->EntityType(7, 0);
  camera->EntityPickMode(2, 1);
  camera->HideEntity();

  auto copy_entity = camera->CopyEntity(parent.get());
  auto copy = std::dynamic_pointer_cast<TCamera>(copy_entity);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(CountCameras(copy.get()), 1);
  EXPECT_EQ(CountInList(entity_list, copy.get()), 1);
  ASSERT_NE(type_lists[7], nullptr);
  EXPECT_EQ(CountInList(*type_lists[7], copy.get()), 1);
  EXPECT_EQ(CountInList(pick_list, copy.get()), 1);
  EXPECT_EQ(copy->hide, 0);
  EXPECT_EQ(copy->GetParent(), parent.get());
  EXPECT_EQ(copy->CountChildren(), 1);
  EXPECT_EQ(copy->EntityClass(), "Camera");
  // The copy takes its local placement under its new parent, and its subtree follows it.
  ExpectGlobalPosition(*copy, {1, 12, 3});
  ExpectGlobalPosition(*copy->GetChild(1), {1, 12, 7});

  EXPECT_EQ(copy->vx, 10);
  EXPECT_EQ(copy->vy, 380);
  EXPECT_EQ(copy->vwidth, 300);
  EXPECT_EQ(copy->vheight, 200);
  EXPECT_FLOAT_EQ(copy->cls_r, 1.0f);
  EXPECT_FLOAT_EQ(copy->cls_b, 0.2f);
  EXPECT_EQ(copy->cls_color, 0);
  EXPECT_EQ(copy->cls_zbuffer, 1);
  EXPECT_FLOAT_EQ(copy->range_near, 0.1f);
  EXPECT_FLOAT_EQ(copy->range_far, 20.0f);
  EXPECT_FLOAT_EQ(copy->zoom, 2.5f);
  EXPECT_EQ(copy->proj_mode, 2);
  EXPECT_EQ(copy->fog_mode, 1);
  EXPECT_FLOAT_EQ(copy->fog_g, 1.0f);
  EXPECT_FLOAT_EQ(copy->fog_range_near, 3.0f);
  EXPECT_FLOAT_EQ(copy->fog_range_far, 30.0f);
  EXPECT_EQ(copy->view_ready, 0);

  // Freeing the copy takes it out of every list and leaves the source alone.
  copy->FreeEntity();
  EXPECT_EQ(CountCameras(copy.get()), 0);
  EXPECT_EQ(CountInList(entity_list, copy.get()), 0);
  EXPECT_EQ(CountInList(pick_list, copy.get()), 0);
  EXPECT_EQ(CountCameras(camera.get()), 1);
  EXPECT_EQ(camera_list.size(), 1u);
}

// EntityOrder moves a camera within camera_list without adding or removing entries.
TEST_F(CameraTest, EntityOrderMovesTheCameraWithinCameraList) {
  auto a = TCamera::CreateCamera(nullptr);
  auto b = TCamera::CreateCamera(nullptr);
  auto c = TCamera::CreateCamera(nullptr);
  auto names = [] {
    std::vector<const TCamera*> order;
    for (const auto& item : camera_list) order.push_back(item.get());
    return order;
  };
  EXPECT_EQ(names(), (std::vector<const TCamera*>{a.get(), b.get(), c.get()}));
  c->EntityOrder(5);  // positive orders render first
  EXPECT_EQ(names(), (std::vector<const TCamera*>{c.get(), a.get(), b.get()}));
  a->EntityOrder(-1);  // negative orders render last
  EXPECT_EQ(names(), (std::vector<const TCamera*>{c.get(), b.get(), a.get()}));
  EXPECT_EQ(camera_list.size(), 3u);
  EXPECT_EQ(a->order, -1);

  // A freed camera keeps out of the list whatever order it is given.
  b->FreeEntity();
  b->EntityOrder(10);
  EXPECT_EQ(names(), (std::vector<const TCamera*>{c.get(), a.get()}));
}

// Freeing a parent also frees the camera under it, taking it out of camera_list and entity_list.
TEST_F(CameraTest, FreeingAParentFreesTheCameraBelowIt) {
  auto parent = Pivot();
  auto camera = TCamera::CreateCamera(parent.get());
  parent->FreeEntity();
  EXPECT_TRUE(camera_list.empty());
  EXPECT_EQ(CountInList(entity_list, camera.get()), 0);
}

}  // namespace
