// Tests of mesh drawing: the GL state one mesh leaves, pixels read back for textures, blending and
// effects, vertex buffers, sprites' drawing matrix, and surfaces that must not be drawn.
#include "engine/mesh.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/global.h"
#include "engine/hardware_info.h"
#include "engine/sprite.h"
#include "engine/surface.h"
#include "engine/texture.h"
#include "support/gl_test_window.h"
#include "tests/engine/mesh_fixture.h"

namespace {

// Colour read back from the framebuffer or expected by a case, one int per channel in the range 0
// to 255; alpha is left out because no test checks it.
struct Rgb {
  int r, g, b;
};

// Prints a colour as (r,g,b) so that a failed EXPECT_RGB_NEAR shows the whole pixel that was read
// and not just the channel that was off.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// The view every test draws through: orthographic, 40 pixels per unit, origin at the centre of the
// 320 x 240 window, identity camera.
constexpr float kPixelsPerUnit = 40.0f;

// Converts a scene x to a window column by offsetting from the centre. For example, x = 0.5 gives
// 320 / 2 + 0.5 × 40 = 180. The sum is truncated toward zero, so points meant to be read should
// sit well inside a quad and not on its edge.
int PixelX(float x) { return static_cast<int>(testsupport::kGlTestWindowWidth / 2 + x * kPixelsPerUnit); }
int PixelY(float y) { return static_cast<int>(testsupport::kGlTestWindowHeight / 2 + y * kPixelsPerUnit); }

// Reads one pixel at a scene point. glReadPixels counts rows from the bottom, so a positive y
// reads higher on screen, matching PixelY. The pixel buffer is zeroed, so a failed read comes back
// as black.
Rgb ReadPixel(float x, float y) {
  uint8_t pixel[4] = {};
  // Reads one RGBA byte pixel; the alpha byte in pixel[3] is dropped on return.
  glReadPixels(PixelX(x), PixelY(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  return {pixel[0], pixel[1], pixel[2]};
}

// Checks each channel within 3 of the expected value. This absorbs rounding such as a half-bright
// 127.5 landing on 127 or 128, or 0.25 × 255 = 63.75 landing on 64. It evaluates `actual` once and
// prints the whole colour on any failure.
#define EXPECT_RGB_NEAR(actual, er, eg, eb)                                                   \
  do {                                                                                        \
    const Rgb got_ = (actual);                                                                \
    EXPECT_NEAR(got_.r, (er), 3) << got_;                                                     \
    EXPECT_NEAR(got_.g, (eg), 3) << got_;                                                     \
    EXPECT_NEAR(got_.b, (eb), 3) << got_;                                                     \
  } while (false)

// A quad facing the viewer from (left, bottom) to (right, top) in scene units, u across and v down
// like a sprite's. Returns the first vertex's number.
int AddQuad(TSurface& surface, float left, float bottom, float right, float top, float z = 0.0f) {
  // Corners go in the order bottom-left, top-left, top-right, bottom-right. A bottom corner gets v
  // 1 and a top corner gets v 0, so the texture's first row lands at the top of the quad.
  const int first = surface.AddVertex(left, bottom, z, 0, 1, 0);
  surface.AddVertex(left, top, z, 0, 0, 0);
  surface.AddVertex(right, top, z, 1, 0, 0);
  surface.AddVertex(right, bottom, z, 1, 1, 0);
  // The two triangles share the diagonal from the first to the third corner and together cover the
  // whole rectangle.
  surface.AddTriangle(first, first + 1, first + 2);
  surface.AddTriangle(first, first + 2, first + 3);
  return first;
}

// Fixture that needs an OpenGL window. Each test runs against the same orthographic view, with a
// black, depth-cleared screen, a world ambient of 0.5 and blending and fog off. Textures made
// through Texture() are freed after the test.
class MeshDrawTest : public MeshWorld {
 protected:
  void SetUp() override {
    MeshWorld::SetUp();
    // Without a window no GL call below can work, so the test is skipped instead of failing.
    if (!testsupport::OpenGlTestWindow()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
    // Tests write TGlobal::vbo_enabled freely; it is saved here and put back in TearDown so the
    // setting does not leak into later tests.
    saved_vbo_ = TGlobal::vbo_enabled;
    THardwareInfo::GetInfo();
    // Buffers start enabled exactly when the hardware reports support, so a machine without it
    // draws through client arrays.
    TGlobal::vbo_enabled = THardwareInfo::vbo_support;
    // A grey world ambient of 0.5 is what the unlit cases expect. For example, a white quad
    // without full-bright shows about 128.
    TGlobal::ambient_red = TGlobal::ambient_green = TGlobal::ambient_blue = 0.5f;
    TGlobal::EnableStates();
    TGlobal::ApplyRenderSettings();
    // Scissor, fog and blending are switched off after the engine applies its settings, so that
    // whatever those settings enable cannot change the pixels a test reads.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glViewport(0, 0, testsupport::kGlTestWindowWidth, testsupport::kGlTestWindowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double half_width = testsupport::kGlTestWindowWidth / 2.0 / kPixelsPerUnit;
    const double half_height = testsupport::kGlTestWindowHeight / 2.0 / kPixelsPerUnit;
    // The half extents come out to 4 by 3 units (160 / 40 and 120 / 40), so one unit spans 40
    // pixels and the origin is the window centre. The depth range of ±10 keeps quads placed at z =
    // 5 inside the clip volume.
    glOrtho(-half_width, half_width, -half_height, half_height, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Clear(0.0f, 0.0f, 0.0f);
    // Drains any error left by setup so that the check in Draw sees only errors raised by the draw
    // itself.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    // Frees the GL names of every texture that Texture() made. Textures created directly, like the
    // cube map, must be freed by their own test.
    for (const auto& texture : textures_) texture->FreeTexture();
    textures_.clear();
    TGlobal::vbo_enabled = saved_vbo_;
    glMatrixMode(GL_MODELVIEW);
    MeshWorld::TearDown();
  }

  static void Clear(float r, float g, float b) {
    // glClear honours the depth write mask. A blended mesh can leave depth writes off, and without
    // this line the depth buffer would keep the previous draw and hide the next quad.
    glDepthMask(GL_TRUE);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // Draws the mesh and checks that GL raised no error doing so.
  static void Draw(TMesh& mesh) {
    // Update is expected to return 0 on success. Any GL error it raised is caught by the next
    // check rather than surfacing at a later, unrelated call.
    EXPECT_EQ(mesh.Update(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Puts the matrix mode back to modelview whatever the draw left, so the readbacks and the next
    // draw start from the same mode.
    glMatrixMode(GL_MODELVIEW);
  }

  // A mesh with one quad from -1 to 1, full-bright so that its colour reaches the screen as given.
  static std::shared_ptr<TMesh> QuadMesh() {
    // Full-bright (fx 1) stops the 0.5 ambient from dimming the colour, so a white mesh reads back
    // as 255.
    auto mesh = Mesh();
    AddQuad(*mesh->CreateSurface(nullptr), -1, -1, 1, 1);
    mesh->EntityFX(1);
    return mesh;
  }

  // A texture whose frames are filled with colour(frame, x, y); y = 0 is the top row (v 0).
  std::shared_ptr<TTexture> Texture(int width, int height, int frames,
                                    Rgb (*colour)(int frame, int x, int y), int flags = 1) {
    // Returns null when the engine cannot create the texture. Every caller asserts on that before
    // using it.
    std::shared_ptr<TTexture> texture = TTexture::CreateTexture(width, height, flags, frames);
    if (!texture) return nullptr;
    // Kept so that TearDown can free the texture even when an assertion ends the test early.
    textures_.push_back(texture);
    // One RGBA buffer is reused for every frame; each frame overwrites all of it before its
    // upload.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int frame = 0; frame < frames; ++frame) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const Rgb c = colour(frame, x, y);
          uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
          p[0] = static_cast<uint8_t>(c.r), p[1] = static_cast<uint8_t>(c.g), p[2] = static_cast<uint8_t>(c.b);
          // Every texel is fully opaque, so the alpha test and blending never drop a texel because
          // of its own alpha.
          p[3] = 255;
        }
      }
      // Each frame has its own GL name in gltex; the buffer fills level 0 of that name from the
      // corner, covering the whole width × height.
      glBindTexture(GL_TEXTURE_2D, texture->gltex[frame]);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Unbinds so that the upload leaves no texture bound for the draw under test to inherit.
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
  }

 private:
  // Value of TGlobal::vbo_enabled before SetUp changed it; TearDown restores it.
  int saved_vbo_ = 0;
  // Owns every texture made through Texture() until TearDown frees its GL names.
  std::vector<std::shared_ptr<TTexture>> textures_;
};

// Reads one integer GL state such as the blend factors, shade model or a filter. It returns 0 if
// the query writes nothing.
GLint GetInt(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// Reports whether depth writes are on, which glIsEnabled cannot query.
bool DepthMask() {
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  return mask == GL_TRUE;
}

// ---- State left after one mesh -------------------------------------------------------------------

TEST_F(MeshDrawTest, DepthFollowsOrderAndBlending) {
  // One draw order and entity alpha, with the depth test and depth write state they should leave
  // behind.
  struct Case {
    int order;
    float alpha;
    bool depth_test, depth_mask;
  };
  const Case cases[] = {
      {0, 1.0f, true, true},
      {1, 1.0f, false, true},  // the surface sets depth writes back on for an opaque surface
      {0, 0.5f, true, false},
      {-1, 0.5f, false, false},
  };
  // A nonzero order is expected to turn the depth test off. An alpha below 1 is expected to turn
  // depth writes off and blending on. The alpha test is expected off in every case.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << c.order << " alpha " << c.alpha);
    auto mesh = QuadMesh();
    mesh->order = c.order;
    mesh->EntityAlpha(c.alpha);
    Draw(*mesh);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.depth_test);
    EXPECT_EQ(DepthMask(), c.depth_mask);
    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.alpha < 1.0f);
    EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), GL_FALSE);
  }
}

TEST_F(MeshDrawTest, BlendFunctionByModeWithTheEntityBrushFirst) {
  // Blend modes of the entity brush and the surface brush, with the blend factors the draw should
  // leave.
  struct Case {
    int entity_blend, surface_blend;
    GLint src, dst;
  };
  const Case cases[] = {
      {0, 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {1, 3, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {2, 0, GL_DST_COLOR, GL_ZERO},
      {3, 2, GL_SRC_ALPHA, GL_ONE},
      {0, 3, GL_SRC_ALPHA, GL_ONE},   // the surface brush decides when the entity's blend is 0
      {0, 2, GL_DST_COLOR, GL_ZERO},
      {7, 0, GL_ONE, GL_ONE},         // unknown modes leave the function as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entity " << c.entity_blend << " surface " << c.surface_blend);
    // Starts each case from ONE, ONE, which no known mode sets. This is what lets the last case
    // show that an unknown mode leaves the function untouched.
    glBlendFunc(GL_ONE, GL_ONE);
    auto mesh = QuadMesh();
    mesh->brush.blend = c.entity_blend;
    mesh->GetSurface(1)->brush.blend = c.surface_blend;
    Draw(*mesh);
    EXPECT_EQ(GetInt(GL_BLEND_SRC), c.src);
    EXPECT_EQ(GetInt(GL_BLEND_DST), c.dst);
  }
}

TEST_F(MeshDrawTest, MaterialCombinesBothBrushesAndTheFade) {
  // Alphas, fade and shininess of both brushes, with the material alpha and specular value the
  // draw should set.
  struct Case {
    float entity_alpha, surface_alpha, fade, alpha;
    float entity_shine, surface_shine, specular;
  };
  // Alpha follows both brush alphas less the fade: 0.5 × 0.5 − 0.1 = 0.15 in the first case and 1
  // × 0.25 = 0.25 in the third. When both brushes have a shine, they multiply: 0.5 × 0.5 = 0.25.
  const Case cases[] = {
      {0.5f, 0.5f, 0.1f, 0.15f, 0.0f, 0.5f, 0.25f},  // surface shine alone counts twice
      {1.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f},
      {1.0f, 0.25f, 0.0f, 0.25f, 0.5f, 0.5f, 0.25f},
      {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " specular " << c.specular);
    auto mesh = QuadMesh();
    // Entity colour (1, 0.5, 0.25) times the surface colour (0.5, 1, 1) gives the (0.5, 0.5, 0.25)
    // that diffuse and ambient are checked against.
    mesh->EntityColor(255, 127.5f, 63.75f);
    mesh->EntityAlpha(c.entity_alpha);
    mesh->EntityShininess(c.entity_shine);
    mesh->fade_alpha = c.fade;
    TBrush& surface_brush = mesh->GetSurface(1)->brush;
    surface_brush.BrushColor(127.5f, 255, 255);
    surface_brush.BrushAlpha(c.surface_alpha);
    surface_brush.BrushShininess(c.surface_shine);
    Draw(*mesh);
    GLfloat diffuse[4] = {}, ambient[4] = {}, specular[4] = {}, shininess = 0.0f;
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    const float colour[4] = {0.5f, 0.5f, 0.25f, c.alpha};
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(diffuse[k], colour[k], 1e-4f) << k;
      EXPECT_NEAR(ambient[k], colour[k], 1e-4f) << k;
      EXPECT_NEAR(specular[k], c.specular, 1e-4f) << k;
    }
    // The shininess exponent is expected to be 100 in every case, whatever the shine values.
    EXPECT_FLOAT_EQ(shininess, 100.0f);
  }
}

TEST_F(MeshDrawTest, EffectBitsSetAmbientColourMaterialShadingAndCulling) {
  // An effect bit mask, with the ambient, colour material, shade model and culling state the draw
  // should leave.
  struct Case {
    int fx;
    float ambient;
    bool colour_material;
    GLint shade_model;
    bool cull;
  };
  // Expected effect of each bit: 1 raises the ambient to 1, 2 turns colour material on, 4 selects
  // flat shading and 16 turns culling off.
  const Case cases[] = {
      {0, 0.5f, false, GL_SMOOTH, true},
      {1, 1.0f, false, GL_SMOOTH, true},
      {2, 0.5f, true, GL_SMOOTH, true},
      {4, 0.5f, false, GL_FLAT, true},
      {16, 0.5f, false, GL_SMOOTH, false},
      {1 | 4 | 16, 1.0f, false, GL_FLAT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fx " << c.fx);
    auto mesh = Mesh();
    AddQuad(*mesh->CreateSurface(nullptr), -1, -1, 1, 1);
    // Half the effects from each brush: they combine.
    mesh->EntityFX(c.fx & 5);
    // The masks split the bits between the two brushes. For example, fx 21 gives the entity 1 | 4
    // = 5 and the surface 16, and the draw must still act on all three bits.
    mesh->GetSurface(1)->brush.fx = c.fx & ~5;
    Draw(*mesh);
    GLfloat ambient[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], c.ambient);
    // Only red and blue are compared, because the ambient was set equal on all three channels.
    EXPECT_FLOAT_EQ(ambient[2], c.ambient);
    EXPECT_FLOAT_EQ(ambient[3], 1.0f);
    EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL) == GL_TRUE, c.colour_material);
    EXPECT_EQ(GetInt(GL_SHADE_MODEL), c.shade_model);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, c.cull);
  }
}

TEST_F(MeshDrawTest, FogIsRestoredAfterTheMesh) {
  struct Case {
    bool fog_before;
    int fx;
  };
  // Each case draws a surface with or without fx 8, starting with fog on or off. Whatever the
  // surface does to fog, the state afterwards must match what it was before.
  const Case cases[] = {{true, 8}, {true, 0}, {false, 0}, {false, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fog " << c.fog_before << " fx " << c.fx);
    if (c.fog_before) {
      glEnable(GL_FOG);
    } else {
      glDisable(GL_FOG);
    }
    auto mesh = QuadMesh();
    mesh->GetSurface(1)->brush.fx = c.fx;
    Draw(*mesh);
    EXPECT_EQ(glIsEnabled(GL_FOG) == GL_TRUE, c.fog_before);
  }
  // Switches fog off again because the loop may end with it on.
  glDisable(GL_FOG);
}

TEST_F(MeshDrawTest, TextureFlagsSetFiltersWrappingAndAlphaTest) {
  // Texture creation flags, with the filters, wrap modes and alpha test the draw should apply.
  struct Case {
    int flags;
    GLint min_filter, wrap_s, wrap_t;
    bool alpha_test;
  };
  // Expected effect of each flag: 8 selects mipmapped minification, 16 clamps u, 32 clamps v and 4
  // turns the alpha test on. Magnification stays linear in every case.
  const Case cases[] = {
      {1, GL_LINEAR, GL_REPEAT, GL_REPEAT, false},
      {1 | 8, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT, GL_REPEAT, false},
      {1 | 16, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT, false},
      {1 | 32, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE, false},
      {8 | 16 | 32, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, false},
      {1 | 4, GL_LINEAR, GL_REPEAT, GL_REPEAT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    // A plain white 4 × 4 texture, since this test looks only at GL state and not at pixels.
    auto texture = Texture(4, 4, 1, [](int, int, int) { return Rgb{255, 255, 255}; }, c.flags);
    ASSERT_NE(texture, nullptr);
    auto mesh = QuadMesh();
    mesh->EntityTexture(texture, 0, 0);
    Draw(*mesh);
    EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST) == GL_TRUE, c.alpha_test);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);  // every used unit is switched off again
    // The draw leaves its unit unbound, so the texture is bound again here just to read its
    // parameters, then unbound.
    glBindTexture(GL_TEXTURE_2D, texture->gltex[0]);
    GLint min_filter = 0, mag_filter = 0, wrap_s = 0, wrap_t = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(min_filter, c.min_filter);
    EXPECT_EQ(mag_filter, GL_LINEAR);
    EXPECT_EQ(wrap_s, c.wrap_s);
    EXPECT_EQ(wrap_t, c.wrap_t);
  }
}

// Sampling parameters are only sent when they change, so a texture whose flags change between
// draws must still get the new ones, and a second draw must leave them as they are.
TEST_F(MeshDrawTest, SamplingParametersFollowFlagChangesBetweenDraws) {
  // One texture and one mesh are reused across all steps, so each step changes only the flags
  // between two draws.
  auto texture = Texture(4, 4, 1, [](int, int, int) { return Rgb{255, 255, 255}; }, 1);
  ASSERT_NE(texture, nullptr);
  auto mesh = QuadMesh();
  mesh->EntityTexture(texture, 0, 0);
  // Each flags value appears twice in a row, so the second draw checks that parameters already
  // sent are kept. The last step drops flag 16 and expects u to repeat again.
  const struct {
    int flags;
    GLint wrap_s, wrap_t;
  } steps[] = {{1, GL_REPEAT, GL_REPEAT},
               {1, GL_REPEAT, GL_REPEAT},
               {1 | 16 | 32, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
               {1 | 16 | 32, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
               {1 | 32, GL_REPEAT, GL_CLAMP_TO_EDGE}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "flags " << step.flags);
    // The flags are changed directly on the texture, after its creation, with no other call to
    // signal the change.
    texture->flags = step.flags;
    Draw(*mesh);
    glBindTexture(GL_TEXTURE_2D, texture->gltex[0]);
    GLint wrap_s = 0, wrap_t = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrap_s, step.wrap_s);
    EXPECT_EQ(wrap_t, step.wrap_t);
  }
  // Checks that none of the five draws raised a GL error.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshDrawTest, TextureBlendSetsTheEnvironmentOfItsUnit) {
  struct Case {
    int blend;
    GLint mode, combine_rgb, rgb_scale;  // the last two only read for GL_COMBINE
  };
  const Case cases[] = {
      {0, GL_REPLACE, 0, 0},     {1, GL_REPLACE, 0, 0},        {2, GL_MODULATE, 0, 0},
      {3, GL_ADD, 0, 0},         {4, GL_COMBINE, GL_DOT3_RGB, 1}, {5, GL_COMBINE, GL_MODULATE, 2},
      {9, GL_MODULATE, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "blend " << c.blend);
    // Unit 0 is made active, then its RGB scale is reset to 1. Without this, the scale of 2 left
    // by mode 5 could carry into a later case.
    glActiveTextureARB(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
    auto texture = Texture(4, 4, 1, [](int, int, int) { return Rgb{255, 255, 255}; });
    ASSERT_NE(texture, nullptr);
    // Expected effect of each blend mode on the texture environment: 0 and 1 replace, 2 and the
    // unknown 9 modulate, 3 adds, 4 combines with DOT3 and 5 combines by modulation with a scale
    // of 2.
    texture->TextureBlend(c.blend);
    auto mesh = QuadMesh();
    mesh->EntityTexture(texture, 0, 0);
    Draw(*mesh);
    GLint mode = 0, combine_rgb = 0, rgb_scale = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &combine_rgb);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_RGB_SCALE, &rgb_scale);
    EXPECT_EQ(mode, c.mode);
    // The combine function and scale only mean something in GL_COMBINE mode, so they are compared
    // only there.
    if (c.mode == GL_COMBINE) {
      EXPECT_EQ(combine_rgb, c.combine_rgb);
      EXPECT_EQ(rgb_scale, c.rgb_scale);
    }
  }
}

// ---- Vertex buffers -------------------------------------------------------------------------------

// A visible quad plus degenerate triangles up to the given count.
std::shared_ptr<TMesh> QuadWithTriangles(std::shared_ptr<TMesh> mesh, int triangles) {
  // Pads surface 1 with triangles whose three corners are all vertex 0. They have no area, so the
  // count rises without changing any pixel.
  TSurface& surface = *mesh->GetSurface(1);
  while (surface.CountTriangles() < triangles) surface.AddTriangle(0, 0, 0);
  return mesh;
}

// The threshold for vertex buffers is 250 triangles.
TEST_F(MeshDrawTest, BuffersFromTwoHundredFiftyTrianglesWhenEnabled) {
  if (THardwareInfo::vbo_support != 1) GTEST_SKIP() << "no vertex buffer objects";
  struct Case {
    int vbo_enabled, triangles;
    bool buffers;
  };
  // 249 and 250 triangles straddle the threshold. The third case turns buffers off at 250
  // triangles, and the fourth checks that a bare quad of 2 triangles gets no buffer.
  const Case cases[] = {{1, 249, false}, {1, 250, true}, {0, 250, false}, {1, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "enabled " << c.vbo_enabled << " triangles " << c.triangles);
    TGlobal::vbo_enabled = c.vbo_enabled;
    Clear(0, 0, 0);
    auto mesh = QuadWithTriangles(QuadMesh(), c.triangles);
    mesh->EntityColor(0, 255, 0);
    Draw(*mesh);
    // The first buffer name is zero exactly when no buffer was made for the surface.
    EXPECT_EQ(mesh->GetSurface(1)->vbo_id[0] != 0, c.buffers);
    // Either way the quad reaches the screen.
    EXPECT_RGB_NEAR(ReadPixel(0.5f, 0.5f), 0, 255, 0);
    // A point two units right lies outside the quad (−1 to 1) and must stay the black of the
    // clear.
    EXPECT_RGB_NEAR(ReadPixel(2.0f, 0.0f), 0, 0, 0);
  }
}

TEST_F(MeshDrawTest, ShrinkingBelowTheThresholdReleasesTheBuffersOnce) {
  if (THardwareInfo::vbo_support != 1) GTEST_SKIP() << "no vertex buffer objects";
  TGlobal::vbo_enabled = 1;
  auto mesh = QuadWithTriangles(QuadMesh(), 250);
  TSurface& surface = *mesh->GetSurface(1);
  Draw(*mesh);
  // The name is kept so that the test can check afterwards that GL no longer knows it.
  const GLuint buffer = surface.vbo_id[0];
  ASSERT_NE(buffer, 0u);
  EXPECT_EQ(glIsBufferARB(buffer), GL_TRUE);
  // Removing one triangle brings the count from 250 to 249, below the threshold.
  TSurface::RemoveTri(&surface, 249);
  Clear(0, 0, 0);
  Draw(*mesh);
  EXPECT_EQ(surface.vbo_id[0], 0u);
  EXPECT_EQ(glIsBufferARB(buffer), GL_FALSE);
  // The quad still draws in its default white after the buffers are gone.
  EXPECT_RGB_NEAR(ReadPixel(0.5f, 0.5f), 255, 255, 255);
  // A third draw with no buffer left must not try to release one again; the name stays zero.
  Draw(*mesh);  // nothing left to release
  EXPECT_EQ(surface.vbo_id[0], 0u);
}

TEST_F(MeshDrawTest, BufferedSurfaceShowsLaterVertexEdits) {
  if (THardwareInfo::vbo_support != 1) GTEST_SKIP() << "no vertex buffer objects";
  TGlobal::vbo_enabled = 1;
  // 300 triangles put the surface over the threshold, so the first draw uploads it into a buffer.
  auto mesh = QuadWithTriangles(QuadMesh(), 300);
  Draw(*mesh);
  TSurface& surface = *mesh->GetSurface(1);
  // Moves the four quad corners two units right after they were buffered. Only the degenerate
  // padding keeps using vertex 0.
  for (int v = 0; v < 4; ++v) surface.VertexCoords(v, surface.VertexX(v) + 2.0f, surface.VertexY(v), 0);
  Clear(0, 0, 0);
  Draw(*mesh);
  EXPECT_RGB_NEAR(ReadPixel(2.5f, 0.5f), 255, 255, 255);
  // The old place of the quad must now be empty, which shows the buffer was refilled with the new
  // positions rather than drawn stale.
  EXPECT_RGB_NEAR(ReadPixel(-0.5f, 0.5f), 0, 0, 0);
}

// ---- Pixels ----------------------------------------------------------------------------------------

TEST_F(MeshDrawTest, TexturedQuadLandsWhereItsEntityIsWithItsTexels) {
  // Left half red, right half green; top half of the picture bright, bottom half dim.
  auto texture = Texture(4, 4, 1, [](int, int x, int y) {
    // Rows 0 and 1 are the top of the picture (v 0), which AddQuad maps to the top of the quad.
    const int level = y < 2 ? 255 : 128;
    return x < 2 ? Rgb{level, 0, 0} : Rgb{0, level, 0};
  });
  ASSERT_NE(texture, nullptr);
  auto mesh = QuadMesh();
  mesh->EntityTexture(texture, 0, 0);
  // The quad spans −1 to 1 around the entity, so at (1.5, −0.5) it covers x from 0.5 to 2.5 and y
  // from −1.5 to 0.5. The four sample points fall in its four quarters.
  mesh->PositionEntity(1.5f, -0.5f, 0.0f, 0);
  Draw(*mesh);
  EXPECT_RGB_NEAR(ReadPixel(1.0f, 0.0f), 255, 0, 0);     // upper left quarter of the quad
  EXPECT_RGB_NEAR(ReadPixel(2.0f, 0.0f), 0, 255, 0);     // upper right
  EXPECT_RGB_NEAR(ReadPixel(1.0f, -1.0f), 128, 0, 0);    // lower left
  EXPECT_RGB_NEAR(ReadPixel(2.0f, -1.0f), 0, 128, 0);    // lower right
  EXPECT_RGB_NEAR(ReadPixel(-1.0f, 0.0f), 0, 0, 0);      // outside
  // Lies above the quad's top edge at 0.5.
  EXPECT_RGB_NEAR(ReadPixel(2.0f, 1.0f), 0, 0, 0);
}

TEST_F(MeshDrawTest, TextureMatrixMovesAndScalesOnlyWhenAsked) {
  // Texture offset and scales, with the colours expected on the left and right halves of the quad.
  struct Case {
    float u_pos, u_scale, v_scale;
    Rgb left, right;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 1.0f, {255, 0, 0}, {0, 255, 0}},
      {0.0f, 0.0f, 0.0f, {255, 0, 0}, {0, 255, 0}},  // both scales 0: no scale at all
      {0.5f, 1.0f, 1.0f, {0, 255, 0}, {255, 0, 0}},  // half a picture across, wrapping round
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "u_pos " << c.u_pos << " scale " << c.u_scale);
    // The left half of the texture is red and the right half green.
    auto texture = Texture(4, 4, 1, [](int, int x, int) { return x < 2 ? Rgb{255, 0, 0} : Rgb{0, 255, 0}; });
    ASSERT_NE(texture, nullptr);
    texture->u_pos = c.u_pos;
    texture->u_scale = c.u_scale;
    texture->v_scale = c.v_scale;
    Clear(0, 0, 0);
    auto mesh = QuadMesh();
    mesh->EntityTexture(texture, 0, 0);
    Draw(*mesh);
    // Each point lies mid-way into one half. With u moved by 0.5, each half samples the opposite
    // half of the picture, which repeats under default wrapping.
    EXPECT_RGB_NEAR(ReadPixel(-0.5f, 0.0f), c.left.r, c.left.g, c.left.b);
    EXPECT_RGB_NEAR(ReadPixel(0.5f, 0.0f), c.right.r, c.right.g, c.right.b);
  }
}

TEST_F(MeshDrawTest, BlendModesOnAKnownBackground) {
  struct Case {
    const char* name;
    int blend;
    float red, green, blue, alpha;  // brush colour 0 .. 255 and alpha
    Rgb expected;
  };
  // Background (0.8, 0.4, 0.2).
  const Case cases[] = {
      {"alpha", 0, 255, 0, 0, 0.5f, {230, 51, 26}},
      {"multiply", 2, 127.5f, 127.5f, 127.5f, 1.0f, {102, 51, 26}},
      {"add", 3, 51, 51, 51, 1.0f, {255, 153, 102}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(0.8f, 0.4f, 0.2f);
    auto mesh = QuadMesh();
    mesh->EntityColor(c.red, c.green, c.blue);
    mesh->EntityAlpha(c.alpha);
    mesh->EntityBlend(c.blend);
    Draw(*mesh);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_RGB_NEAR(ReadPixel(0.0f, 0.0f), c.expected.r, c.expected.g, c.expected.b);
    // Outside the quad the cleared background reads back as 0.8, 0.4, 0.2 in bytes.
    EXPECT_RGB_NEAR(ReadPixel(2.0f, 0.0f), 204, 102, 51);  // background untouched
  }
}

TEST_F(MeshDrawTest, FullBrightIgnoresTheWorldAmbient) {
  struct Case {
    int fx;
    float ambient;
    int level;  // of the white quad on screen
  };
  // Without fx 1, the white quad shows the ambient level: 0.5 × 255 ≈ 128 and 0.25 × 255 ≈ 64.
  // With fx 1 it stays 255 whatever the ambient.
  const Case cases[] = {{1, 0.5f, 255}, {0, 0.5f, 128}, {0, 0.25f, 64}, {1, 0.25f, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fx " << c.fx << " ambient " << c.ambient);
    // Changes the world ambient before the draw; SetUp had set it to 0.5.
    TGlobal::ambient_red = TGlobal::ambient_green = TGlobal::ambient_blue = c.ambient;
    Clear(0, 0, 0);
    auto mesh = QuadMesh();
    mesh->EntityFX(c.fx);
    Draw(*mesh);
    EXPECT_RGB_NEAR(ReadPixel(0.0f, 0.0f), c.level, c.level, c.level);
  }
}

TEST_F(MeshDrawTest, FogOffForOneSurfaceStaysOnForTheNext) {
  // Linear fog from 0 to 1 with a pure green colour. Any fogged fragment beyond distance 1 becomes
  // plain green, which cannot be confused with the red mesh.
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 0.0f);
  glFogf(GL_FOG_END, 1.0f);
  const GLfloat fog_colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  glFogfv(GL_FOG_COLOR, fog_colour);
  glEnable(GL_FOG);
  auto mesh = Mesh();
  // The first surface has fx 8 and sits to the left. The second surface, on the right, keeps the
  // default fx.
  TSurface& unfogged = *mesh->CreateSurface(nullptr);
  AddQuad(unfogged, -2, -1, -0.5f, 1);
  unfogged.brush.fx = 8;
  AddQuad(*mesh->CreateSurface(nullptr), 0.5f, -1, 2, 1);
  mesh->EntityFX(1);
  mesh->EntityColor(255, 0, 0);
  mesh->PositionEntity(0, 0, 5, 0);  // 5 units away: past the fog's end
  Draw(*mesh);
  // Switched off before the reads so that fog cannot leak into later tests.
  glDisable(GL_FOG);
  EXPECT_RGB_NEAR(ReadPixel(-1.0f, 0.0f), 255, 0, 0);
  // The surface drawn after the fx 8 one must still be fogged, proving fog was turned back on
  // between surfaces.
  EXPECT_RGB_NEAR(ReadPixel(1.0f, 0.0f), 0, 255, 0);
}

TEST_F(MeshDrawTest, SpritesDrawWithTheirDrawingMatrix) {
  // Placed at (−2, 0), so the test can show that the entity's own position does not decide where
  // the sprite is drawn.
  auto sprite = TSprite::CreateSprite(nullptr);
  sprite->PositionEntity(-2.0f, 0.0f, 0.0f, 0);
  // Half size at (2, 1), written as the render loop leaves it.
  sprite->mat_sp = TMatrix::Identity();
  sprite->mat_sp[0][0] = 0.5f;
  sprite->mat_sp[1][1] = 0.5f;
  sprite->mat_sp[3][0] = 2.0f;
  sprite->mat_sp[3][1] = 1.0f;
  Draw(*sprite);
  EXPECT_RGB_NEAR(ReadPixel(2.0f, 1.0f), 255, 255, 255);
  EXPECT_RGB_NEAR(ReadPixel(2.7f, 1.0f), 0, 0, 0);   // half size: 0.5 across
  EXPECT_RGB_NEAR(ReadPixel(-2.0f, 0.0f), 0, 0, 0);  // not at the entity's own place
}

// Sprites still holding the square they were made with draw from one buffer shared by all of
// them; an edit to a sprite's own square must show at once, with buffers or without.
TEST_F(MeshDrawTest, SpriteSquareShowsEditsMadeAfterItWasDrawn) {
  // Runs once with client arrays and once with buffers, skipping buffers when the hardware lacks
  // them.
  for (const int vbo_enabled : {0, 1}) {
    if (vbo_enabled == 1 && THardwareInfo::vbo_support != 1) continue;
    SCOPED_TRACE(testing::Message() << "vbo_enabled " << vbo_enabled);
    TGlobal::vbo_enabled = vbo_enabled;
    auto sprite = TSprite::CreateSprite(nullptr);
    // Moved 2.5 units down so that its square cannot overlap the edited one.
    auto other = TSprite::CreateSprite(nullptr);  // an untouched sprite drawn after the edited one
    sprite->mat_sp = TMatrix::Identity();
    other->mat_sp = TMatrix::Identity();
    other->mat_sp[3][1] = -2.5f;
    Clear(0, 0, 0);
    Draw(*sprite);
    // Draws once while the square is untouched, so the square has been used before the edit below.
    EXPECT_RGB_NEAR(ReadPixel(0.5f, 0.5f), 255, 255, 255);

    TSurface& square = *sprite->GetSurface(1);
    for (int v = 0; v < 4; ++v) square.VertexCoords(v, square.VertexX(v) + 2.0f, square.VertexY(v), 0);
    // Adds fx 2 to the full-bright flag so that the red vertex colours set next reach the screen.
    sprite->EntityFX(1 | 2);
    for (int v = 0; v < 4; ++v) square.VertexColor(v, 255, 0, 0, 1);
    Clear(0, 0, 0);
    Draw(*sprite);
    Draw(*other);
    EXPECT_RGB_NEAR(ReadPixel(2.5f, 0.5f), 255, 0, 0);
    EXPECT_RGB_NEAR(ReadPixel(-0.5f, 0.5f), 0, 0, 0);
    // The untouched sprite drawn after the edit must still show its own white square and not the
    // moved red one.
    EXPECT_RGB_NEAR(ReadPixel(0.0f, -2.5f), 255, 255, 255);
  }
}

// ---- Faults that must not come back ----------------------------------------------------------------

TEST_F(MeshDrawTest, EveryUsedUnitLosesItsTextureCoordinateArray) {
  // The same white texture on layers 0, 1 and 2 puts three texture units to use.
  auto white = Texture(4, 4, 1, [](int, int, int) { return Rgb{255, 255, 255}; });
  ASSERT_NE(white, nullptr);
  auto mesh = QuadMesh();
  mesh->EntityTexture(white, 0, 0);
  mesh->EntityTexture(white, 0, 1);
  mesh->EntityTexture(white, 0, 2);
  Draw(*mesh);
  for (int unit = 0; unit < 3; ++unit) {
    SCOPED_TRACE(unit);
    // The server and client active units are both switched, because the enable flags for the
    // coordinate array and for texturing live on different ones.
    glActiveTextureARB(GL_TEXTURE0 + unit);
    glClientActiveTextureARB(GL_TEXTURE0 + unit);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
    GLfloat texture_matrix[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, texture_matrix);
    // Checks the first matrix entry, expecting 1 as in the identity.
    EXPECT_FLOAT_EQ(texture_matrix[0], 1.0f);
  }
  // The mesh's arrays are gone: a plain mesh drawn next must not read through stale pointers.
  mesh.reset();
  ClearWorldLists();
  Clear(0, 0, 0);
  auto plain = QuadMesh();
  plain->EntityColor(0, 0, 255);
  // The plain mesh has no texture layers, so any coordinate array left enabled would be read from
  // the freed mesh.
  Draw(*plain);
  EXPECT_RGB_NEAR(ReadPixel(0.0f, 0.0f), 0, 0, 255);
}

TEST_F(MeshDrawTest, LayersWithoutGlNamesAreSkipped) {
  auto texture = Texture(4, 4, 1, [](int, int, int) { return Rgb{255, 0, 0}; });
  ASSERT_NE(texture, nullptr);
  auto mesh = QuadMesh();
  mesh->EntityTexture(texture, 0, 0);
  mesh->EntityColor(0, 255, 0);
  // The mesh still holds the texture, but the texture now has no GL names.
  texture->FreeTexture();
  ASSERT_FALSE(texture->HasGLNames());
  Draw(*mesh);
  EXPECT_RGB_NEAR(ReadPixel(0.0f, 0.0f), 0, 255, 0);  // the brush colour, untextured
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
}

TEST_F(MeshDrawTest, FrameIsClampedForEachLayerOnItsOwn) {
  // Layer 0 has three frames and shows its last; layer 1 has one frame and must still be drawn.
  auto frames = Texture(4, 4, 3, [](int frame, int, int) {
    // Frame 2 is white and frames 0 and 1 are red, so the pixel shows which frame layer 0 used.
    return frame == 2 ? Rgb{255, 255, 255} : Rgb{255, 0, 0};
  });
  auto single = Texture(4, 4, 1, [](int, int, int) { return Rgb{0, 0, 255}; });
  ASSERT_NE(frames, nullptr);
  ASSERT_NE(single, nullptr);
  struct Case {
    int tex_frame;
    Rgb expected;
  };
  // Red times blue is black: a grey background tells it from nothing drawn.
  const Case cases[] = {{2, {0, 0, 255}}, {7, {0, 0, 255}}, {0, {0, 0, 0}}, {-3, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tex_frame);
    // A grey of 0.2 reads as 51, so a black result from the blend is not mistaken for an undrawn
    // quad.
    Clear(0.2f, 0.2f, 0.2f);
    auto mesh = QuadMesh();
    mesh->EntityTexture(frames, 0, 0);
    mesh->EntityTexture(single, 0, 1);
    mesh->brush.tex_frame = c.tex_frame;  // as a brush shared by textures of different lengths holds it
    Draw(*mesh);
    EXPECT_RGB_NEAR(ReadPixel(0.0f, 0.0f), c.expected.r, c.expected.g, c.expected.b);
  }
}

TEST_F(MeshDrawTest, CornersPastTheVerticesAreNotDrawn) {
  struct Case {
    const char* name;
    void (*spoil)(TSurface&);
  };
  // Each case spoils the first surface: its vertices cleared, a corner index far past its four
  // vertices, or an index that would wrap to a low vertex if cut to 16 bits.
  const Case cases[] = {
      {"vertices cleared", [](TSurface& s) { s.ClearSurface(1, 0); }},
      {"corner beyond the vertices", [](TSurface& s) { s.AddTriangle(0, 1, 4000); }},
      {"corner cut to 16 bits", [](TSurface& s) { s.AddTriangle(0, 1, 65536 + 5); }},
  };
  for (const bool buffers : {false, true}) {
    if (buffers && THardwareInfo::vbo_support != 1) continue;
    TGlobal::vbo_enabled = buffers ? 1 : 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (buffers ? " with buffers" : ""));
      Clear(0, 0, 0);
      auto mesh = Mesh();
      TSurface& spoiled = *mesh->CreateSurface(nullptr);
      // The spoiled quad sits to the left and the sound quad to the right, so each can be read on
      // its own.
      AddQuad(spoiled, -2, -1, -0.5f, 1);
      // Pads the spoiled surface (surface 1) to 260 triangles, over the threshold, so the spoiled
      // corner goes through the buffer path.
      if (buffers) QuadWithTriangles(mesh, 260);
      c.spoil(spoiled);
      AddQuad(*mesh->CreateSurface(nullptr), 0.5f, -1, 2, 1);
      mesh->EntityFX(1);
      Draw(*mesh);
      EXPECT_RGB_NEAR(ReadPixel(-1.0f, 0.0f), 0, 0, 0);        // the spoiled surface: nothing
      // A spoiled surface must not stop the next surface of the same mesh from drawing.
      EXPECT_RGB_NEAR(ReadPixel(1.0f, 0.0f), 255, 255, 255);  // the sound one still draws
    }
  }
}

TEST_F(MeshDrawTest, AnimatedSurfaceUploadsOnlyItsPositions) {
  if (THardwareInfo::vbo_support != 1) GTEST_SKIP() << "no vertex buffer objects";
  TGlobal::vbo_enabled = 1;
  // 260 triangles put the base surface over the threshold, so the animated positions are uploaded
  // into buffers.
  auto mesh = QuadWithTriangles(QuadMesh(), 260);
  const TSurface& base = *mesh->GetSurface(1);
  // Skinning keeps positions only; these are the base quad moved 2 units right.
  auto animated = std::make_shared<TSurface>();
  animated->no_verts = base.no_verts;
  animated->vert_coords = base.vert_coords;
  // vert_coords holds x, y, z for each vertex, so index 3 × v is each vertex's x.
  for (int v = 0; v < animated->no_verts; ++v) animated->vert_coords[3 * v] += 2.0f;
  mesh->anim_surf_list.push_back(animated);
  mesh->anim = 1;
  mesh->anim_render = 1;
  Draw(*mesh);
  ASSERT_NE(animated->vbo_id[0], 0u);
  GLint size = -1;
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, animated->vbo_id[0]);
  glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
  // Three floats of 4 bytes each per vertex: 4 vertices make 48 bytes.
  EXPECT_EQ(size, animated->no_verts * 12);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, animated->vbo_id[1]);
  size = -1;
  glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
  // The second buffer of the animated surface must hold nothing, since the animated surface
  // carries positions only.
  EXPECT_EQ(size, 0);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_RGB_NEAR(ReadPixel(2.0f, 0.0f), 255, 255, 255);
  // The base quad moved to 1 .. 3, so −0.5 must be empty; the base positions were not drawn.
  EXPECT_RGB_NEAR(ReadPixel(-0.5f, 0.0f), 0, 0, 0);
}

TEST_F(MeshDrawTest, AnimatedPositionsWithClientArrays) {
  TGlobal::vbo_enabled = 0;
  auto mesh = QuadMesh();
  const TSurface& base = *mesh->GetSurface(1);
  auto animated = std::make_shared<TSurface>();
  animated->no_verts = base.no_verts;
  animated->vert_coords = base.vert_coords;
  // Index 3 × v + 1 is y, so the quad moves up to cover 0.5 .. 2.5.
  for (int v = 0; v < animated->no_verts; ++v) animated->vert_coords[3 * v + 1] += 1.5f;
  mesh->anim_surf_list.push_back(animated);
  mesh->anim_render = 1;
  Draw(*mesh);
  EXPECT_RGB_NEAR(ReadPixel(0.0f, 2.0f), 255, 255, 255);
  // −0.8 lies inside the unmoved base quad, so a dark pixel here shows the base positions were not
  // drawn.
  EXPECT_RGB_NEAR(ReadPixel(0.0f, -0.8f), 0, 0, 0);
  // Positions too few for the base surface: the base's own are drawn instead of reading past them.
  animated->no_verts = 2;
  animated->vert_coords.resize(6);
  Clear(0, 0, 0);
  Draw(*mesh);
  EXPECT_RGB_NEAR(ReadPixel(0.0f, -0.8f), 255, 255, 255);
}

TEST_F(MeshDrawTest, CubeMapLayerDrawsWithoutGlErrors) {
  // Made directly and not through Texture(), so TearDown does not free it; the test frees it
  // itself at the end.
  auto cube = TTexture::CreateCubeMapTexture(4, 4, 1 | 128);
  ASSERT_NE(cube, nullptr);
  auto mesh = QuadMesh();
  mesh->EntityTexture(cube, 0, 0);
  // Draws once under each of the cube modes 1, 2 and 3. After each draw, cube-map texturing must
  // be switched off again.
  for (const int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    cube->SetCubeMode(mode);
    Draw(*mesh);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_CUBE_MAP), GL_FALSE);
  }
  cube->FreeTexture();
}

}  // namespace
