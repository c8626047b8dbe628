// Tests of sprites: the square they are made of, loading with its blend rule and a missing file,
// instance copies, and how roll, scale, handle and view mode come out on screen.
#include "engine/sprite.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <FreeImage.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/global.h"
#include "engine/surface.h"
#include "engine/texture.h"
#include "support/gl_test_window.h"
#include "tests/engine/mesh_fixture.h"

namespace {

namespace fs = std::filesystem;

// TearDown frees every texture still in the cache and removes the folder PictureFile made, before
// the base fixture clears the world.
class SpriteTest : public MeshWorld {
 protected:
  void TearDown() override {
    // The list is copied because FreeTexture removes each texture from texture_list, which would
    // change the list while it is being walked.
    const TList<TTexture> loaded = texture_list;  // freeing takes each out of the cache
    for (const auto& texture : loaded) texture->FreeTexture();
    // The folder stays empty when the test never asked for a picture file.
    if (!folder_.empty()) fs::remove_all(folder_);
    MeshWorld::TearDown();
  }

  // A 4 x 4 opaque picture file in a folder of this test.
  std::string PictureFile() {
    // Named by process id; calling this twice in one test reuses the folder and rewrites card.png.
    folder_ = fs::temp_directory_path() / ("qv_sprite_test_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    const std::string path = (folder_ / "card.png").string();
    FIBITMAP* bitmap = FreeImage_Allocate(4, 4, 24);
    if (bitmap == nullptr) return "";
    // RGBQUAD holds blue, green, red, reserved, so every pixel is red 160, green 80, blue 40, the
    // values CopyShowsTheTextureOfItsSource reads back from the screen.
    RGBQUAD colour = {40, 80, 160, 0};
    for (unsigned y = 0; y < 4; ++y) {
      for (unsigned x = 0; x < 4; ++x) FreeImage_SetPixelColor(bitmap, x, y, &colour);
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0) != 0;
    FreeImage_Unload(bitmap);
    // An empty string means the picture could not be made, and callers assert against it.
    return saved ? path : "";
  }

 private:
  fs::path folder_;
};

// ---- Construction -----------------------------------------------------------------------------------

TEST_F(SpriteTest, NewSpriteIsAFullBrightSquareFacingTheCamera) {
  auto parent = Pivot();
  auto sprite = TSprite::CreateSprite(parent.get());
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->EntityClass(), "Sprite");
  EXPECT_EQ(sprite->GetParent(), parent.get());
  EXPECT_EQ(parent->GetChild(1), sprite.get());
  EXPECT_TRUE(InList(entity_list, sprite.get()));
  // Mode 1 is not kFreeViewMode, so BuildDrawingMatrix treats a new sprite as facing the camera.
  EXPECT_EQ(sprite->view_mode, 1);
  EXPECT_EQ(sprite->brush.fx, 1);
  EXPECT_EQ(sprite->brush.blend, 0);

  ASSERT_EQ(sprite->CountSurfaces(), 1);
  const TSurface& surface = *sprite->GetSurface(1);
  ASSERT_EQ(surface.CountVertices(), 4);
  ASSERT_EQ(surface.CountTriangles(), 2);
  struct Corner {
    float x, y, u, v;
  };
  // Corners go round from bottom left; v is 1 at y = -1 and 0 at y = 1, so the texture's first row
  // lands at the top.
  const Corner corners[] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    EXPECT_FLOAT_EQ(surface.VertexX(v), corners[v].x);
    EXPECT_FLOAT_EQ(surface.VertexY(v), corners[v].y);
    EXPECT_FLOAT_EQ(surface.VertexZ(v), 0.0f);
    EXPECT_FLOAT_EQ(surface.VertexU(v, 0), corners[v].u);
    EXPECT_FLOAT_EQ(surface.VertexV(v, 0), corners[v].v);
  }
  // Both triangles share the diagonal from vertex 0 to vertex 2.
  const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int t = 0; t < 2; ++t) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(surface.TriangleVertex(t, k), triangles[t][k]) << t << "," << k;
  }

  // The corners span -1 to 1 in x and y and lie flat in z, giving 2 x 2 x 0.
  EXPECT_FLOAT_EQ(sprite->MeshWidth(), 2.0f);
  EXPECT_FLOAT_EQ(sprite->MeshHeight(), 2.0f);
  EXPECT_FLOAT_EQ(sprite->MeshDepth(), 0.0f);
  EXPECT_FLOAT_EQ(sprite->min_x, -1.0f);
  EXPECT_FLOAT_EQ(sprite->max_y, 1.0f);
}

TEST_F(SpriteTest, LoadSpriteDrawsAdditivelyUnlessAlphaOrMasked) {
  // HasGLNames below needs a GL context, so the test needs one too.
  QV_REQUIRE_GL();
  const std::string file = PictureFile();
  ASSERT_FALSE(file.empty());
  struct Case {
    int flags;
    int blend;
  };
  // Flag 1 alone or with 8 gives blend 3; 2 or 4 gives blend 0 even with 1, so alpha and mask win
  // over the default. Each case is checked on the entity brush and on the surface brush.
  const Case cases[] = {{1, 3}, {1 | 8, 3}, {2, 0}, {4, 0}, {1 | 2, 0}, {1 | 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    auto sprite = TSprite::LoadSprite(file, c.flags, nullptr);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->brush.tex[0], nullptr);
    EXPECT_TRUE(sprite->brush.tex[0]->HasGLNames());
    EXPECT_EQ(sprite->brush.no_texs, 1);
    EXPECT_EQ(sprite->brush.blend, c.blend);
    EXPECT_EQ(sprite->GetSurface(1)->brush.blend, c.blend);
    EXPECT_EQ(sprite->brush.fx, 1);
  }
}

TEST_F(SpriteTest, LoadSpriteOfAMissingFileStillGivesTheSprite) {
  auto parent = Pivot();
  // Loading fails but the sprite is still made and attached, with no texture and the blend that
  // flag 1 gives.
  auto sprite = TSprite::LoadSprite("no such folder/no such card.png", 1, parent.get());
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->brush.tex[0], nullptr);
  EXPECT_EQ(sprite->brush.no_texs, 0);
  EXPECT_EQ(sprite->brush.blend, 3);
  EXPECT_EQ(sprite->GetParent(), parent.get());
  EXPECT_EQ(sprite->CountSurfaces(), 1);
  EXPECT_TRUE(InList(entity_list, sprite.get()));
}

// ---- Copies -----------------------------------------------------------------------------------------

TEST_F(SpriteTest, CopySharesTheSquareAndKeepsTheSpriteSettings) {
  auto source = TSprite::CreateSprite(nullptr);
  source->RotateSprite(30.0f);
  source->ScaleSprite(2.0f, 0.5f);
  source->HandleSprite(0.25f, -0.75f);
  source->SpriteViewMode(2);
  // A drawing matrix unlike any the sprite would build, so copying it can be seen.
  source->mat_sp = TMatrix::Identity();
  source->mat_sp[3][0] = 7.0f;
  source->NameEntity("card");
  source->EntityColor(255, 0, 0);
  source->EntityOrder(3);
  source->EntityPickMode(2, 1);
  source->EntityType(5, 0);
  source->GetBounds();
  source->anim = 1;
  source->anim_time = 4.0f;
  source->anim_seqs_first.push_back(3);
  // The source is hidden, yet the copy is expected to be shown.
  source->HideEntity();

  auto parent = Pivot();
  std::shared_ptr<TEntity> copied = source->CopyEntity(parent.get());
  auto* copy = dynamic_cast<TSprite*>(copied.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->EntityClass(), "Sprite");
  EXPECT_EQ(copy->GetParent(), parent.get());
  EXPECT_FLOAT_EQ(copy->angle, 30.0f);
  EXPECT_FLOAT_EQ(copy->scale_x, 2.0f);
  EXPECT_FLOAT_EQ(copy->scale_y, 0.5f);
  EXPECT_FLOAT_EQ(copy->handle_x, 0.25f);
  EXPECT_FLOAT_EQ(copy->handle_y, -0.75f);
  EXPECT_EQ(copy->view_mode, 2);
  EXPECT_TRUE(copy->mat_sp == source->mat_sp);
  EXPECT_EQ(copy->EntityName(), "card");
  EXPECT_EQ(copy->order, 3);
  EXPECT_FLOAT_EQ(copy->brush.green, 0.0f);
  EXPECT_EQ(copy->brush.fx, 1);
  EXPECT_EQ(copy->hide, 0);
  EXPECT_TRUE(InList(pick_list, copy));
  ASSERT_NE(type_lists[5], nullptr);
  EXPECT_TRUE(InList(*type_lists[5], copy));

  // One square for both, a collider and bounds of its own, no animation.
  EXPECT_EQ(copy->surf_list, source->surf_list);
  EXPECT_EQ(copy->CountSurfaces(), 1);
  EXPECT_NE(copy->col_tree, source->col_tree);
  EXPECT_EQ(copy->reset_bounds, 1);
  EXPECT_EQ(copy->anim, 0);
  EXPECT_FLOAT_EQ(copy->anim_time, 0.0f);
  // Animation state is reset but the sequence starts are copied.
  EXPECT_EQ(copy->anim_seqs_first.size(), 1u);
  EXPECT_TRUE(copy->anim_surf_list.empty());
  EXPECT_FLOAT_EQ(copy->MeshWidth(), 2.0f);

  // Painting through the copy's surface shows on the source's, which proves the surface is shared:
  // the brush 0, 0, 255 becomes red 0 and blue 1.0.
  auto paint = TBrush::CreateBrush(0, 0, 255);
  copy->GetSurface(1)->PaintSurface(paint.get());
  EXPECT_FLOAT_EQ(source->GetSurface(1)->brush.red, 0.0f);
  EXPECT_FLOAT_EQ(source->GetSurface(1)->brush.blue, 1.0f);
}

TEST_F(SpriteTest, CopyIsPlacedUnderItsParentBeforeItsChildren) {
  auto source = TSprite::CreateSprite(nullptr);
  source->PositionEntity(1.0f, 0.0f, 2.0f, 0);
  auto child = Pivot(source.get());
  child->PositionEntity(0.0f, 1.0f, 0.0f, 0);
  auto parent = Pivot();
  parent->PositionEntity(10.0f, 0.0f, 0.0f, 0);

  std::shared_ptr<TEntity> copy = source->CopyEntity(parent.get());
  // Local (1, 0, 2) under a parent at (10, 0, 0) lands at (11, 0, 2); the child's local (0, 1, 0)
  // lands at (11, 1, 2), and the source stays where it was.
  ExpectGlobalPosition(*copy, {11.0f, 0.0f, 2.0f});
  ASSERT_EQ(copy->CountChildren(), 1);
  TEntity* child_copy = copy->GetChild(1);
  EXPECT_EQ(child_copy->GetParent(), copy.get());
  ExpectGlobalPosition(*child_copy, {11.0f, 1.0f, 2.0f});
  ExpectGlobalPosition(*source, {1.0f, 0.0f, 2.0f});

  // A copy under the sprite itself copies the children it had, not itself.
  std::shared_ptr<TEntity> inner = source->CopyEntity(source.get());
  EXPECT_EQ(source->CountChildren(), 2);
  EXPECT_EQ(inner->CountChildren(), 1);
  ExpectGlobalPosition(*inner, {2.0f, 0.0f, 4.0f});
}

// ---- On screen --------------------------------------------------------------------------------------

// The drawing matrix as the render loop builds it for a camera with the given matrix.
void BuildDrawingMatrix(TSprite& sprite, const TMatrix& camera) {
  // Free sprites use their entity matrix with scale only, so angle and handle do nothing.
  if (sprite.view_mode == TSprite::kFreeViewMode) {
    sprite.mat_sp.Overwrite(sprite.mat);
    if (sprite.scale_x != 1.0f || sprite.scale_y != 1.0f) sprite.mat_sp.Scale(sprite.scale_x, sprite.scale_y, 1.0f);
    return;
  }
  TMatrix facing = camera;
  // Only the translation row is taken from the sprite, so its own rotation is dropped and a facing
  // sprite ignores the entity's roll.
  for (int k = 0; k < 3; ++k) facing[3][k] = sprite.mat[3][k];
  sprite.mat_sp.Overwrite(facing);
  // Roll, then scale, then handle: scale after roll makes a wide sprite rolled 90 degrees tall,
  // and the handle after scale moves in scaled units, so handle 1 with scale 2 shifts the square 2
  // units, centre 0.5 to -1.5, spanning -3.5 to 0.5.
  if (sprite.angle != 0.0f) sprite.mat_sp.RotateRoll(sprite.angle);
  if (sprite.scale_x != 1.0f || sprite.scale_y != 1.0f) sprite.mat_sp.Scale(sprite.scale_x, sprite.scale_y, 1.0f);
  if (sprite.handle_x != 0.0f || sprite.handle_y != 0.0f) sprite.mat_sp.Translate(-sprite.handle_x, -sprite.handle_y, 0.0f);
}

class SpriteScreenTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    if (!testsupport::OpenGlTestWindow()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
    TGlobal::EnableStates();
    TGlobal::ApplyRenderSettings();
    // Scissor and fog are switched off so neither clips nor tints the probed pixels.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FOG);
    glViewport(0, 0, testsupport::kGlTestWindowWidth, testsupport::kGlTestWindowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 40 pixels per unit, origin at the window's centre.
    glOrtho(-4.0, 4.0, -3.0, 3.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Drains old GL errors so each case's error check sees only its own drawing.
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  // Maps scene units to pixels around the centre (160, 120): x = 1.3 gives column 212.
  // glReadPixels counts rows from the bottom, so positive y is up. Only a near-white pixel counts
  // as lit, which the full-bright white sprite gives and the black clear does not.
  static bool Lit(float x, float y) {
    uint8_t pixel[4] = {};
    glReadPixels(static_cast<int>(160 + 40 * x), static_cast<int>(120 + 40 * y), 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixel);
    return pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
  }
};

TEST_F(SpriteScreenTest, RollScaleHandleAndViewModeShapeTheDrawnSquare) {
  struct Probe {
    float x, y;
    bool lit;
  };
  struct Case {
    const char* name;
    int view_mode;
    float entity_roll, angle, scale_x, scale_y, handle_x, handle_y;
    Probe probes[4];
  };
  // The sprite stands at (0.5, 0); the square reaches 1 unit each way before scaling.
  const Case cases[] = {
      {"plain", 1, 0, 0, 1, 1, 0, 0, {{1.3f, 0, true}, {-0.7f, 0, false}, {0.5f, 0.8f, true}, {0.5f, 1.2f, false}}},
      {"twice as wide", 1, 0, 0, 2, 1, 0, 0,
       {{2.3f, 0, true}, {-1.3f, 0, true}, {0.5f, 0.8f, true}, {0.5f, 1.2f, false}}},
      {"wide and rolled upright", 1, 0, 90, 2, 1, 0, 0,
       {{0.5f, 1.8f, true}, {0.5f, -1.8f, true}, {1.7f, 0, false}, {-0.7f, 0, false}}},
      {"handle at the right edge", 1, 0, 0, 1, 1, 1, 0,
       {{-1.3f, 0, true}, {1.3f, 0, false}, {-0.3f, 0.8f, true}, {0.7f, 0, false}}},
      {"handle in scaled units", 1, 0, 0, 2, 1, 1, 0,
       {{-3.3f, 0, true}, {0.7f, 0, false}, {-0.7f, 0, true}, {-0.5f, 1.2f, false}}},
      {"facing ignores the entity's roll", 1, 45, 0, 2, 1, 0, 0,
       {{2.3f, 0, true}, {0.5f, 1.2f, false}, {-1.3f, 0, true}, {0.5f, -1.2f, false}}},
      {"free keeps the entity's roll", 2, 90, 0, 2, 1, 0, 0,
       {{0.5f, 1.8f, true}, {1.7f, 0, false}, {0.5f, -1.8f, true}, {-0.7f, 0, false}}},
      {"free ignores angle and handle", 2, 0, 90, 2, 1, 1, 0,
       {{2.3f, 0, true}, {-1.3f, 0, true}, {0.5f, 1.2f, false}, {0.5f, -1.2f, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // glClear only clears depth while the depth mask is on, so it is set first in case earlier
    // drawing left it off.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A fresh sprite per case, freed at the end, so no setting carries over.
    auto sprite = TSprite::CreateSprite(nullptr);
    sprite->PositionEntity(0.5f, 0.0f, 0.0f, 0);
    sprite->RotateEntity(0, 0, c.entity_roll, 0);
    sprite->SpriteViewMode(c.view_mode);
    sprite->RotateSprite(c.angle);
    sprite->ScaleSprite(c.scale_x, c.scale_y);
    sprite->HandleSprite(c.handle_x, c.handle_y);
    // Sprite scaling is kept apart from the entity scale.
    EXPECT_FLOAT_EQ(sprite->EntityScaleX(0), 1.0f);  // sprite scale is not the entity's
    BuildDrawingMatrix(*sprite, TMatrix::Identity());
    EXPECT_EQ(sprite->Update(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glMatrixMode(GL_MODELVIEW);
    for (const Probe& p : c.probes) EXPECT_EQ(Lit(p.x, p.y), p.lit) << "at " << p.x << ", " << p.y;
    sprite->FreeEntity();
  }
}

TEST_F(SpriteScreenTest, CopyShowsTheTextureOfItsSource) {
  const std::string file = PictureFile();
  ASSERT_FALSE(file.empty());
  auto source = TSprite::LoadSprite(file, 4, nullptr);  // masked: opaque, not added
  source->PositionEntity(-2.0f, 0.0f, 0.0f, 0);
  std::shared_ptr<TEntity> copied = source->CopyEntity(nullptr);
  auto* copy = dynamic_cast<TSprite*>(copied.get());
  ASSERT_NE(copy, nullptr);
  copy->PositionEntity(2.0f, 0.0f, 0.0f, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Both sprites are drawn with an identity camera, so each shows at its own x.
  for (TSprite* sprite : {source.get(), copy}) {
    BuildDrawingMatrix(*sprite, TMatrix::Identity());
    EXPECT_EQ(sprite->Update(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glMatrixMode(GL_MODELVIEW);
  }
  // x = -2 and x = 2 are pixel columns 80 and 240, the centres of the two squares; both must show
  // the picture's red 160, green 80, blue 40 within 3, so the copy carries its source's texture.
  for (const float x : {-2.0f, 2.0f}) {
    uint8_t pixel[4] = {};
    glReadPixels(static_cast<int>(160 + 40 * x), 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(pixel[0], 160, 3) << x;  // the picture's colour, full-bright
    EXPECT_NEAR(pixel[1], 80, 3) << x;
    EXPECT_NEAR(pixel[2], 40, 3) << x;
  }
}

}  // namespace
