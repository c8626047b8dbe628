// The on-screen buttons: their anchor, their fades and picking them.
#include "core/osd_items.h"

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "core/picture_loading.h"

std::list<std::shared_ptr<TOSDITem>> OSDItemList;
std::shared_ptr<TPivot> OSDAnchor;

namespace {

constexpr float kFullAlpha = 0.99f;

}  // namespace

int TOSDITem::init(const std::string& path, int buttonId) {
  // OSDAnchor must already exist (CreateOSDAnchor). Quality -1 means the TextureQuality setting is
  // used.
  sprite = LoadPictureSprite(path, OSDAnchor, -1.0f);
  if (!sprite) return 0;
  // LastSpriteVram holds the bytes of the texture PixmapToSprite just made for this sprite.
  ReservedVram += LastSpriteVram;
  id = buttonId;
  EntityOrder(sprite, -5);
  EntityAlpha(sprite, alpha);
  // Stays hidden until Update shows it.
  HideEntity(sprite);
  EntityPickMode(sprite, 3, 1);
  // The card itself as the pick box, 0.01 deep.
  EntityBox(sprite, -sprite->scale_x, -sprite->scale_y, -0.01f, 2.0f * sprite->scale_x,
            2.0f * sprite->scale_y, 0.01f);
  EntityFX(sprite, 1);
  // The lock fails for a button not owned by a shared_ptr. CreateOSDItem uses make_shared, so its
  // buttons are always listed.
  if (auto self = weak_from_this().lock()) OSDItemList.push_back(self);
  return 1;
}

int TOSDITem::Update(float delta) {
  // From alpha 0.5 with alphaChange 0.1 and delta 6, alpha reaches 1.1, is held at 0.99, and the
  // fade stops.
  alpha += delta * alphaChange;
  // Shown on every call, then hidden again at 0, so a faded-out button never shows.
  ShowEntity(sprite);
  if (alpha <= 0.0f) {
    alpha = 0.0f;
    alphaChange = 0.0f;
    HideEntity(sprite);
  } else if (alpha >= kFullAlpha) {
    alpha = kFullAlpha;
    alphaChange = 0.0f;
  }
  EntityAlpha(sprite, alpha);
  return 0;
}

int TOSDITem::Free() {
  const std::shared_ptr<TOSDITem> keep = weak_from_this().lock();  // the list may hold the last reference
  FreeEntity(sprite);
  id = 0;
  OSDItemList.remove_if([this](const auto& item) { return item.get() == this; });
  return 0;
}

int InitOSDItems() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  InitEngineModule();
  InitPictureLoading();
  InitCameraPaths();
  return 0;
}

int CreateOSDAnchor() {
  OSDAnchor = CreatePivot(OverlayCamera);
  // The move is along the camera's own axis: OSDDepth x ScreenFit = 4 x ScreenFit straight ahead.
  MoveEntity(OSDAnchor, 0.0f, 0.0f, OSDDepth * ScreenFit);
  return 0;
}

std::shared_ptr<TOSDITem> CreateOSDItem(const std::string& path, int id) {
  auto item = std::make_shared<TOSDITem>();
  if (!item->init(path, id)) return nullptr;
  return item;
}

int UpdateOSDItems(float delta) {
  for (const auto& item : OSDItemList) item->Update(delta);
  return 0;
}

TOSDITem* PickOSDItem(int x, int y) {
  const TEntity* picked = CameraPick(OverlayCamera, static_cast<float>(x), static_cast<float>(y));
  if (!picked) return nullptr;
  for (const auto& item : OSDItemList) {
    // The match is by sprite identity, so only a listed button's sprite is found.
    if (item->sprite.get() == picked) return item.get();
  }
  return nullptr;
}

TOSDITem* FindOSDItem(int id) {
  for (const auto& item : OSDItemList) {
    if (item->id == id) return item.get();
  }
  return nullptr;
}

int FreeOSDItems() {
  while (!OSDItemList.empty()) OSDItemList.front()->Free();
  FreeEntity(OSDAnchor);
  OSDAnchor.reset();
  return 0;
}
