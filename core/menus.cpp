// The touch menus: their stacks, the column's anchors, opening, closing and sliding.
#include "core/menus.h"

#include <algorithm>

#include "core/camera_rig.h"
#include "core/folder_loader.h"
#include "core/log.h"

// The list's size when AddMenu runs sets each new menu's place, so menus stack down the column in
// the order they are added.
std::list<std::shared_ptr<TMenu>> MenuList;
std::shared_ptr<TPivot> MenuTargetAnchor;
std::shared_ptr<TPivot> MenuBaseAnchor;

namespace {

// Set as the head's changeTime on every MakeActive, so each touch restarts the menu's time in
// front.
constexpr float kStayMs = 60000.0f;
// With MenuGap it spaces the column: each menu sits 2.25 below the one before it.
constexpr float kCardSide = 2.0f;  // a card's longer side

// Shown and hidden X differ by 2 x (1 + 0.25) = 2.5 for any ScreenFitX; ColumnY is 5 x 2 - 1.25 =
// 8.75.
float ShownX() { return 1.0f + OverlayMargin - OverlayScale * ScreenFitX; }
float HiddenX() { return -(1.0f + OverlayMargin) - OverlayScale * ScreenFitX; }
float ColumnY() { return OverlayScale * 2.0f - (1.0f + OverlayMargin); }
float ColumnZ() { return OverlayScale * ScreenFit; }

// Hangs the entity on the menu's anchor at the anchor's own place and turn.
void HangOnAnchor(const std::shared_ptr<TPivot>& anchor, EntityRef entity) {
  EntityParent(entity, anchor, 1);
  PositionEntity(entity, 0.0f, 0.0f, 0.0f, 0);
  RotateEntity(entity, 0.0f, 0.0f, 0.0f, 0);
}

}  // namespace

// An empty list returns before an anchor is made; a later failure leaves the anchor, which Free
// must release.
int TMenu::init(const TList<TElement>& list) {
  if (list.empty()) return 0;
  anchor = CreatePivot(MenuBaseAnchor);
  stack = list;
  // Walking backward makes each card point to the one after it. For [a, b, c]: c's link is null,
  // b's is c, a's is b, and a becomes the head. Null entries are skipped and drop out of the
  // chain.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (!*it) continue;
    (*it)->childElement = element.get();
    element = *it;
  }
  if (!element || !element->sprite || !element->destination) return 0;
  ShowEntity(element->sprite);
  HangOnAnchor(anchor, element->sprite);
  HangOnAnchor(anchor, element->destination);
  return 1;
}

int TMenu::MakeActive(TElement* hit) {
  if (!element) return 0;
  (hit ? hit : element.get())->MakeActive(OverlayCamera, nullptr, 0);
  // Order 0 while open, -1 when closed by MakeInactive.
  EntityOrder(element->sprite, 0);
  element->changeTime = kStayMs;
  return 0;
}

int TMenu::MakeInactive() {
  if (!element) return 0;
  element->MakeInactive(nullptr);
  EntityOrder(element->sprite, -1);
  // Hanging the destination again makes the column place the head's target, whatever MakeActive
  // moved it to.
  HangOnAnchor(anchor, element->destination);
  element->UpdateStepValues(1);
  return 0;
}

int TMenu::Update(float delta) {
  // A true result from the head's Update closes the whole menu.
  if (element && element->Update(delta, 0)) MakeInactive();
  return 0;
}

int TMenu::Free() {
  if (element) element->Free(1);
  element.reset();
  stack.clear();
  // Cards go first, then the anchor they hang on.
  FreeEntity(anchor);
  anchor.reset();
  return 0;
}

int InitMenus() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  InitEngineModule();
  InitCameraPaths();
  InitElements();
  InitFolderLoader();
  return 0;
}

int CreateMenuAnchors() {
  // Both anchors start at one place, so the column stands still until HideMenus or ShowMenus moves
  // the target.
  MenuTargetAnchor = CreatePivot(OverlayCamera);
  PositionEntity(MenuTargetAnchor, ShownX(), ColumnY(), ColumnZ(), 0);
  MenuBaseAnchor = CreatePivot(OverlayCamera);
  PositionEntity(MenuBaseAnchor, ShownX(), ColumnY(), ColumnZ(), 0);
  return 0;
}

int LoadMenu(const std::string& path) {
  WriteLogLine("Loading Menu " + path);
  auto menu = std::make_shared<TMenu>();
  const std::shared_ptr<TElementList> list = LoadFolderElements(path, 0, nullptr, -1, 0.0);
  if (!list || !menu->init(*list)) {
    WriteLogLine("Failed to load menu " + path);
    menu->Free();  // whatever the loader made would otherwise keep its cards
    return 0;
  }
  AddMenu(menu);
  return 0;
}

int AddMenu(const std::shared_ptr<TMenu>& menu) {
  // The size is read before push_back. The first menu sits at 0, the second at -2.25 and the third
  // at -4.5.
  const float below = -(MenuGap + kCardSide) * static_cast<float>(MenuList.size());
  PositionEntity(menu->anchor, 0.0f, below, 0.0f, 0);
  MenuList.push_back(menu);
  return 0;
}

int UpdateMenus(float delta) {
  for (const auto& menu : MenuList) menu->Update(delta);
  // Easing stops once the base is within 0.01 of the target.
  if (MenuBaseAnchor && MenuTargetAnchor && EntityDistance(MenuBaseAnchor, MenuTargetAnchor) > 0.01f) {
    // The step moves by a share of the remaining gap, so the column slows near its target. With
    // delta 1 and a gap of 2.5, it moves 0.25 and leaves 2.25.
    const float step = 0.1f * delta;
    TranslateEntity(MenuBaseAnchor, (EntityX(MenuTargetAnchor) - EntityX(MenuBaseAnchor)) * step,
                    (EntityY(MenuTargetAnchor) - EntityY(MenuBaseAnchor)) * step,
                    (EntityZ(MenuTargetAnchor) - EntityZ(MenuBaseAnchor)) * step, 0);
  }
  return 0;
}

int PickMenu(int x, int y) {
  const TEntity* picked = CameraPick(OverlayCamera, static_cast<float>(x), static_cast<float>(y));
  if (!picked) {
    DeactivateMenus();
    return 0;
  }
  // The first menu in list order whose stack holds the picked entity takes the touch; no other
  // menu is tried.
  for (const auto& menu : MenuList) {
    if (!menu->element) continue;
    TElement* hit = menu->element->StackContainsObject(picked);
    if (!hit) continue;
    // Touching a card that is not open closes whatever else is open first.
    if (!hit->active) DeactivateMenus();
    menu->MakeActive(hit);
    return 1;
  }
  // A hit on an entity that is no menu's card leaves open menus as they are.
  return 0;
}

int DeactivateMenus() {
  for (const auto& menu : MenuList) {
    if (menu->element && menu->element->active) menu->MakeInactive();
  }
  return 0;
}

int AnyMenuActive() {
  return std::any_of(MenuList.begin(), MenuList.end(), [](const auto& menu) {
    // A closed menu counts while its head is still on its way back.
    return menu->element && (menu->element->active || !menu->element->AtDestination());
  });
}

int HideMenus(int both) {
  // With both at 0, only the target moves and UpdateMenus slides the column there over frames.
  PositionEntity(MenuTargetAnchor, HiddenX(), ColumnY(), ColumnZ(), 0);
  if (both) PositionEntity(MenuBaseAnchor, HiddenX(), ColumnY(), ColumnZ(), 0);
  return 0;
}

int ShowMenus(int both) {
  PositionEntity(MenuTargetAnchor, ShownX(), ColumnY(), ColumnZ(), 0);
  if (both) PositionEntity(MenuBaseAnchor, ShownX(), ColumnY(), ColumnZ(), 0);
  return 0;
}

int FreeMenus() {
  // Menu anchors are children of MenuBaseAnchor, so the menus are freed before it.
  for (const auto& menu : MenuList) menu->Free();
  MenuList.clear();
  FreeEntity(MenuBaseAnchor);
  MenuBaseAnchor.reset();
  FreeEntity(MenuTargetAnchor);
  MenuTargetAnchor.reset();
  return 0;
}
