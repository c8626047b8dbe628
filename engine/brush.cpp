// TBrush: creation, setters, copies and comparison of materials.
#include "engine/brush.h"

#include <algorithm>

#include "engine/entity.h"
#include "engine/surface.h"
#include "engine/texture.h"

// The defaulted copy constructor copies the texture pointers, so both brushes share the same
// textures.
std::shared_ptr<TBrush> TBrush::Copy() const { return std::make_shared<TBrush>(*this); }

int TBrush::FreeBrush() { return 0; }

// The default arguments of 255 give full white, 1.0 in each channel.
std::shared_ptr<TBrush> TBrush::CreateBrush(float red, float green, float blue) {
  auto brush = std::make_shared<TBrush>();
  brush->BrushColor(red, green, blue);
  return brush;
}

std::shared_ptr<TBrush> TBrush::LoadBrush(const std::string& file, int flags, float /*u_scale*/,
                                          float /*v_scale*/) {
  auto brush = std::make_shared<TBrush>();
  brush->tex[0] = TTexture::LoadTexture(file, flags);
  brush->no_texs = 1;
  return brush;
}

int TBrush::BrushColor(float red_255, float green_255, float blue_255) {
  // Stored as 0 .. 1; 128 becomes about 0.502.
  red = red_255 / 255.0f;
  green = green_255 / 255.0f;
  blue = blue_255 / 255.0f;
  return 0;
}

int TBrush::BrushAlpha(float new_alpha) {
  alpha = new_alpha;
  return 0;
}

int TBrush::BrushShininess(float new_shine) {
  shine = new_shine;
  return 0;
}

int TBrush::BrushTexture(const std::shared_ptr<TTexture>& texture, int frame, int layer) {
  if (layer < 0 || layer >= kMaxLayers) return 0;
  tex[layer] = texture;
  // Recounts from scratch: with layers 0 and 3 set, emptying layer 3 leaves no_texs at 1.
  if (!texture) {
    // An emptied layer no longer counts towards the layers in use.
    no_texs = 0;
    for (int i = 0; i < kMaxLayers; ++i) {
      if (tex[i]) no_texs = i + 1;
    }
    return 0;
  }
  // Setting a layer only raises the count, never lowers it.
  if (layer + 1 > no_texs) no_texs = layer + 1;
  if (frame < 0) frame = 0;
  // A frame above the last becomes the last: frame 9 with 4 frames gives 3. A texture with no
  // frames gives 0.
  if (frame > texture->no_frames - 1) frame = std::max(0, texture->no_frames - 1);
  // One frame for the whole brush, so the last texture set decides it for every layer.
  tex_frame = frame;
  return 0;
}

int TBrush::BrushBlend(int mode) {
  blend = mode;
  return 0;
}

int TBrush::BrushFX(int bits) {
  fx = bits;
  return 0;
}

void TBrush::PaintFrom(const TBrush& paint) {
  no_texs = paint.no_texs;
  name = paint.name;
  red = paint.red;
  green = paint.green;
  blue = paint.blue;
  alpha = paint.alpha;
  shine = paint.shine;
  blend = paint.blend;
  fx = paint.fx;
  for (int layer = 0; layer < kMaxLayers; ++layer) tex[layer] = paint.tex[layer];
}

// Changing the returned copy does not change the entity's own brush.
std::shared_ptr<TBrush> TBrush::GetEntityBrush(const TEntity* entity) {
  if (!entity) return nullptr;
  return entity->brush.Copy();
}

std::shared_ptr<TBrush> TBrush::GetSurfaceBrush(const TSurface* surface) {
  if (!surface) return nullptr;
  return surface->brush.Copy();
}

int TBrush::CompareBrushes(const TBrush* a, const TBrush* b) {
  // Two nulls compare equal; a single null never matches.
  if (!a && !b) return 1;
  if (!a || !b) return 0;
  if (a->no_texs != b->no_texs) return 0;
  // Exact float comparison: colours that differ by rounding count as different.
  if (a->red != b->red || a->green != b->green || a->blue != b->blue) return 0;
  if (a->alpha != b->alpha || a->shine != b->shine) return 0;
  if (a->blend != b->blend || a->fx != b->fx) return 0;
  for (int i = 0; i < kMaxLayers; ++i) {
    const TTexture* ta = a->tex[i].get();
    const TTexture* tb = b->tex[i].get();
    if (!ta && !tb) continue;
    if (!ta || !tb) return 0;
    // The same texture object means the same GL names.
    if (ta != tb) return 0;
    // The same object can still differ from itself only if its settings change, so this compares
    // blend and coords on one texture.
    if (ta->blend != tb->blend || ta->coords != tb->coords) return 0;
  }
  return 1;
}
