// TLight: a light source drawn through one of the eight fixed-function GL lights, which are handed
// out in rotation at every camera pass.
#pragma once

#include <memory>

#include "engine/entity.h"

class TLight : public TEntity {
 public:
  int light_type = 0;     // 1 directional, 2 point, 3 spot; up to 1 directional, above 1 positional
  float range = 0.001f;   // linear attenuation: 1 / the range given (a range of 1000)
  float red = 1.0f, green = 1.0f, blue = 1.0f;  // diffuse colour, 0 .. 1
  float inner_ang = 0.0f;   // half the inner cone angle, degrees; kept but not drawn
  float outer_ang = 45.0f;  // half the outer cone angle, degrees: the spot cut-off

  // Slots handed out by CreateLight (copies take none), the most there can be, and the 1-based
  // slot the last Update used.
  static inline int lights_used = 0;
  static inline int max_lights = kLightSlotCount;
  static inline int light_cursor = 0;

  // --- Entity overrides -------------------------------------------------------------------------
  // A copy of the light and its subtree under parent; it takes no slot of its own.
  std::shared_ptr<TEntity> CopyEntity(TEntity* parent) override;
  // Takes the next slot in rotation and writes every GL parameter of this light's type into it
  // (a slot may have served another kind of light in the pass before). Expects the current
  // camera's view in the model-view matrix.
  int Update() override;
  // Gives back the highest slot in use, whichever light is freed.
  int FreeEntity() override;

  // --- Creation and settings --------------------------------------------------------------------
  // Null when every slot is taken.
  static std::shared_ptr<TLight> CreateLight(int type, TEntity* parent);
  // A range of 0, below 0 or not finite would make the attenuation infinite or one GL refuses;
  // it is ignored.
  int LightRange(float new_range);
  int LightColor(float red_255, float green_255, float blue_255);
  // Full cone angles in degrees.
  int LightConeAngles(float inner, float outer);
};
