// Tests of TOvix2D: switching between the 3D and 2D GL states with the stacks back where they were,
// calls out of order, and text landing at its window position.
#include "engine/ovix2d.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/global.h"
#include "platform/draw2d.h"
#include "platform/graphics.h"
#include "support/graphics_required.h"
#include "tests/engine/gl_state_checks.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct StackDepths {
  GLint attrib, client_attrib, modelview, projection, texture, color;
  bool operator==(const StackDepths&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StackDepths& d) {
  return out << "attrib " << d.attrib << ", client " << d.client_attrib << ", modelview " << d.modelview
             << ", projection " << d.projection << ", texture " << d.texture << ", colour " << d.color;
}

StackDepths Depths() {
  return {GlInteger(GL_ATTRIB_STACK_DEPTH),     GlInteger(GL_CLIENT_ATTRIB_STACK_DEPTH),
          GlInteger(GL_MODELVIEW_STACK_DEPTH),  GlInteger(GL_PROJECTION_STACK_DEPTH),
          GlInteger(GL_TEXTURE_STACK_DEPTH),
          TOvix2D::HasColorMatrixStack() ? GlInteger(GL_COLOR_MATRIX_STACK_DEPTH) : 0};
}

void ExpectThreeDState() {
  ExpectEngineThreeDSettings();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// The 2D layer's state: nothing of 3D on, a pixel projection over the whole window.
void ExpectTwoDState() {
  for (const auto& state : kThreeDEnables) EXPECT_FALSE(glIsEnabled(state.cap)) << state.name;
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_FLOAT_EQ(projection[0], 2.0f / kWidth);
  EXPECT_FLOAT_EQ(projection[5], -2.0f / kHeight);  // y runs down
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kWidth);
  EXPECT_EQ(viewport[3], kHeight);
  EXPECT_EQ(GlInteger(GL_MATRIX_MODE), GL_MODELVIEW);
}

class Ovix2D : public ::testing::Test {
 protected:
  void SetUp() override {
    InitEngineModule();
    platform::ResetDrawingSettings();
    TGlobal::Graphics3D(kWidth, kHeight, 0, 2, 60);
    if (!platform::GraphicsOpen()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  void TearDown() override { filter_list.clear(); }

  // Lit pixels of the back buffer as a box in window coordinates (top-left origin).
  struct Box {
    int left = kWidth, top = kHeight, right = -1, bottom = -1, count = 0;
  };
  static Box LitBox() {
    std::vector<uint8_t> pixels(kWidth * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    Box box;
    for (int row = 0; row < kHeight; ++row) {
      const int y = kHeight - 1 - row;  // GL's first row is the window's bottom row
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = &pixels[(row * kWidth + x) * 4];
        if (p[0] < 128 && p[1] < 128 && p[2] < 128) continue;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
        ++box.count;
      }
    }
    return box;
  }
};

TEST_F(Ovix2D, BeginAndEndSwapStatesAndPutTheStacksBack) {
  const StackDepths saved = Depths();
  const StackDepths expected_saved = {1, 1, 2, 2, 2, TOvix2D::HasColorMatrixStack() ? 2 : 0};
  ASSERT_EQ(saved, expected_saved);
  const StackDepths expected_open = {0, 0, 1, 1, 1, TOvix2D::HasColorMatrixStack() ? 1 : 0};

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // What the renderer does to the state between frames must not reach the 2D layer.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(3, 4, 5);
    glViewport(0, 0, 16, 16);
    glEnable(GL_TEXTURE_2D);

    ASSERT_EQ(TOvix2D::BeginPlen2D(), 0);
    EXPECT_EQ(Depths(), expected_open);
    ExpectTwoDState();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // 2D drawing leaves texturing on; the 3D state must come back without it.
    platform::DrawText("2D", 5, 5);
    glEnable(GL_TEXTURE_2D);
    ASSERT_EQ(TOvix2D::EndPlen2D(), 0);
    EXPECT_EQ(Depths(), saved);
    ExpectThreeDState();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(Ovix2D, CallsOutOfOrderNeitherUnderflowNorGrowTheStacks) {
  const StackDepths saved = Depths();
  ASSERT_EQ(TOvix2D::BeginPlen2D(), 0);
  const StackDepths open = Depths();
  ASSERT_EQ(TOvix2D::BeginPlen2D(), 0);
  EXPECT_EQ(Depths(), open);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_FALSE(TOvix2D::DrawingStateSaved());

  ASSERT_EQ(TOvix2D::EndPlen2D(), 0);
  ASSERT_EQ(TOvix2D::EndPlen2D(), 0);
  EXPECT_EQ(Depths(), saved);
  ExpectThreeDState();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_TRUE(TOvix2D::DrawingStateSaved());

  // Graphics opened without the 3D set-up hold no saved state to go back to.
  platform::CloseGraphics();
  ASSERT_TRUE(platform::OpenGraphics(kWidth, kHeight, 0, 60, platform::kGraphicsBackBuffer));
  EXPECT_FALSE(TOvix2D::DrawingStateSaved());
  ASSERT_EQ(TOvix2D::BeginPlen2D(), 0);
  EXPECT_EQ(GlInteger(GL_ATTRIB_STACK_DEPTH), 0);
  EXPECT_EQ(GlInteger(GL_MODELVIEW_STACK_DEPTH), 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Ovix2D, WithoutGraphicsEveryCallReturnsQuietly) {
  platform::CloseGraphics();
  EXPECT_EQ(TOvix2D::BeginPlen2D(), 0);
  EXPECT_EQ(TOvix2D::EndPlen2D(), 0);
  EXPECT_EQ(TOvix2D::Text(10, 10, "closed"), 0);
  EXPECT_FALSE(platform::GraphicsOpen());
  // Opening again starts with one saved state, as after any open.
  TGlobal::Graphics3D(kWidth, kHeight, 0, 2, 60);
  ASSERT_TRUE(platform::GraphicsOpen());
  EXPECT_TRUE(TOvix2D::DrawingStateSaved());
  EXPECT_EQ(GlInteger(GL_ATTRIB_STACK_DEPTH), 1);
}

TEST_F(Ovix2D, TextLightsPixelsBelowAndRightOfItsPosition) {
  const std::string text = "HI";
  const int width = platform::TextWidth(text);
  const int height = platform::TextHeight(text);
  ASSERT_GT(width, 0);
  const struct {
    int x, y;
    bool in_2d;  // drawn between BeginPlen2D and EndPlen2D rather than over the 3D state
  } cases[] = {
      {40, 30, false}, {200, 180, false}, {0, 0, false}, {40, 30, true}, {250, 200, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text at " + std::to_string(c.x) + "," + std::to_string(c.y) + (c.in_2d ? " in 2D" : " in 3D"));
    if (c.in_2d) {
      ASSERT_EQ(TOvix2D::BeginPlen2D(), 0);
    }
    platform::Cls();
    ASSERT_EQ(TOvix2D::Text(c.x, c.y, text), 0);
    const Box box = LitBox();
    ASSERT_GT(box.count, 20);
    EXPECT_GE(box.left, c.x);
    EXPECT_LE(box.left, c.x + 3);
    EXPECT_LT(box.right, c.x + width);
    EXPECT_GE(box.top, c.y);
    EXPECT_LE(box.top, c.y + 3);
    EXPECT_LT(box.bottom, c.y + height);
    // Text leaves lighting on, blending and texturing off.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(GlInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(GlInteger(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE0);
    if (c.in_2d) {
      ASSERT_EQ(TOvix2D::EndPlen2D(), 0);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(Ovix2D, TextSelectsTheFirstTextureUnit) {
  if (!glActiveTexture || GlInteger(GL_MAX_TEXTURE_UNITS) < 2) GTEST_SKIP() << "one texture unit";
  glActiveTexture(GL_TEXTURE1);
  glClientActiveTexture(GL_TEXTURE1);
  ASSERT_EQ(TOvix2D::Text(10, 10, "unit"), 0);
  EXPECT_EQ(GlInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  EXPECT_EQ(GlInteger(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
