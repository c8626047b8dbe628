// TGlobal: opening the 3D graphics, the fixed GL state of the renderer, anti-aliasing offsets,
// wireframe and ambient light.
#include "engine/global.h"

#include <cmath>
#include <string>

#include <GL/glew.h>

#include "engine/engine_state.h"
#include "engine/hardware_info.h"
#include "engine/ovix2d.h"
#include "engine/texture.h"
#include "platform/graphics.h"

namespace {

struct JitterOffset {
  float x, y;
};

// samples must equal the length of offsets, since AntiAlias reads exactly that many entries.
struct JitterTable {
  int samples;
  const JitterOffset* offsets;
};

// Sub-pixel offsets of the accumulation passes, in pixels between 0 and 1, in pass order.
constexpr JitterOffset kJitter2[] = {{0.25f, 0.75f}, {0.75f, 0.25f}};
constexpr JitterOffset kJitter3[] = {
    {0.5033922635f, 0.8317967229f}, {0.7806016275f, 0.2504380877f}, {0.2261828938f, 0.4131553612f}};
constexpr JitterOffset kJitter4[] = {{0.375f, 0.25f}, {0.125f, 0.75f}, {0.875f, 0.25f}, {0.625f, 0.75f}};
constexpr JitterOffset kJitter5[] = {{0.5f, 0.5f}, {0.3f, 0.1f}, {0.7f, 0.9f}, {0.9f, 0.3f}, {0.1f, 0.7f}};
constexpr JitterOffset kJitter6[] = {{0.4646464646f, 0.4646464646f}, {0.1313131313f, 0.7979797979f},
                                     {0.5353535353f, 0.8686868686f}, {0.8686868686f, 0.5353535353f},
                                     {0.7979797979f, 0.1313131313f}, {0.2020202020f, 0.2020202020f}};
constexpr JitterOffset kJitter8[] = {{0.5625f, 0.4375f}, {0.0625f, 0.9375f}, {0.3125f, 0.6875f},
                                     {0.6875f, 0.8125f}, {0.8125f, 0.1875f}, {0.9375f, 0.5625f},
                                     {0.4375f, 0.0625f}, {0.1875f, 0.3125f}};
constexpr JitterOffset kJitter9[] = {{0.5f, 0.5f},
                                     {0.1666666666f, 0.9444444444f},
                                     {0.5f, 0.1666666666f},
                                     {0.5f, 0.8333333333f},
                                     {0.1666666666f, 0.2777777777f},
                                     {0.8333333333f, 0.3888888888f},
                                     {0.1666666666f, 0.6111111111f},
                                     {0.8333333333f, 0.7222222222f},
                                     {0.8333333333f, 0.0555555555f}};
constexpr JitterOffset kJitter12[] = {{0.4166666666f, 0.625f}, {0.9166666666f, 0.875f}, {0.25f, 0.375f},
                                      {0.4166666666f, 0.125f}, {0.75f, 0.125f},         {0.0833333333f, 0.125f},
                                      {0.75f, 0.625f},         {0.25f, 0.875f},         {0.5833333333f, 0.375f},
                                      {0.9166666666f, 0.375f}, {0.0833333333f, 0.625f}, {0.583333333f, 0.875f}};
constexpr JitterOffset kJitter16[] = {{0.375f, 0.4375f}, {0.625f, 0.0625f}, {0.875f, 0.1875f}, {0.125f, 0.0625f},
                                      {0.375f, 0.6875f}, {0.875f, 0.4375f}, {0.625f, 0.5625f}, {0.375f, 0.9375f},
                                      {0.625f, 0.3125f}, {0.125f, 0.5625f}, {0.125f, 0.8125f}, {0.375f, 0.1875f},
                                      {0.875f, 0.9375f}, {0.875f, 0.6875f}, {0.125f, 0.3125f}, {0.625f, 0.8125f}};

// Only these counts have offsets; any other count makes AntiAlias switch anti-aliasing off.
constexpr JitterTable kJitterTables[] = {{2, kJitter2},  {3, kJitter3},   {4, kJitter4},
                                         {5, kJitter5},  {6, kJitter6},   {8, kJitter8},
                                         {9, kJitter9},  {12, kJitter12}, {16, kJitter16}};

// A linear search that returns the first table with that count, or nullptr.
const JitterTable* FindJitterTable(int samples) {
  for (const JitterTable& table : kJitterTables) {
    if (table.samples == samples) return &table;
  }
  return nullptr;
}

}  // namespace

// Modes 0 and 1 turn depth 0 into 16 and keep any other depth. Every other mode gets 0 whatever
// was asked: (0, 0) gives 16, (32, 1) gives 32 and (24, 2) gives 0.
int TGlobal::ScreenDepthFor(int depth, int mode) {
  if (mode == 0 || mode == 1) return depth == 0 ? 16 : depth;
  return 0;  // the graphics layer opens a window for depth 0
}

int TGlobal::Graphics3D(int width, int height, int depth, int mode, int rate) {
  depth = ScreenDepthFor(depth, mode);
  // The screen fields are set before opening, so they hold the requested values even when
  // OpenGraphics fails. The return is 0 either way.
  screen_width = width;
  screen_height = height;
  screen_depth = depth;
  screen_mode = mode;
  screen_rate = rate;
  const int flags =
      platform::kGraphicsBackBuffer | platform::kGraphicsDepthBuffer | platform::kGraphicsAccumBuffer;
  // The graphics layer logs its own failure; without a context there is no GL to set up.
  if (!platform::OpenGraphics(width, height, depth, rate, flags)) return 0;
  GraphicsInit();
  return 0;
}

// The filter is registered before the open check, so it applies even when there is no context and
// the rest is skipped.
int TGlobal::GraphicsInit() {
  // Every texture loaded from a file gets colour and mipmapping while this filter exists.
  TTexture::TextureFilter("", TTexture::kColour | TTexture::kMipmapped);
  if (!platform::GraphicsOpen()) return 0;
  // GLEW was started for this context by the graphics layer when it opened.
  THardwareInfo::GetInfo();
  // This is read only after GetInfo has filled the hardware flags for the new context.
  vbo_enabled = THardwareInfo::vbo_support;
  // This runs only after the open check above, so none of these GL calls are made without a
  // context.
  TOvix2D::PushDrawingState();
  EnableStates();
  ApplyRenderSettings();
  return 0;
}

int TGlobal::EnableStates() {
  if (!platform::GraphicsOpen()) return 0;
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_FOG);
  glEnable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_NORMALIZE);
  // The vertex, colour and normal arrays are enabled for client-side drawing; no texture
  // coordinate array is enabled here.
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  return 0;
}

void TGlobal::ApplyRenderSettings() {
  if (!platform::GraphicsOpen()) return;
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  // With clear depth 1 and LEQUAL, a fragment at exactly the stored depth passes, so geometry
  // drawn again at the same depth still shows.
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // This only sets the reference: fragments with an alpha of 0.5 or more pass when the alpha test
  // is on, which EnableStates does not switch on.
  glAlphaFunc(GL_GEQUAL, 0.5f);
}

int TGlobal::AntiAlias(int samples) {
  // Turning off with 0 keeps aa_passes and jitter as they were, unlike an unknown count, which
  // also zeroes aa_passes.
  if (samples == 0) {
    aa_enabled = 0;
    return 0;
  }
  // A request for 1 sample is treated as 2, while 7 has no table and disables anti-aliasing.
  const JitterTable* table = FindJitterTable(samples == 1 ? 2 : samples);
  if (!table) {
    aa_enabled = 0;
    aa_passes = 0;
    return 0;
  }
  aa_passes = table->samples;
  aa_enabled = 1;
  // jitter must have room for 16 rows, the size of the largest table.
  for (int pass = 0; pass < aa_passes; ++pass) {
    jitter[pass][0] = table->offsets[pass].x;
    jitter[pass][1] = table->offsets[pass].y;
  }
  return 0;
}

int TGlobal::Wireframe(int enable) {
  if (!platform::GraphicsOpen()) return 0;
  // This applies to both faces, and any non-zero enable draws polygons as lines.
  glPolygonMode(GL_FRONT_AND_BACK, enable != 0 ? GL_LINE : GL_FILL);
  return 0;
}

int TGlobal::AmbientLight(float red, float green, float blue) {
  // A NaN or infinite channel would poison the lighting of every surface; keep the old colour.
  if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue)) {
    platform::GraphicsLog("AmbientLight ignored a colour that is not a finite number");
    return 0;
  }
  // Channels are taken as 0 to 255 but not clamped: 255 gives 1.0 and 510 gives 2.0.
  ambient_red = red / 255.0f;
  ambient_green = green / 255.0f;
  ambient_blue = blue / 255.0f;
  return 0;
}
