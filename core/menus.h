// Touch menus: stacks of picture cards in a column at the top-left of the overlay camera's view that
// open when touched, close after a minute in front, and slide in and out together.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "core/element.h"
#include "engine/engine.h"

// The overlay layout's depth (in units of ScreenFit) and the gap between a card and the screen edge;
// the Home's buttons use them too.
inline constexpr float OverlayScale = 5.0f;
inline constexpr float OverlayMargin = 0.25f;
// The gap between two menus of the column.
inline constexpr float MenuGap = 0.25f;

// One menu: the chain of childElement links from its head is the stack of cards.
class TMenu {
 public:
  std::shared_ptr<TElement> element;  // the head of the stack: the top card
  std::shared_ptr<TPivot> anchor;     // child of MenuBaseAnchor
  TList<TElement> stack;              // owns every card of the stack; the links are plain pointers

  // Chains the list's elements (the first becomes the head) and hangs the head on a new anchor.
  // 1 on success; 0 for an empty list or a head without card or destination.
  int init(const TList<TElement>& list);
  // Brings the element (the head when null) to the front of the overlay camera for 60 s. Returns 0.
  int MakeActive(TElement* hit);
  // Closes the stack and sends the head back to its place in the column. Returns 0.
  int MakeInactive();
  // Moves the cards; closes the menu once its head has stayed its time in front. Returns 0.
  int Update(float delta);
  // Frees every card of the stack and the anchor. Returns 0.
  int Free();
};

// The loaded menus in load order.
extern std::list<std::shared_ptr<TMenu>> MenuList;
// Where the column should be (MenuTargetAnchor) and where it is, easing toward it (MenuBaseAnchor,
// the parent of every menu's anchor); both under the overlay camera while 3D is open.
extern std::shared_ptr<TPivot> MenuTargetAnchor;
extern std::shared_ptr<TPivot> MenuBaseAnchor;

// Runs the engine's, the camera rig's and the picture element's initialisers, once. Returns 0.
int InitMenus();
// Makes both anchors at the shown position; once the camera rig exists. Returns 0.
int CreateMenuAnchors();
// Loads the folder's pictures (sub-folders included) as one menu, its first picture on top, and adds
// it to the column; a folder without a usable picture gives a log line and no menu. Returns 0.
int LoadMenu(const std::string& path);
// Adds a loaded menu to the bottom of the column and to MenuList. Returns 0.
int AddMenu(const std::shared_ptr<TMenu>& menu);
// Updates every menu and eases the column a tenth of the way to its target per unit of delta.
// Returns 0.
int UpdateMenus(float delta);
// 1 when the window point (pixels) hit a card of a menu, which then opens or brings that card
// forward; 0 otherwise. A miss closes every open menu; a hit on anything else leaves them.
int PickMenu(int x, int y);
// Closes every open menu. Returns 0.
int DeactivateMenus();
// 1 while a menu is open or its top card is still on its way.
int AnyMenuActive();
// The column's target goes to the hidden (or shown) position; with both non-zero the column jumps
// there too. Return 0.
int HideMenus(int both);
int ShowMenus(int both);
// Frees every menu, empties MenuList, then frees MenuBaseAnchor and MenuTargetAnchor. Returns 0.
int FreeMenus();
