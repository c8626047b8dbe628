// Tests of the render loop: drawing order, fading, camera order and hiding, culling, sprite facing
// and anti-aliased rendering through the accumulation buffer.
#include "engine/global.h"

#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/mesh.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "platform/graphics.h"
#include "support/graphics_required.h"
#include "tests/engine/mesh_fixture.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// Window pixel, top-left origin.
Rgb Pixel(int x, int y) {
  std::vector<uint8_t> rgba;
  if (!platform::ReadPixels(x, y, 1, 1, rgba)) return {-1, -1, -1};
  return {rgba[0], rgba[1], rgba[2]};
}

// Opens 3D once per program, as the programs do; false when there is no display or no OpenGL.
bool Open3D() {
  static bool tried = false;
  if (!tried) {
    tried = true;
    TGlobal::Graphics3D(kWidth, kHeight, 0, 2, 60);
    TTexture::ClearTextureFilters();
  }
  return platform::GraphicsOpen();
}

// Fills the whole window with one colour, whatever viewport and scissor the last camera left.
void FillWindow(Rgb c) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
}

class RenderWorldTest : public MeshWorld {
 protected:
  void SetUp() override {
    MeshWorld::SetUp();
    TGlobal::aa_enabled = 0;
    TGlobal::aa_pass = 0;
  }
  void TearDown() override {
    MeshWorld::TearDown();
    TGlobal::aa_enabled = 0;
    TGlobal::aa_pass = 0;
  }

  // Opens 3D and forgets GL errors left by earlier tests; skips the test without OpenGL.
  static bool OpenGl() {
    if (!Open3D()) return false;
    TGlobal::screen_width = kWidth;
    TGlobal::screen_height = kHeight;
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
  }

  static bool HasAccumulationBuffer() {
    GLint accum_bits = 0;
    glGetIntegerv(GL_ACCUM_RED_BITS, &accum_bits);
    return accum_bits > 0;
  }

  // A white, full-bright sprite facing the camera at scene depth z.
  static std::shared_ptr<TSprite> WhiteSprite(float x, float y, float z) {
    auto sprite = TSprite::CreateSprite(nullptr);
    sprite->PositionEntity(x, y, z, 1);
    return sprite;
  }
};

// --- Drawing order -------------------------------------------------------------------------------

struct OrderMesh {
  const char* name = nullptr;
  int order = 0;
  float alpha_order = 0;  // squared distance when transparent, 0 when opaque
};

struct OrderCase {
  const char* title;
  std::vector<OrderMesh> meshes;  // in entity_list order
  std::vector<std::string> drawn;
};

std::vector<std::shared_ptr<TMesh>> MakeMeshes(const std::vector<OrderMesh>& wanted) {
  std::vector<std::shared_ptr<TMesh>> meshes;
  for (const OrderMesh& entry : wanted) {
    auto mesh = std::make_shared<TMesh>();
    if (entry.name != nullptr) mesh->name = entry.name;
    mesh->order = entry.order;
    mesh->alpha_order = entry.alpha_order;
    meshes.push_back(mesh);
  }
  return meshes;
}

template <class Container>
std::vector<std::string> Names(const Container& meshes) {
  std::vector<std::string> names;
  for (const TMesh* mesh : meshes) names.push_back(mesh->name);
  return names;
}

TEST(RenderOrder, GroupsByOrderAndDistanceWithTheTieRules) {
  const OrderCase cases[] = {
      {"mixed groups",
       {{"A", 2, 0}, {"B", 0, 0}, {"C", 0, 50}, {"D", 0, 10}, {"E", -1, 0}, {"F", 2, 0}},
       {"F", "A", "B", "C", "D", "E"}},
      {"equal positive orders: the newer first",
       {{"P1", 3, 0}, {"P2", 3, 0}, {"P3", 5, 0}, {"P4", 3, 20}},
       {"P3", "P4", "P2", "P1"}},
      {"equal negative orders: the newer last",
       {{"N1", -1, 0}, {"N2", -2, 0}, {"N3", -1, 30}, {"N4", -2, 0}},
       {"N1", "N3", "N2", "N4"}},
      {"opaque: the newer first", {{"O1", 0, 0}, {"O2", 0, 0}, {"O3", 0, 0}}, {"O3", "O2", "O1"}},
      {"transparent: far to near, the newer last on equal distances",
       {{"T1", 0, 10}, {"T2", 0, 50}, {"T3", 0, 10}, {"T4", 0, 50}},
       {"T2", "T4", "T1", "T3"}},
      // A transparent mesh of order 0 must not slip in front of a nearer transparent mesh that has
      // a positive order: positive orders are always drawn first.
      {"positive orders before order 0 even when nearer",
       {{"P", 1, 5}, {"T", 0, 50}, {"Q", 2, 1}},
       {"Q", "P", "T"}},
      {"negative orders after order 0 even when farther",
       {{"N", -1, 900}, {"T", 0, 50}, {"O", 0, 0}},
       {"O", "T", "N"}},
      // Orders a float cannot tell apart must still sort by their value, not by age.
      {"orders beyond float precision",
       {{"P1", 16777217, 0}, {"P2", 16777216, 0}, {"N1", -16777217, 0}, {"N2", -16777216, 0}},
       {"P1", "P2", "N2", "N1"}},
  };
  for (const OrderCase& c : cases) {
    const auto meshes = MakeMeshes(c.meshes);
    std::vector<TMesh*> sorted;
    std::list<TMesh*> inserted;
    for (const auto& mesh : meshes) {
      sorted.push_back(mesh.get());
      TGlobal::RenderListAdd(mesh.get(), inserted);
    }
    TGlobal::SortRenderList(sorted);
    EXPECT_EQ(Names(sorted), c.drawn) << c.title << " (sorted)";
    EXPECT_EQ(Names(inserted), c.drawn) << c.title << " (inserted one by one)";
  }
}

TEST(RenderOrder, InsertionAndSortAgreeOnRandomScenes) {
  std::mt19937 random(7);
  for (int scene = 0; scene < 50; ++scene) {
    std::vector<OrderMesh> wanted(1 + random() % 40);
    for (OrderMesh& entry : wanted) {
      entry.order = static_cast<int>(random() % 5) - 2;
      entry.alpha_order = static_cast<float>(random() % 4) * 10.0f;  // few values, many ties
    }
    const auto meshes = MakeMeshes(wanted);
    std::vector<TMesh*> sorted;
    std::list<TMesh*> inserted;
    for (size_t i = 0; i < meshes.size(); ++i) {
      meshes[i]->name = std::to_string(i);
      sorted.push_back(meshes[i].get());
      TGlobal::RenderListAdd(meshes[i].get(), inserted);
    }
    TGlobal::SortRenderList(sorted);
    ASSERT_EQ(Names(sorted), Names(inserted)) << "scene " << scene;
    for (size_t i = 1; i < sorted.size(); ++i) {
      ASSERT_GE(sorted[i - 1]->order, sorted[i]->order) << "scene " << scene << " at " << i;
    }
  }
}

// --- Fading --------------------------------------------------------------------------------------

TEST_F(RenderWorldTest, AutoFadeRisesLinearlyBetweenNearAndFar) {
  auto camera = TCamera::CreateCamera(nullptr);
  auto mesh = Mesh();
  mesh->EntityAutoFade(10.0f, 20.0f);
  const struct {
    float distance;
    float fade;
  } cases[] = {{5, 0}, {10, 0}, {15, 0.5f}, {20, 1}, {30, 1}};
  for (const auto& c : cases) {
    mesh->fade_alpha = 0.25f;  // must be overwritten every time
    mesh->PositionEntity(0, 0, c.distance, 1);
    TGlobal::AutoFade(camera.get(), mesh.get());
    EXPECT_FLOAT_EQ(mesh->fade_alpha, c.fade) << "distance " << c.distance;
  }
}

// --- Sprite facing -------------------------------------------------------------------------------

TEST_F(RenderWorldTest, FacingSpritesTakeTheCameraRotationAndApplyHandleScaleThenRoll) {
  auto camera = TCamera::CreateCamera(nullptr);
  camera->RotateEntity(10, 40, 0, 1);
  auto sprite = TSprite::CreateSprite(nullptr);
  sprite->PositionEntity(1, 2, 3, 1);
  sprite->ScaleSprite(2, 1);
  sprite->HandleSprite(0.5f, 0);
  sprite->RotateSprite(90);

  TGlobal::UpdateSprites(camera.get(), {sprite.get()});

  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_FLOAT_EQ(sprite->mat[row][column], camera->mat[row][column]) << row << "," << column;
    }
  }
  EXPECT_NEAR(sprite->EntityX(1), 1, 1e-5);
  EXPECT_NEAR(sprite->EntityY(1), 2, 1e-5);
  EXPECT_NEAR(sprite->EntityZ(1), 3, 1e-5);

  // The quad's corner (1, 0) moves by the handle (to 0.5), is scaled (to 1) and rolled a quarter
  // turn: it lands one unit from the centre along the camera's up axis.
  const TMatrix& m = sprite->mat_sp;
  float offset[3];
  for (int j = 0; j < 3; ++j) offset[j] = m[0][j] + m[3][j] - sprite->mat[3][j];
  const float length = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
  EXPECT_NEAR(length, 1.0f, 1e-5f);
  const float along_up = offset[0] * camera->mat[1][0] + offset[1] * camera->mat[1][1] + offset[2] * camera->mat[1][2];
  EXPECT_NEAR(std::fabs(along_up), 1.0f, 1e-5f);
}

TEST_F(RenderWorldTest, FreeSpritesKeepTheirOwnMatrixAndOnlyScale) {
  auto camera = TCamera::CreateCamera(nullptr);
  camera->RotateEntity(0, 40, 0, 1);
  auto sprite = TSprite::CreateSprite(nullptr);
  sprite->SpriteViewMode(TSprite::kFreeViewMode);
  sprite->RotateEntity(0, -70, 0, 1);
  sprite->PositionEntity(4, 0, 6, 1);
  sprite->ScaleSprite(2, 3);
  sprite->HandleSprite(1, 1);  // free sprites have no handle
  sprite->RotateSprite(45);    // nor a roll of their own
  const TMatrix before = sprite->mat;

  TGlobal::UpdateSprites(camera.get(), {sprite.get()});

  EXPECT_TRUE(sprite->mat == before);
  for (int column = 0; column < 3; ++column) {
    EXPECT_NEAR(sprite->mat_sp[0][column], 2 * before[0][column], 1e-5f);
    EXPECT_NEAR(sprite->mat_sp[1][column], 3 * before[1][column], 1e-5f);
    EXPECT_NEAR(sprite->mat_sp[2][column], before[2][column], 1e-5f);
    EXPECT_NEAR(sprite->mat_sp[3][column], before[3][column], 1e-5f);
  }
}

// --- Cameras -------------------------------------------------------------------------------------

TEST_F(RenderWorldTest, CamerasRenderByOrderAndHiddenOnesRenderNothing) {
  if (!OpenGl()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  // The left-half camera is made first; the full-window one is made later with a higher order, so
  // list order, not creation order, must put it first.
  auto left = TCamera::CreateCamera(nullptr);
  left->CameraViewport(0, 0, kWidth / 2, kHeight);
  left->CameraClsColor(0, 0, 255);
  auto holder = Pivot();
  auto whole = TCamera::CreateCamera(holder.get());
  whole->CameraClsColor(255, 0, 0);
  whole->EntityOrder(1);

  const struct {
    const char* title;
    int left_order;
    bool hide_left;
    bool hide_holder;  // hides the full-window camera through its parent
    Rgb left_pixel, right_pixel;
  } cases[] = {
      {"both, higher order first", 0, false, false, kBlue, kRed},
      {"left hidden", 0, true, false, kRed, kRed},
      {"full window hidden by its parent", 0, false, true, kBlue, kGreen},
      {"both hidden", 0, true, true, kGreen, kGreen},
      {"left ordered first is drawn over", 2, false, false, kRed, kRed},
  };
  for (const auto& c : cases) {
    left->EntityOrder(c.left_order);
    c.hide_left ? left->HideEntity() : left->ShowEntity();
    c.hide_holder ? holder->HideEntity() : holder->ShowEntity();
    FillWindow(kGreen);
    TGlobal::RenderWorld();
    EXPECT_EQ(Pixel(10, kHeight / 2), c.left_pixel) << c.title;
    EXPECT_EQ(Pixel(kWidth - 10, kHeight / 2), c.right_pixel) << c.title;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderWorldTest, ACameraThatCannotRenderDrawsNothing) {
  if (!OpenGl()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraClsColor(255, 0, 0);
  camera->CameraViewport(0, 0, 0, kHeight);  // no area
  auto sprite = WhiteSprite(0, 0, 5);
  camera->RotateEntity(0, 0, 30, 1);
  const TMatrix before = sprite->mat;
  FillWindow(kGreen);
  TGlobal::RenderWorld();
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), kGreen);
  EXPECT_TRUE(sprite->mat == before) << "a sprite was turned toward a camera that drew nothing";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// --- Culling -------------------------------------------------------------------------------------

TEST_F(RenderWorldTest, OnlyVisibleMeshesAreDrawnAndTurned) {
  if (!OpenGl()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraClsColor(0, 0, 0);
  camera->RotateEntity(0, 0, 30, 1);  // a roll, so a turned sprite's matrix differs from its own

  const struct {
    const char* title;
    float z;
    float alpha;
    bool hidden;
    float cull_radius;  // 0 leaves the computed radius
    bool drawn;
  } cases[] = {
      {"in view", 5, 1, false, 0, true},
      {"brush alpha 0", 5, 0, false, 0, false},
      {"hidden", 5, 1, true, 0, false},
      {"behind the camera", -5, 1, false, 0, false},
      // Reaches past the near plane by less than a unit: the frustum value is below 1.
      {"barely past the near plane", 0.8f, 1, false, 0.5f, false},
      // A value far beyond the range of int must still count as in view.
      {"enormous bounding sphere", 5, 1, false, 1e30f, true},
  };
  for (const auto& c : cases) {
    auto sprite = WhiteSprite(0, 0, c.z);
    sprite->EntityAlpha(c.alpha);
    if (c.hidden) sprite->HideEntity();
    if (c.cull_radius != 0) sprite->MeshCullRadius(c.cull_radius);
    const TMatrix before = sprite->mat;
    TGlobal::RenderWorld();
    const bool turned = !(sprite->mat == before);
    EXPECT_EQ(turned, c.drawn) << c.title;
    if (c.z > 2) {
      EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), c.drawn ? kWhite : kBlack) << c.title;
    }
    sprite->FreeEntity();
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderWorldTest, TransparentMeshesGetTheirSquaredDistanceAndOpaqueOnesZero) {
  if (!OpenGl()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  auto camera = TCamera::CreateCamera(nullptr);
  camera->PositionEntity(0, 0, -2, 1);
  auto clear = WhiteSprite(1, 0, 6);
  clear->EntityAlpha(0.5f);
  auto solid = WhiteSprite(-1, 0, 6);
  solid->alpha_order = 123.0f;  // left over from an earlier frame
  TGlobal::RenderWorld();
  EXPECT_FLOAT_EQ(clear->alpha_order, 1 + 64);
  EXPECT_FLOAT_EQ(solid->alpha_order, 0);
}

// --- Anti-aliasing -------------------------------------------------------------------------------

// Pixels along the middle row that are neither black nor white.
int CountEdgePixels() {
  std::vector<uint8_t> rgba;
  if (!platform::ReadPixels(0, kHeight / 2, kWidth, 1, rgba)) return -1;
  int count = 0;
  for (int x = 0; x < kWidth; ++x) {
    const int red = rgba[4 * x];
    if (red > 30 && red < 225) ++count;
  }
  return count;
}

TEST_F(RenderWorldTest, AntiAliasedRenderingGoesThroughTheAccumulationBuffer) {
  if (!OpenGl()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  if (!HasAccumulationBuffer()) GTEST_SKIP() << "the context has no accumulation buffer";

  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraClsColor(0, 0, 0);
  auto sprite = WhiteSprite(0, 0, 5);  // edges on pixel borders, which the offsets move across

  TGlobal::RenderWorld();
  EXPECT_EQ(CountEdgePixels(), 0) << "without anti-aliasing every pixel is black or white";

  // Leave the accumulation buffer empty, so a render that bypasses it leaves nothing to return.
  glDisable(GL_SCISSOR_TEST);
  glClearAccum(0, 0, 0, 0);
  glClear(GL_ACCUM_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);

  TGlobal::AntiAlias(4);
  TGlobal::RenderWorld();
  EXPECT_EQ(TGlobal::aa_pass, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_GT(CountEdgePixels(), 0) << "the passes were not shifted and averaged";
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), kWhite);

  // The averaged frame is what the accumulation buffer holds.
  FillWindow(kRed);
  glDisable(GL_SCISSOR_TEST);
  glAccum(GL_RETURN, 1.0f);
  glEnable(GL_SCISSOR_TEST);
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), kWhite);
  EXPECT_EQ(Pixel(5, 5), kBlack);
  TGlobal::AntiAlias(0);
}

TEST_F(RenderWorldTest, DepthOfFieldPassesAverageEightUnshiftedFrames) {
  if (!OpenGl()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  if (!HasAccumulationBuffer()) GTEST_SKIP() << "the context has no accumulation buffer";
  auto camera = TCamera::CreateCamera(nullptr);
  camera->CameraClsColor(0, 0, 0);
  auto sprite = WhiteSprite(0, 0, 5);
  TGlobal::AntiAlias(4);  // its offsets must not reach these passes
  TGlobal::aa_enabled = 0;
  FillWindow(kGreen);
  TGlobal::RenderWorldDoF();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), kWhite);
  EXPECT_EQ(Pixel(5, 5), kBlack);
  EXPECT_EQ(CountEdgePixels(), 0);
  TGlobal::AntiAlias(0);
}

TEST_F(RenderWorldTest, AntiAliasingCoversTheWholeWindowWhateverTheLastViewport) {
  if (!OpenGl()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  if (!HasAccumulationBuffer()) GTEST_SKIP() << "the context has no accumulation buffer";
  auto whole = TCamera::CreateCamera(nullptr);
  whole->CameraClsColor(0, 0, 0);
  whole->EntityOrder(1);
  auto sprite = WhiteSprite(0, 0, 5);
  // Rendered last, over the top-left corner: its scissor box is the one left behind.
  auto corner = TCamera::CreateCamera(nullptr);
  corner->CameraViewport(0, 0, 40, 40);
  corner->CameraClsColor(255, 0, 0);
  TGlobal::AntiAlias(4);
  for (int frame = 0; frame < 2; ++frame) {
    FillWindow(kGreen);
    TGlobal::RenderWorld();
    EXPECT_EQ(Pixel(10, 10), kRed) << "frame " << frame;
    EXPECT_EQ(Pixel(kWidth - 10, kHeight - 10), kBlack) << "frame " << frame;
    EXPECT_GT(CountEdgePixels(), 0) << "frame " << frame << ": the middle row was not averaged";
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  TGlobal::AntiAlias(0);
}

}  // namespace
