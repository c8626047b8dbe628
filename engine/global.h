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
};
