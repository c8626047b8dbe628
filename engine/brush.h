// TBrush: the engine's material (colour, alpha, shininess, blend, effect bits, eight texture layers).
#pragma once

#include <memory>
#include <string>

class TTexture;
class TEntity;
class TSurface;

// A copyable value: entities and surfaces hold their brush by value, and the creators and getters
// hand out shared copies. Textures are shared by reference, never copied.
class TBrush {
 public:
  static constexpr int kMaxLayers = 8;

  TBrush() = default;
  TBrush(const TBrush&) = default;
  TBrush& operator=(const TBrush&) = default;
  TBrush(TBrush&&) = default;
  TBrush& operator=(TBrush&&) = default;
  virtual ~TBrush() = default;

  int no_texs = 0;  // 1 + the highest layer that holds a texture
  std::string name;
  float red = 1.0f, green = 1.0f, blue = 1.0f;  // 0 .. 1
  float alpha = 1.0f;
  float shine = 0.0f;
  int blend = 0;      // 0 and 1 alpha, 2 multiply, 3 add
  int fx = 0;         // 1 full-bright, 2 vertex colours, 4 flat, 8 no fog, 16 no culling, 32 force blend
  int tex_frame = 0;  // one animation frame for every layer
  std::shared_ptr<TTexture> tex[kMaxLayers];

  // A new brush with the same settings and the same texture references.
  std::shared_ptr<TBrush> Copy() const;
  // No effect: a brush goes when its last reference goes.
  int FreeBrush();

  // Colour channels are given as 0 .. 255.
  static std::shared_ptr<TBrush> CreateBrush(float red = 255.0f, float green = 255.0f,
                                             float blue = 255.0f);
  // Layer 0 is the texture loaded from the file (empty when the file does not load); the two scales
  // are accepted for the procedure's sake and not used.
  static std::shared_ptr<TBrush> LoadBrush(const std::string& file, int flags = 1,
                                           float u_scale = 1.0f, float v_scale = 1.0f);

  int BrushColor(float red, float green, float blue);
  int BrushAlpha(float alpha);  // not clamped
  int BrushShininess(float shine);
  // A null texture empties the layer; a layer outside 0 .. 7 is ignored. The frame is clamped to
  // the texture's frames and shared by every layer.
  int BrushTexture(const std::shared_ptr<TTexture>& texture, int frame = 0, int layer = 0);
  int BrushBlend(int mode);
  int BrushFX(int bits);
  // Painting: takes every setting and texture reference of `paint` but keeps this brush's own
  // animation frame, so an entity or surface painted with a shared brush stays independent of it.
  void PaintFrom(const TBrush& paint);

  // Copies of the entity's or surface's own brush; null for a null argument.
  static std::shared_ptr<TBrush> GetEntityBrush(const TEntity* entity);
  static std::shared_ptr<TBrush> GetSurfaceBrush(const TSurface* surface);

  // 1 when both are null or both draw alike (colour, alpha, shine, blend, fx and the same texture
  // objects with equal texture blend and coords); 0 otherwise. name and tex_frame are ignored.
  static int CompareBrushes(const TBrush* a, const TBrush* b);
};
