// Tests of the drawing pass's state record: a pass draws exactly what the meshes drawn one by one
// draw, whatever other code did to GL between passes, and leaves the texture units and buffers
// clean.
#include "engine/draw_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/global.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/ovix2d.h"
#include "engine/primitives.h"
#include "engine/sprite.h"
#include "engine/surface.h"
#include "engine/texture.h"
#include "platform/draw2d.h"
#include "platform/graphics.h"
#include "platform/pixmap.h"
#include "support/graphics_required.h"
#include "tests/engine/mesh_fixture.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

bool Open3D() {
  if (!platform::GraphicsOpen() || platform::GraphicsWidth() != kWidth) {
    TGlobal::Graphics3D(kWidth, kHeight, 0, 2, 60);
    TTexture::ClearTextureFilters();
  }
  return platform::GraphicsOpen();
}

std::vector<uint8_t> Capture() {
  std::vector<uint8_t> rgba;
  platform::ReadPixels(0, 0, kWidth, kHeight, rgba);
  return rgba;
}

// Pixels whose colour differs by more than one step in some channel.
int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  int differing = 0;
  for (size_t p = 0; p < a.size(); p += 4) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(a[p + c]) - int(b[p + c])) > 1) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

// A texture of 8 x 8 texels from colour(x, y) as RGBA.
std::shared_ptr<TTexture> Texture(int flags, uint32_t (*colour)(int x, int y)) {
  auto texture = TTexture::CreateTexture(8, 8, flags);
  if (!texture) return nullptr;
  std::vector<uint32_t> texels(64);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) texels[y * 8 + x] = colour(x, y);
  }
  glBindTexture(GL_TEXTURE_2D, texture->gltex[0]);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// Little-endian RGBA.
constexpr uint32_t Rgba(int r, int g, int b, int a = 255) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(a) << 24;
}

class DrawStateTest : public MeshWorld {
 protected:
  void SetUp() override {
    MeshWorld::SetUp();
    if (!Open3D()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
    TGlobal::screen_width = kWidth;
    TGlobal::screen_height = kHeight;
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    TGlobal::AmbientLight(127.5f, 127.5f, 127.5f);
    TGlobal::ClearWorld(1, 0, 1);
    MeshWorld::TearDown();
  }

  // Meshes whose neighbours in drawing order differ in every setting the pass records: blending
  // and blend functions, effects (full-bright, vertex colours, flat shading, no fog, no culling),
  // material and shine, one to three texture layers with different environments, coordinate sets,
  // masking and texture matrices, untextured meshes after textured ones, a lit cube, a sprite's
  // copy and a sprite whose square was edited. Fog is on, so the no-fog effect shows.
  void BuildScene() {
    TGlobal::AmbientLight(60, 60, 70);
    camera_ = TCamera::CreateCamera(nullptr);
    camera_->CameraClsColor(30, 40, 60);
    camera_->CameraFogMode(1);
    camera_->CameraFogColor(90, 90, 140);
    camera_->CameraFogRange(2, 14);
    auto light = TLight::CreateLight(1, nullptr);
    light->RotateEntity(30, -20, 0, 1);

    auto checks = Texture(1, [](int x, int y) { return (x + y) % 2 ? Rgba(230, 60, 40) : Rgba(240, 220, 60); });
    auto stripes = Texture(1, [](int x, int) { return x < 4 ? Rgba(40, 90, 230) : Rgba(250, 250, 250); });
    auto holes = Texture(1 | 4, [](int x, int y) { return (x / 2 + y / 2) % 2 ? Rgba(0, 0, 0, 0) : Rgba(60, 230, 90); });
    ASSERT_TRUE(checks && stripes && holes);
    stripes->TextureBlend(3);

    struct Place {
      float x, y, z;
    };
    int n = 0;
    const auto next = [&n]() -> Place {
      const Place place{static_cast<float>(n % 4) * 2.2f - 3.3f, 1.8f - static_cast<float>(n / 4) * 1.8f,
                        6.0f + static_cast<float>(n % 3)};
      ++n;
      return place;
    };
    const auto sprite = [&](const std::function<void(TSprite&)>& dress) {
      auto s = TSprite::CreateSprite(nullptr);
      const Place p = next();
      s->PositionEntity(p.x, p.y, p.z, 1);
      s->ScaleSprite(1.2f, 0.9f);
      dress(*s);
      return s;
    };

    auto plain_picture = sprite([&](TSprite& s) { s.EntityTexture(checks, 0, 0); });
    sprite([&](TSprite& s) {
      s.EntityTexture(stripes, 0, 0);
      s.EntityAlpha(0.6f);
      s.EntityBlend(3);
    });
    auto cube = CreateCube(nullptr);
    const Place cube_place = next();
    cube->PositionEntity(cube_place.x, cube_place.y, cube_place.z, 1);
    cube->RotateEntity(30, 40, 0, 1);
    cube->EntityColor(200, 120, 60);
    cube->EntityShininess(0.6f);
    cube->EntityFX(4);
    sprite([&](TSprite& s) {
      s.EntityTexture(checks, 0, 0);
      s.EntityTexture(stripes, 0, 1);
      s.EntityTexture(holes, 0, 2);
      s.EntityColor(255, 200, 200);
    });
    sprite([&](TSprite& s) { s.EntityTexture(holes, 0, 0); });
    sprite([&](TSprite& s) {
      s.EntityFX(2);
      TSurface& square = *s.GetSurface(1);
      square.VertexColor(0, 255, 0, 0, 1);
      square.VertexColor(2, 0, 0, 255, 1);
    });
    sprite([&](TSprite& s) {
      s.EntityTexture(checks, 0, 0);
      s.GetSurface(1)->VertexTexCoords(2, 3, 0, 0, 1);  // second coordinate set, only here
    });
    sprite([&](TSprite& s) { s.EntityColor(250, 250, 120); });
    sprite([&](TSprite& s) {
      s.EntityFX(1 | 16);
      s.TurnEntity(0, 180, 0, 1);
      s.SpriteViewMode(TSprite::kFreeViewMode);
      s.EntityColor(120, 250, 250);
    });
    sprite([&](TSprite& s) {
      s.EntityBlend(2);
      s.EntityColor(200, 100, 250);
    });
    sprite([&](TSprite& s) {
      s.EntityFX(1 | 8);
      s.EntityTexture(stripes, 0, 0);
    });
    auto copy = std::static_pointer_cast<TSprite>(plain_picture->CopyEntity(nullptr));
    const Place copy_place = next();
    copy->PositionEntity(copy_place.x, copy_place.y, copy_place.z, 1);
    sprite([&](TSprite& s) {
      s.GetSurface(1)->VertexCoords(2, 1.6f, 1.3f, 0);  // no longer the shared square
      s.EntityTexture(checks, 0, 0);
    });
    // A texture matrix on a texture of its own, set after the first draws.
    auto turned = Texture(1, [](int x, int) { return x < 4 ? Rgba(240, 240, 240) : Rgba(30, 30, 30); });
    ASSERT_TRUE(turned);
    turned->RotateTexture(30);
    turned->ScaleTexture(0.5f, 0.5f);
    turned->PositionTexture(0.25f, 0);
    sprite([&](TSprite& s) { s.EntityTexture(turned, 0, 0); });
  }

  // The frame as the engine drew it before passes existed: every mesh its own pass.
  void RenderMeshByMesh() {
    camera_->Update();
    for (const auto& light : light_list) light->Update();
    std::vector<TMesh*> meshes;
    for (const auto& entity : entity_list) {
      TMesh* mesh = TMesh::Cast(entity.get());
      if (mesh == nullptr || mesh->Hidden() == 1) continue;
      mesh->GetBounds();
      if (!(camera_->EntityInFrustum(mesh) >= 1.0f)) continue;
      mesh->alpha_order = mesh->Alpha() ? camera_->EntityDistanceSquared(mesh) : 0.0f;
      meshes.push_back(mesh);
    }
    TGlobal::SortRenderList(meshes);
    TGlobal::UpdateSprites(camera_.get(), meshes);
    for (TMesh* mesh : meshes) {
      ASSERT_FALSE(draw_state::InPass());
      mesh->Update();
    }
  }

  std::shared_ptr<TCamera> camera_;
};

TEST_F(DrawStateTest, OnePassDrawsWhatMeshesDrawnOneByOneDraw) {
  BuildScene();
  RenderMeshByMesh();
  const std::vector<uint8_t> one_by_one = Capture();
  TGlobal::RenderWorld();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<uint8_t> one_pass = Capture();
  EXPECT_EQ(DifferingPixels(one_by_one, one_pass), 0);
  // And the scene is no blank: most of the window shows something other than the clear colour.
  int background = 0;
  for (size_t p = 0; p < one_pass.size(); p += 4) background += one_pass[p] == 30 && one_pass[p + 2] == 60;
  EXPECT_LT(background, kWidth * kHeight * 3 / 4);
}

// Whatever runs between two frames, the second frame comes out as the first did: a pass never
// trusts what an earlier pass sent.
TEST_F(DrawStateTest, WhatOtherCodeDoesBetweenPassesDoesNotShowInTheNextFrame) {
  struct Case {
    std::string name;
    std::function<void()> meddle;
  };
  const Case cases[] = {
      {"2D overlay with images and text",
       [] {
         TOvix2D::BeginPlen2D();
         auto pixmap = platform::Pixmap::Create(16, 16, platform::PixelFormat::RGBA8888);
         for (int y = 0; y < 16; ++y) std::fill(pixmap->Row(y), pixmap->Row(y) + 64, uint8_t{200});
         auto image = platform::Image::FromPixmap(pixmap);
         platform::SetBlend(platform::BlendMode::Alpha);
         platform::SetAlpha(0.5f);
         platform::SetColor(255, 0, 0);
         platform::SetScale(3, 3);
         platform::DrawImage(image, 10, 10);
         platform::DrawText("overlay", 40, 60);
         platform::ResetDrawingSettings();
         TOvix2D::EndPlen2D();
       }},
      {"GL settings changed by hand",
       [] {
         glBlendFunc(GL_ONE, GL_ONE);
         glShadeModel(GL_FLAT);
         glEnable(GL_ALPHA_TEST);
         glEnable(GL_COLOR_MATERIAL);
         glDisable(GL_CULL_FACE);
         const GLfloat black[4] = {0, 0, 0, 1};
         glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, black);
         glMaterialfv(GL_FRONT, GL_SPECULAR, black);
         glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
         for (int unit = 0; unit < 3; ++unit) {
           glActiveTextureARB(GL_TEXTURE0 + unit);
           glClientActiveTextureARB(GL_TEXTURE0 + unit);
           glBindTexture(GL_TEXTURE_2D, 0);
           glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
           glMatrixMode(GL_TEXTURE);
           glLoadIdentity();
           glScalef(3, 3, 1);
         }
         glEnable(GL_TEXTURE_2D);  // on unit 2, with no coordinates to go with it
         glMatrixMode(GL_PROJECTION);
         glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
         glVertexPointer(3, GL_FLOAT, 0, nullptr);
       }},
      {"a texture upload", [] { TTexture::CreateTexture(16, 16, 1 | 8)->FreeTexture(); }},
  };
  BuildScene();
  TGlobal::RenderWorld();
  const std::vector<uint8_t> first = Capture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.meddle();
    TGlobal::RenderWorld();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(DifferingPixels(first, Capture()), 0);
  }
}

// A new context has none of the old one's names: the shared square's buffer is made again in it.
TEST_F(DrawStateTest, AReopenedContextDrawsTheSameFrame) {
  BuildScene();
  TGlobal::RenderWorld();
  const std::vector<uint8_t> first = Capture();
  TGlobal::ClearWorld(1, 0, 1);
  platform::CloseGraphics();
  ASSERT_TRUE(Open3D());
  BuildScene();
  TGlobal::RenderWorld();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(DifferingPixels(first, Capture()), 0);
}

TEST_F(DrawStateTest, APassEndsWithTextureUnitsOffAndNoBufferBound) {
  BuildScene();
  glEnable(GL_FOG);
  TGlobal::RenderWorld();
  for (int unit = 0; unit < 3; ++unit) {
    SCOPED_TRACE(unit);
    glActiveTextureARB(GL_TEXTURE0 + unit);
    glClientActiveTextureARB(GL_TEXTURE0 + unit);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY), GL_FALSE);
    GLfloat matrix[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_FLOAT_EQ(matrix[0], 1.0f);
    EXPECT_FLOAT_EQ(matrix[12], 0.0f);
  }
  glActiveTextureARB(GL_TEXTURE0);
  glClientActiveTextureARB(GL_TEXTURE0);
  TGlobal::RenderWorld();
  GLint value = -1;
  glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &value);
  EXPECT_EQ(value, GL_TEXTURE0);
  glGetIntegerv(GL_MATRIX_MODE, &value);
  EXPECT_EQ(value, GL_MODELVIEW);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &value);
  EXPECT_EQ(value, 0);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(glIsEnabled(GL_FOG), GL_TRUE);  // the camera's fog, as the pass found it
  EXPECT_FALSE(draw_state::InPass());
}

}  // namespace
