// TEntity render properties: colour, alpha, shininess, textures, blend, effects and fading, all
// kept in the entity's own brush.
#include "engine/entity.h"

int TEntity::EntityColor(float red, float green, float blue) {
  brush.red = red / 255.0f;
  brush.green = green / 255.0f;
  brush.blue = blue / 255.0f;
  return 0;
}

int TEntity::EntityAlpha(float alpha) {
  brush.alpha = alpha;
  return 0;
}

int TEntity::EntityShininess(float shine) {
  brush.shine = shine;
  return 0;
}

int TEntity::EntityTexture(const std::shared_ptr<TTexture>& texture, int frame, int index) {
  // The brush's rule: layer count, frame clamp, a null texture clearing the layer, and layer
  // numbers outside 0 .. 7 ignored.
  return brush.BrushTexture(texture, frame, index);
}

int TEntity::EntityBlend(int blend) {
  brush.blend = blend;
  return 0;
}

int TEntity::EntityFX(int fx) {
  brush.fx = fx;
  return 0;
}

int TEntity::EntityAutoFade(float near_distance, float far_distance) {
  auto_fade = 1;
  fade_near = near_distance;
  fade_far = far_distance;
  return 0;
}

int TEntity::PaintEntity(const TBrush* paint) {
  if (paint == nullptr) return 0;
  brush.PaintFrom(*paint);
  return 0;
}
