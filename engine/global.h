// TGlobal: the engine's world-wide settings (screen, ambient light, buffer objects, anti-aliasing).
#pragma once

// Constant-initialised, so they hold their start values before any code runs.
class TGlobal {
public:
  static inline int screen_width = 0;
  static inline int screen_height = 0;
  static inline int screen_depth = 0;  // 0 means a window
  static inline int screen_mode = 0;
  static inline int screen_rate = 0;
  // Ambient colour, 0 .. 1 per channel.
  static inline float ambient_red = 0.5f;
  static inline float ambient_green = 0.5f;
  static inline float ambient_blue = 0.5f;
  static inline int vbo_enabled = 0;  // 1 when the GL offers vertex buffer objects
  static inline int aa_enabled = 0;
  static inline int aa_passes = 0;  // accumulation passes
  static inline int aa_pass = 0;    // pass being rendered; 0 outside anti-aliased rendering

  // Opens the graphics (mode 0 or 1 full screen at depth, 0 counting as 16; any other mode a window)
  // with back, depth and accumulation buffers, then sets up GL. Returns 0.
  static int Graphics3D(int width, int height, int depth, int mode, int rate);
  // Accumulation-buffer anti-aliasing with 2, 3, 4, 5, 6, 8, 9, 12 or 16 passes (1 counts as 2);
  // 0 turns it off, any other count turns it off with 0 passes. Returns 0.
  static int AntiAlias(int samples);
  static int Wireframe(int enable);
  // Colour channels 0 .. 255.
  static int AmbientLight(float red, float green, float blue);
  // The GL set-up after the graphics open; leaves one saved copy of the 2D drawing state on the
  // stacks for TOvix2D::BeginPlen2D.
  static int GraphicsInit();
  static int EnableStates();

  // Helpers of the calls above, public for TOvix2D and tests.
  // Colour depth after the mode rule: 0 means a window.
  static int ScreenDepthFor(int depth, int mode);
  // The light-model, depth, hint and alpha-test settings that close GraphicsInit and EndPlen2D.
  static void ApplyRenderSettings();
};
