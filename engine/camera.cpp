// TCamera creation, settings, copying, freeing and its place in camera_list.
#include "engine/camera.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/global.h"

std::shared_ptr<TCamera> TCamera::CreateCamera(TEntity* parent) {
  auto camera = std::make_shared<TCamera>();
  camera->CameraViewport(0, 0, TGlobal::screen_width, TGlobal::screen_height);
  camera->class_name = "Camera";
  camera->AttachNewEntity(parent);
  camera->EntityListAdd(camera_list);
  return camera;
}

std::shared_ptr<TEntity> TCamera::CopyEntity(TEntity* parent) {
  // A bare camera, not CreateCamera: the copy routine enters it into entity_list, and only
  // camera_list is left to us, so the copy sits in each list once.
  auto copy = std::make_shared<TCamera>();
  CopyEntityInto(*copy, parent);
  copy->EntityListAdd(camera_list);

  copy->vx = vx, copy->vy = vy, copy->vwidth = vwidth, copy->vheight = vheight;
  copy->cls_r = cls_r, copy->cls_g = cls_g, copy->cls_b = cls_b;
  copy->cls_color = cls_color, copy->cls_zbuffer = cls_zbuffer;
  copy->range_near = range_near, copy->range_far = range_far;
  copy->zoom = zoom;
  copy->proj_mode = proj_mode;
  copy->fog_mode = fog_mode;
  copy->fog_r = fog_r, copy->fog_g = fog_g, copy->fog_b = fog_b;
  copy->fog_range_near = fog_range_near, copy->fog_range_far = fog_range_far;
  // The recorded matrices and planes stay empty until the copy's own first render.
  return copy;
}

int TCamera::FreeEntity() {
  const std::shared_ptr<TEntity> keep = weak_from_this().lock();
  TEntity::FreeEntity();
  camera_list.remove_if([this](const std::shared_ptr<TCamera>& item) { return item.get() == this; });
  view_ready = 0;
  return 0;
}

int TCamera::EntityOrder(int new_order) {
  order = new_order;
  for (auto it = camera_list.begin(); it != camera_list.end(); ++it) {
    if (it->get() != this) continue;
    const std::shared_ptr<TCamera> keep = *it;
    camera_list.erase(it);
    EntityListAdd(camera_list);
    return 0;
  }
  // A freed camera, or one no list holds, only changes its field.
  return 0;
}

int TCamera::CameraViewport(int x, int y, int width, int height) {
  vx = x;
  // In 64 bits, kept within int: extreme arguments must not overflow.
  const int64_t bottom = int64_t{TGlobal::screen_height} - height - y;
  vy = static_cast<int>(
      std::clamp<int64_t>(bottom, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  vwidth = width;
  vheight = height;
  return 0;
}

int TCamera::CameraClsColor(float red, float green, float blue) {
  cls_r = red / 255.0f;
  cls_g = green / 255.0f;
  cls_b = blue / 255.0f;
  return 0;
}

int TCamera::CameraClsMode(int color, int zbuffer) {
  cls_color = color;
  cls_zbuffer = zbuffer;
  return 0;
}

int TCamera::CameraRange(float near_distance, float far_distance) {
  range_near = near_distance;
  range_far = far_distance;
  return 0;
}

int TCamera::CameraZoom(float new_zoom) {
  zoom = new_zoom;
  return 0;
}

int TCamera::CameraProjMode(int mode) {
  proj_mode = mode;
  return 0;
}

int TCamera::CameraFogMode(int mode) {
  fog_mode = mode;
  return 0;
}

int TCamera::CameraFogColor(float red, float green, float blue) {
  fog_r = red / 255.0f;
  fog_g = green / 255.0f;
  fog_b = blue / 255.0f;
  return 0;
}

int TCamera::CameraFogRange(float near_distance, float far_distance) {
  fog_range_near = near_distance;
  fog_range_far = far_distance;
  return 0;
}
