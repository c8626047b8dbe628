// On-screen buttons: picture sprites in front of the overlay camera with an id for the front end, an
// alpha that fades in and out, and picking by screen point.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "engine/engine.h"

// How far in front of the overlay camera the buttons hang, in units of ScreenFit.
inline constexpr float OSDDepth = 4.0f;

// One button. OSDItemList owns it; front ends move its sprite and set alphaChange to fade it.
class TOSDITem : public std::enable_shared_from_this<TOSDITem> {
 public:
  std::shared_ptr<TSprite> sprite;  // child of OSDAnchor
  int id = 0;                       // the front end's button id; 0 after Free
  float alpha = 0.0f;               // at most 0.99
  float alphaChange = 0.0f;         // per unit of frame delta: > 0 fades in, < 0 out, 0 holds

  // Loads the image as a hidden, pickable sprite on OSDAnchor and appends the button to OSDItemList.
  // 1 on success; 0, with nothing listed, when the image cannot be loaded. A button not held by a
  // shared_ptr is not listed.
  int init(const std::string& path, int id);
  // Moves alpha by alphaChange; a fade stops by itself at 0 (hidden) or at 0.99. Returns 0.
  int Update(float delta);
  // Frees the sprite, sets id to 0 and takes the button out of OSDItemList. Returns 0.
  int Free();
};

// The buttons in creation order.
extern std::list<std::shared_ptr<TOSDITem>> OSDItemList;
// The pivot every button hangs on: OSDDepth x ScreenFit in front of the overlay camera.
extern std::shared_ptr<TPivot> OSDAnchor;

// Runs the engine's, picture loading's and the camera rig's initialisers, once. Returns 0.
int InitOSDItems();
// Makes OSDAnchor under the overlay camera; once the camera rig exists. Returns 0.
int CreateOSDAnchor();
// A new button made from the image file, or null when the image cannot be loaded.
std::shared_ptr<TOSDITem> CreateOSDItem(const std::string& path, int id);
// Update on every button. Returns 0.
int UpdateOSDItems(float delta);
// The button under the window point (pixels) as the overlay camera sees it, or null. Hidden (fully
// faded) buttons are never picked.
TOSDITem* PickOSDItem(int x, int y);
// The first button with the id, or null.
TOSDITem* FindOSDItem(int id);
// Frees every button, then OSDAnchor. Returns 0.
int FreeOSDItems();
