// TSprite: creation, loading, the instance copy and the sprite settings.
#include "engine/sprite.h"

#include "engine/surface.h"
#include "engine/texture.h"

namespace {

// A sprite carries no animation: its copy starts with the state of a new entity, whatever the
// shared copy routine brought over.
void ClearAnimation(TEntity& entity) {
  entity.anim = 0;
  entity.anim_render = 0;
  entity.anim_mode = 0;
  entity.anim_time = 0.0f;
  entity.anim_speed = 0.0f;
  entity.anim_seq = 0;
  entity.anim_trans = 0;
  entity.anim_dir = 1;
  entity.anim_seqs_first = {0};
  entity.anim_seqs_last = {0};
  entity.no_seqs = 0;
  entity.anim_update = 0;
}

}  // namespace

std::shared_ptr<TSprite> TSprite::CreateSprite(TEntity* parent) {
  auto sprite = std::make_shared<TSprite>();
  sprite->class_name = "Sprite";
  sprite->AttachNewEntity(parent);

  AddSquare(*sprite->CreateSurface(nullptr));
  sprite->EntityFX(1);
  return sprite;
}

void TSprite::AddSquare(TSurface& surface) {
  // v runs down the picture: its top row (v 0) is at y 1.
  surface.AddVertex(-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f);
  surface.AddVertex(-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  surface.AddVertex(1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  surface.AddVertex(1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f);
  surface.AddTriangle(0, 1, 2);
  surface.AddTriangle(0, 2, 3);
}

std::shared_ptr<TSprite> TSprite::LoadSprite(const std::string& file, int flags, TEntity* parent) {
  std::shared_ptr<TSprite> sprite = CreateSprite(parent);
  // A file that does not load leaves the sprite untextured rather than failing its creation.
  if (std::shared_ptr<TTexture> texture = TTexture::LoadTexture(file, flags)) {
    sprite->EntityTexture(texture, 0, 0);
  }
  if ((flags & (TTexture::kAlpha | TTexture::kMasked)) == 0) sprite->EntityBlend(3);
  return sprite;
}

std::shared_ptr<TEntity> TSprite::CopyEntity(TEntity* parent) {
  auto copy = std::make_shared<TSprite>();
  copy->no_surfs = no_surfs;
  copy->surf_list = surf_list;
  copy->mat_sp = mat_sp;
  copy->angle = angle;
  copy->scale_x = scale_x, copy->scale_y = scale_y;
  copy->handle_x = handle_x, copy->handle_y = handle_y;
  copy->view_mode = view_mode;
  CopyEntityInto(*copy, parent, true);
  ClearAnimation(*copy);
  return copy;
}

int TSprite::RotateSprite(float new_angle) {
  angle = new_angle;
  return 0;
}

int TSprite::ScaleSprite(float x, float y) {
  scale_x = x;
  scale_y = y;
  return 0;
}

int TSprite::HandleSprite(float x, float y) {
  handle_x = x;
  handle_y = y;
  return 0;
}

int TSprite::SpriteViewMode(int mode) {
  view_mode = mode;
  return 0;
}
