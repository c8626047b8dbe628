// Tests of TGlobal's graphics calls: opening 3D and the GL state it leaves, the depth and mode rule,
// reopening, anti-aliasing offsets, wireframe and ambient light.
#include "engine/global.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/hardware_info.h"
#include "engine/ovix2d.h"
#include "engine/texture.h"
#include "platform/graphics.h"
#include "support/graphics_required.h"
#include "tests/engine/gl_state_checks.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Opens 3D; false (and the test skips) when there is no display or no OpenGL.
bool Open3D(int width, int height, int depth, int mode, int rate) {
  InitEngineModule();
  EXPECT_EQ(TGlobal::Graphics3D(width, height, depth, mode, rate), 0);
  return platform::GraphicsOpen();
}

#define QV_OPEN_3D_OR_SKIP(width, height, depth, mode, rate)                             \
  do {                                                                                   \
    if (!Open3D(width, height, depth, mode, rate)) QV_SKIP_NO_GRAPHICS() << "no OpenGL"; \
  } while (false)

// The stacks hold exactly one saved 2D state on top of a fresh context's single matrices.
void ExpectOneSavedState() {
  EXPECT_EQ(GlInteger(GL_ATTRIB_STACK_DEPTH), 1);
  EXPECT_EQ(GlInteger(GL_CLIENT_ATTRIB_STACK_DEPTH), 1);
  EXPECT_EQ(GlInteger(GL_MODELVIEW_STACK_DEPTH), 2);
  EXPECT_EQ(GlInteger(GL_PROJECTION_STACK_DEPTH), 2);
  EXPECT_EQ(GlInteger(GL_TEXTURE_STACK_DEPTH), 2);
  if (TOvix2D::HasColorMatrixStack()) {
    EXPECT_EQ(GlInteger(GL_COLOR_MATRIX_STACK_DEPTH), 2);
  }
}

TEST(Graphics3D, LeavesTheRendererStateAndScreenGlobals) {
  InitEngineModule();
  filter_list.clear();
  QV_OPEN_3D_OR_SKIP(kWidth, kHeight, 32, 2, 75);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  EXPECT_EQ(TGlobal::screen_width, kWidth);
  EXPECT_EQ(TGlobal::screen_height, kHeight);
  EXPECT_EQ(TGlobal::screen_depth, 0);
  EXPECT_EQ(TGlobal::screen_mode, 2);
  EXPECT_EQ(TGlobal::screen_rate, 75);
  EXPECT_EQ(platform::GraphicsWidth(), kWidth);
  EXPECT_EQ(platform::GraphicsHeight(), kHeight);
  EXPECT_EQ(platform::GraphicsRefreshHz(), 75);

  ExpectEngineThreeDSettings();

  ExpectOneSavedState();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // The hardware information is read, and the buffer-object switch follows it.
  EXPECT_FALSE(THardwareInfo::hw_renderer.empty());
  EXPECT_EQ(TGlobal::vbo_enabled, THardwareInfo::vbo_support);
  // The default filter: every file name contains "", so files get colour and mipmapping.
  ASSERT_EQ(filter_list.size(), 1u);
  EXPECT_EQ(filter_list.front()->text, "");
  EXPECT_EQ(filter_list.front()->flags, 9);
  filter_list.clear();
}

TEST(Graphics3D, DepthAndModeRule) {
  struct Case {
    int depth, mode, screen_depth;
  };
  const Case cases[] = {
      {0, 0, 16}, {0, 1, 16}, {32, 1, 32}, {24, 0, 24},  // full screen; depth 0 counts as 16
      {32, 2, 0}, {0, 2, 0},  {32, 3, 0},  {16, -1, 0},  // every other mode is a window
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TGlobal::ScreenDepthFor(c.depth, c.mode), c.screen_depth) << "depth " << c.depth << " mode " << c.mode;
  }

  // What the graphics really open: a window exactly when the rule gives depth 0.
  for (const Case& c : cases) {
    QV_OPEN_3D_OR_SKIP(kWidth, kHeight, c.depth, c.mode, 60);
    EXPECT_EQ(TGlobal::screen_depth, c.screen_depth) << "depth " << c.depth << " mode " << c.mode;
    EXPECT_EQ(TGlobal::screen_mode, c.mode);
    if (c.screen_depth == 0) {
      EXPECT_FALSE(platform::GraphicsFullScreen()) << "depth " << c.depth << " mode " << c.mode;
      EXPECT_EQ(platform::GraphicsDepth(), 0);
    } else if (platform::GraphicsFullScreen()) {
      // A display that cannot go full screen gets a window instead; otherwise the depth is ours.
      EXPECT_EQ(platform::GraphicsDepth(), c.screen_depth);
    }
    ExpectOneSavedState();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  filter_list.clear();
}

TEST(Graphics3D, OpensAgainInTheSameProgram) {
  // The Home opens 3D again after every return to its settings window.
  QV_OPEN_3D_OR_SKIP(kWidth, kHeight, 0, 2, 60);
  ASSERT_EQ(TOvix2D::BeginPlen2D(), 0);
  platform::CloseGraphics();

  QV_OPEN_3D_OR_SKIP(400, 300, 0, 2, 60);
  EXPECT_EQ(TGlobal::screen_width, 400);
  EXPECT_EQ(TGlobal::screen_height, 300);
  EXPECT_EQ(platform::GraphicsWidth(), 400);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  ExpectOneSavedState();

  // Opening again without closing first also leaves one saved state in the new context.
  QV_OPEN_3D_OR_SKIP(kWidth, kHeight, 0, 2, 60);
  EXPECT_EQ(platform::GraphicsWidth(), kWidth);
  ExpectOneSavedState();
  EXPECT_TRUE(TOvix2D::DrawingStateSaved());
  ASSERT_EQ(TOvix2D::BeginPlen2D(), 0);
  EXPECT_EQ(GlInteger(GL_ATTRIB_STACK_DEPTH), 0);
  ASSERT_EQ(TOvix2D::EndPlen2D(), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  filter_list.clear();
}

TEST(Graphics3D, RefusedSizeOpensNothingAndSetsUpNoGl) {
  InitEngineModule();
  filter_list.clear();
  EXPECT_EQ(TGlobal::Graphics3D(0, -5, 0, 2, 60), 0);
  EXPECT_FALSE(platform::GraphicsOpen());
  EXPECT_EQ(TGlobal::screen_width, 0);
  EXPECT_EQ(TGlobal::screen_height, -5);
  // Nothing was set up, so nothing waits to be filtered.
  EXPECT_TRUE(filter_list.empty());
  // Calls that need GL do nothing without it.
  EXPECT_EQ(TGlobal::GraphicsInit(), 0);
  EXPECT_EQ(TGlobal::EnableStates(), 0);
  EXPECT_EQ(TGlobal::Wireframe(1), 0);
  filter_list.clear();
}

// The offsets of each table, in pass order.
struct JitterCase {
  int samples;
  int enabled;
  int passes;  // -1: kept from before
  std::vector<std::vector<float>> offsets;
};

const std::vector<JitterCase>& JitterCases() {
  static const std::vector<JitterCase> cases = {
      {0, 0, -1, {}},
      {1, 1, 2, {{0.25f, 0.75f}, {0.75f, 0.25f}}},
      {2, 1, 2, {{0.25f, 0.75f}, {0.75f, 0.25f}}},
      {3, 1, 3, {{0.5033922635f, 0.8317967229f}, {0.7806016275f, 0.2504380877f}, {0.2261828938f, 0.4131553612f}}},
      {4, 1, 4, {{0.375f, 0.25f}, {0.125f, 0.75f}, {0.875f, 0.25f}, {0.625f, 0.75f}}},
      {5, 1, 5, {{0.5f, 0.5f}, {0.3f, 0.1f}, {0.7f, 0.9f}, {0.9f, 0.3f}, {0.1f, 0.7f}}},
      {6, 1, 6,
       {{0.4646464646f, 0.4646464646f}, {0.1313131313f, 0.7979797979f}, {0.5353535353f, 0.8686868686f},
        {0.8686868686f, 0.5353535353f}, {0.7979797979f, 0.1313131313f}, {0.2020202020f, 0.2020202020f}}},
      {8, 1, 8,
       {{0.5625f, 0.4375f}, {0.0625f, 0.9375f}, {0.3125f, 0.6875f}, {0.6875f, 0.8125f}, {0.8125f, 0.1875f},
        {0.9375f, 0.5625f}, {0.4375f, 0.0625f}, {0.1875f, 0.3125f}}},
      {9, 1, 9,
       {{0.5f, 0.5f}, {0.1666666666f, 0.9444444444f}, {0.5f, 0.1666666666f}, {0.5f, 0.8333333333f},
        {0.1666666666f, 0.2777777777f}, {0.8333333333f, 0.3888888888f}, {0.1666666666f, 0.6111111111f},
        {0.8333333333f, 0.7222222222f}, {0.8333333333f, 0.0555555555f}}},
      {12, 1, 12,
       {{0.4166666666f, 0.625f}, {0.9166666666f, 0.875f}, {0.25f, 0.375f}, {0.4166666666f, 0.125f},
        {0.75f, 0.125f}, {0.0833333333f, 0.125f}, {0.75f, 0.625f}, {0.25f, 0.875f}, {0.5833333333f, 0.375f},
        {0.9166666666f, 0.375f}, {0.0833333333f, 0.625f}, {0.583333333f, 0.875f}}},
      {16, 1, 16,
       {{0.375f, 0.4375f}, {0.625f, 0.0625f}, {0.875f, 0.1875f}, {0.125f, 0.0625f}, {0.375f, 0.6875f},
        {0.875f, 0.4375f}, {0.625f, 0.5625f}, {0.375f, 0.9375f}, {0.625f, 0.3125f}, {0.125f, 0.5625f},
        {0.125f, 0.8125f}, {0.375f, 0.1875f}, {0.875f, 0.9375f}, {0.875f, 0.6875f}, {0.125f, 0.3125f},
        {0.625f, 0.8125f}}},
      // Counts without a table turn anti-aliasing off with no passes.
      {7, 0, 0, {}},
      {10, 0, 0, {}},
      {11, 0, 0, {}},
      {13, 0, 0, {}},
      {15, 0, 0, {}},
      {17, 0, 0, {}},
      {32, 0, 0, {}},
      {-1, 0, 0, {}},
      {-2, 0, 0, {}},
      {INT_MIN, 0, 0, {}},
  };
  return cases;
}

TEST(AntiAlias, FillsThePassOffsetsOfEachSampleCount) {
  InitEngineModule();
  constexpr float kUntouched = -3.0f;
  constexpr int kPassesBefore = 11;
  for (const JitterCase& c : JitterCases()) {
    SCOPED_TRACE("samples " + std::to_string(c.samples));
    for (auto& row : jitter) row[0] = row[1] = kUntouched;
    TGlobal::aa_enabled = 1;
    TGlobal::aa_passes = kPassesBefore;

    EXPECT_EQ(TGlobal::AntiAlias(c.samples), 0);
    EXPECT_EQ(TGlobal::aa_enabled, c.enabled);
    EXPECT_EQ(TGlobal::aa_passes, c.passes < 0 ? kPassesBefore : c.passes);
    EXPECT_EQ(TGlobal::aa_pass, 0);
    if (c.enabled) {
      ASSERT_EQ(c.offsets.size(), static_cast<size_t>(c.passes));
    }
    for (int pass = 0; pass < kJitterPassCount; ++pass) {
      const bool filled = pass < static_cast<int>(c.offsets.size());
      const float x = filled ? c.offsets[pass][0] : kUntouched;
      const float y = filled ? c.offsets[pass][1] : kUntouched;
      EXPECT_FLOAT_EQ(jitter[pass][0], x) << "pass " << pass;
      EXPECT_FLOAT_EQ(jitter[pass][1], y) << "pass " << pass;
      if (filled) {
        // Offsets are within one pixel.
        EXPECT_GT(jitter[pass][0], 0.0f);
        EXPECT_LT(jitter[pass][0], 1.0f);
        EXPECT_GT(jitter[pass][1], 0.0f);
        EXPECT_LT(jitter[pass][1], 1.0f);
      }
    }
  }
}

TEST(AntiAlias, SwitchingOffKeepsThePassCountAndOffsets) {
  InitEngineModule();
  TGlobal::AntiAlias(8);
  const float third_x = jitter[2][0];
  TGlobal::AntiAlias(0);
  EXPECT_EQ(TGlobal::aa_enabled, 0);
  EXPECT_EQ(TGlobal::aa_passes, 8);
  EXPECT_FLOAT_EQ(jitter[2][0], third_x);
  // A larger table after a smaller one overwrites only its own rows.
  TGlobal::AntiAlias(3);
  EXPECT_EQ(TGlobal::aa_enabled, 1);
  EXPECT_EQ(TGlobal::aa_passes, 3);
  EXPECT_FLOAT_EQ(jitter[3][0], 0.6875f);  // row 3 of the eight-sample table
  TGlobal::AntiAlias(7);
  EXPECT_EQ(TGlobal::aa_enabled, 0);
  EXPECT_EQ(TGlobal::aa_passes, 0);
}

TEST(Wireframe, SetsThePolygonModeOfBothFaces) {
  QV_OPEN_3D_OR_SKIP(kWidth, kHeight, 0, 2, 60);
  const struct {
    int enable;
    GLint mode;
  } cases[] = {{1, GL_LINE}, {0, GL_FILL}, {-4, GL_LINE}, {0, GL_FILL}};
  for (const auto& c : cases) {
    EXPECT_EQ(TGlobal::Wireframe(c.enable), 0);
    GLint modes[2] = {-1, -1};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], c.mode) << "enable " << c.enable;
    EXPECT_EQ(modes[1], c.mode) << "enable " << c.enable;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  filter_list.clear();
}

TEST(AmbientLight, StoresChannelsOverTwoFiftyFiveAndIgnoresNonNumbers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float red, green, blue;
    float want_red, want_green, want_blue;  // after the call, starting from 0.5 each
  } cases[] = {
      {255, 0, 127.5f, 1.0f, 0.0f, 0.5f},
      {51, 102, 204, 0.2f, 0.4f, 0.8f},
      {nan, 0, 0, 0.5f, 0.5f, 0.5f},
      {0, inf, 0, 0.5f, 0.5f, 0.5f},
      {0, 0, -inf, 0.5f, 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    TGlobal::ambient_red = TGlobal::ambient_green = TGlobal::ambient_blue = 0.5f;
    EXPECT_EQ(TGlobal::AmbientLight(c.red, c.green, c.blue), 0);
    EXPECT_FLOAT_EQ(TGlobal::ambient_red, c.want_red) << c.red << " " << c.green << " " << c.blue;
    EXPECT_FLOAT_EQ(TGlobal::ambient_green, c.want_green) << c.red << " " << c.green << " " << c.blue;
    EXPECT_FLOAT_EQ(TGlobal::ambient_blue, c.want_blue) << c.red << " " << c.green << " " << c.blue;
  }
  TGlobal::ambient_red = TGlobal::ambient_green = TGlobal::ambient_blue = 0.5f;
}

}  // namespace
