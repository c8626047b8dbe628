// TLight creation, settings, copying, freeing and the per-pass mapping onto the GL light slots.
#include "engine/light.h"

#include <algorithm>
#include <cmath>

#include <GL/glew.h>

#include "platform/graphics.h"

namespace {

// max_lights is a public global; never hand out more slots than the table has.
int SlotLimit() { return std::clamp(TLight::max_lights, 0, kLightSlotCount); }

void SetLight(int slot, GLenum parameter, float x, float y, float z, float w) {
  const GLfloat values[4] = {x, y, z, w};
  glLightfv(static_cast<GLenum>(slot), parameter, values);
}

void SetLight(int slot, GLenum parameter, float value) { glLightf(static_cast<GLenum>(slot), parameter, value); }

// GL accepts a cut-off of 0 .. 90 degrees, or 180 for no cone.
float SpotCutoff(float outer_ang) {
  if (!std::isfinite(outer_ang)) return 90.0f;
  return std::clamp(outer_ang, 0.0f, 90.0f);
}

}  // namespace

std::shared_ptr<TLight> TLight::CreateLight(int type, TEntity* parent) {
  if (lights_used >= SlotLimit()) return nullptr;
  auto light = std::make_shared<TLight>();
  light->light_type = type;
  light->class_name = "Light";

  ++lights_used;
  const int slot = light_slots[lights_used - 1];
  if (platform::GraphicsOpen()) {
    glEnable(static_cast<GLenum>(slot));
    SetLight(slot, GL_SPECULAR, 1.0f, 1.0f, 1.0f, 1.0f);
    if (type > 1) SetLight(slot, GL_CONSTANT_ATTENUATION, 0.0f);
    if (type == 3) SetLight(slot, GL_SPOT_EXPONENT, 10.0f);
  }

  light_list.push_back(light);
  light->AttachNewEntity(parent);
  return light;
}

std::shared_ptr<TEntity> TLight::CopyEntity(TEntity* parent) {
  auto copy = std::make_shared<TLight>();
  CopyEntityInto(*copy, parent);
  light_list.push_back(copy);
  copy->light_type = light_type;
  copy->range = range;
  copy->red = red, copy->green = green, copy->blue = blue;
  copy->inner_ang = inner_ang;
  copy->outer_ang = outer_ang;
  return copy;
}

int TLight::Update() {
  ++light_cursor;
  if (light_cursor > lights_used || light_cursor > kLightSlotCount || light_cursor < 1) light_cursor = 1;
  const int slot = light_slots[light_cursor - 1];
  if (!platform::GraphicsOpen()) return 0;

  if (Hidden() == 1) {
    glDisable(static_cast<GLenum>(slot));
    return 0;
  }
  glEnable(static_cast<GLenum>(slot));
  glPushMatrix();
  glMultMatrixf(mat.Data());

  const bool positional = light_type > 1;
  const bool spot = light_type == 3;
  // Along the entity's axis for a directional light, at its origin for a positional one.
  SetLight(slot, GL_POSITION, 0.0f, 0.0f, positional ? 0.0f : 1.0f, positional ? 1.0f : 0.0f);
  SetLight(slot, GL_DIFFUSE, red, green, blue, 1.0f);
  SetLight(slot, GL_SPECULAR, 1.0f, 1.0f, 1.0f, 1.0f);
  // The slot may have held another kind of light in the last pass, so every parameter the type
  // leaves unused goes back to GL's neutral value as well.
  SetLight(slot, GL_CONSTANT_ATTENUATION, positional ? 0.0f : 1.0f);
  SetLight(slot, GL_LINEAR_ATTENUATION, positional ? range : 0.0f);
  SetLight(slot, GL_QUADRATIC_ATTENUATION, 0.0f);
  SetLight(slot, GL_SPOT_EXPONENT, spot ? 10.0f : 0.0f);
  SetLight(slot, GL_SPOT_CUTOFF, spot ? SpotCutoff(outer_ang) : 180.0f);
  if (spot) SetLight(slot, GL_SPOT_DIRECTION, 0.0f, 0.0f, -1.0f, 0.0f);
  glPopMatrix();
  return 0;
}

int TLight::FreeEntity() {
  const std::shared_ptr<TEntity> keep = weak_from_this().lock();
  TEntity::FreeEntity();
  const auto before = light_list.size();
  light_list.remove_if([this](const std::shared_ptr<TLight>& item) { return item.get() == this; });
  // Only a light that was still listed gives a slot back; freeing it twice must not.
  if (light_list.size() == before) return 0;
  if (lights_used > 0) --lights_used;
  if (platform::GraphicsOpen()) {
    glDisable(static_cast<GLenum>(light_slots[std::min(lights_used, kLightSlotCount - 1)]));
  }
  return 0;
}

int TLight::LightRange(float new_range) {
  const float attenuation = 1.0f / new_range;
  if (!(new_range > 0.0f) || !std::isfinite(attenuation)) return 0;
  range = attenuation;
  return 0;
}

int TLight::LightColor(float red_255, float green_255, float blue_255) {
  red = red_255 / 255.0f;
  green = green_255 / 255.0f;
  blue = blue_255 / 255.0f;
  return 0;
}

int TLight::LightConeAngles(float inner, float outer) {
  inner_ang = inner / 2.0f;
  outer_ang = outer / 2.0f;
  return 0;
}
