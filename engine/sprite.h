// TSprite: a mesh of one flat square from -1 to 1, with roll, two-axis scale, handle and view mode.
#pragma once

#include <memory>
#include <string>

#include "engine/mesh.h"

class TSurface;

// Every picture card, spark and on-screen button is a sprite. The render loop turns angle, scale,
// handle and view_mode into mat_sp each frame; mesh drawing uses mat_sp instead of mat for sprites.
class TSprite : public TMesh {
 public:
  static constexpr int kFreeViewMode = 2;  // keeps its own orientation; any other mode faces the camera

  float angle = 0.0f;  // roll around the view axis, degrees
  float scale_x = 1.0f, scale_y = 1.0f;
  float handle_x = 0.0f, handle_y = 0.0f;  // offset of the quad, in quad units
  int view_mode = 1;

  TSprite() { kind_bits |= kKindSprite; }
  // The entity as a sprite, or null when it is none (or null).
  static TSprite* Cast(TEntity* entity) {
    return entity != nullptr && entity->IsSprite() ? static_cast<TSprite*>(entity) : nullptr;
  }
  static const TSprite* Cast(const TEntity* entity) {
    return entity != nullptr && entity->IsSprite() ? static_cast<const TSprite*>(entity) : nullptr;
  }

  // An instance copy sharing the square's surface (a paint of either shows on both), with a
  // collider of its own and bounds computed when first needed. No animation data is copied.
  std::shared_ptr<TEntity> CopyEntity(TEntity* parent) override;

  // Adds the square every new sprite is made of (-1 to 1, z 0, v down the picture) to surface.
  static void AddSquare(TSurface& surface);
  // A new full-bright sprite under parent (null for a root).
  static std::shared_ptr<TSprite> CreateSprite(TEntity* parent);
  // A new sprite textured from file (left untextured when the file does not load); drawn
  // additively unless flags hold alpha (2) or masked (4).
  static std::shared_ptr<TSprite> LoadSprite(const std::string& file, int flags, TEntity* parent);

  int RotateSprite(float new_angle);  // degrees
  int ScaleSprite(float x, float y);  // the entity scale is not touched
  int HandleSprite(float x, float y);
  int SpriteViewMode(int mode);
};
