// Polled keyboard and mouse built from SDL events; the scancode table gives Windows virtual-key codes.
#include "platform/input.h"

#include <SDL.h>

namespace platform {
namespace {

// Physical keys by their place on a US keyboard; the keypad keeps its own codes whatever Num Lock says.
constexpr KeyMapping kKeyTable[] = {
    {SDL_SCANCODE_BACKSPACE, 8, 0},
    {SDL_SCANCODE_TAB, 9, 0},
    {SDL_SCANCODE_RETURN, 13, 0},
    {SDL_SCANCODE_KP_ENTER, 13, 0},
    {SDL_SCANCODE_LSHIFT, kKeyLeftShift, kKeyShift},
    {SDL_SCANCODE_RSHIFT, kKeyRightShift, kKeyShift},
    {SDL_SCANCODE_LCTRL, kKeyLeftControl, kKeyControl},
    {SDL_SCANCODE_RCTRL, kKeyRightControl, kKeyControl},
    {SDL_SCANCODE_LALT, kKeyLeftAlt, kKeyAlt},
    {SDL_SCANCODE_RALT, kKeyRightAlt, kKeyAlt},
    {SDL_SCANCODE_PAUSE, 19, 0},
    {SDL_SCANCODE_CAPSLOCK, 20, 0},
    {SDL_SCANCODE_ESCAPE, kKeyEscape, 0},
    {SDL_SCANCODE_SPACE, 32, 0},
    {SDL_SCANCODE_PAGEUP, 33, 0},
    {SDL_SCANCODE_PAGEDOWN, 34, 0},
    {SDL_SCANCODE_END, 35, 0},
    {SDL_SCANCODE_HOME, 36, 0},
    {SDL_SCANCODE_LEFT, 37, 0},
    {SDL_SCANCODE_UP, 38, 0},
    {SDL_SCANCODE_RIGHT, 39, 0},
    {SDL_SCANCODE_DOWN, 40, 0},
    {SDL_SCANCODE_PRINTSCREEN, 44, 0},
    {SDL_SCANCODE_INSERT, 45, 0},
    {SDL_SCANCODE_DELETE, 46, 0},
    {SDL_SCANCODE_0, 48, 0},
    {SDL_SCANCODE_1, 49, 0},
    {SDL_SCANCODE_2, 50, 0},
    {SDL_SCANCODE_3, 51, 0},
    {SDL_SCANCODE_4, 52, 0},
    {SDL_SCANCODE_5, 53, 0},
    {SDL_SCANCODE_6, 54, 0},
    {SDL_SCANCODE_7, 55, 0},
    {SDL_SCANCODE_8, 56, 0},
    {SDL_SCANCODE_9, 57, 0},
    {SDL_SCANCODE_A, 65, 0},
    {SDL_SCANCODE_B, 66, 0},
    {SDL_SCANCODE_C, 67, 0},
    {SDL_SCANCODE_D, 68, 0},
    {SDL_SCANCODE_E, 69, 0},
    {SDL_SCANCODE_F, 70, 0},
    {SDL_SCANCODE_G, 71, 0},
    {SDL_SCANCODE_H, 72, 0},
    {SDL_SCANCODE_I, 73, 0},
    {SDL_SCANCODE_J, 74, 0},
    {SDL_SCANCODE_K, 75, 0},
    {SDL_SCANCODE_L, 76, 0},
    {SDL_SCANCODE_M, 77, 0},
    {SDL_SCANCODE_N, 78, 0},
    {SDL_SCANCODE_O, 79, 0},
    {SDL_SCANCODE_P, 80, 0},
    {SDL_SCANCODE_Q, 81, 0},
    {SDL_SCANCODE_R, 82, 0},
    {SDL_SCANCODE_S, 83, 0},
    {SDL_SCANCODE_T, 84, 0},
    {SDL_SCANCODE_U, 85, 0},
    {SDL_SCANCODE_V, 86, 0},
    {SDL_SCANCODE_W, 87, 0},
    {SDL_SCANCODE_X, 88, 0},
    {SDL_SCANCODE_Y, 89, 0},
    {SDL_SCANCODE_Z, 90, 0},
    {SDL_SCANCODE_LGUI, 91, 0},
    {SDL_SCANCODE_RGUI, 92, 0},
    {SDL_SCANCODE_APPLICATION, 93, 0},
    {SDL_SCANCODE_KP_0, 96, 0},
    {SDL_SCANCODE_KP_1, 97, 0},
    {SDL_SCANCODE_KP_2, 98, 0},
    {SDL_SCANCODE_KP_3, 99, 0},
    {SDL_SCANCODE_KP_4, 100, 0},
    {SDL_SCANCODE_KP_5, 101, 0},
    {SDL_SCANCODE_KP_6, 102, 0},
    {SDL_SCANCODE_KP_7, 103, 0},
    {SDL_SCANCODE_KP_8, 104, 0},
    {SDL_SCANCODE_KP_9, 105, 0},
    {SDL_SCANCODE_KP_MULTIPLY, 106, 0},
    {SDL_SCANCODE_KP_PLUS, 107, 0},
    {SDL_SCANCODE_KP_COMMA, 108, 0},
    {SDL_SCANCODE_KP_MINUS, 109, 0},
    {SDL_SCANCODE_KP_PERIOD, 110, 0},
    {SDL_SCANCODE_KP_DIVIDE, 111, 0},
    {SDL_SCANCODE_F1, 112, 0},
    {SDL_SCANCODE_F2, 113, 0},
    {SDL_SCANCODE_F3, 114, 0},
    {SDL_SCANCODE_F4, 115, 0},
    {SDL_SCANCODE_F5, 116, 0},
    {SDL_SCANCODE_F6, 117, 0},
    {SDL_SCANCODE_F7, 118, 0},
    {SDL_SCANCODE_F8, 119, 0},
    {SDL_SCANCODE_F9, 120, 0},
    {SDL_SCANCODE_F10, 121, 0},
    {SDL_SCANCODE_F11, 122, 0},
    {SDL_SCANCODE_F12, 123, 0},
    {SDL_SCANCODE_F13, 124, 0},
    {SDL_SCANCODE_F14, 125, 0},
    {SDL_SCANCODE_F15, 126, 0},
    {SDL_SCANCODE_F16, 127, 0},
    {SDL_SCANCODE_F17, 128, 0},
    {SDL_SCANCODE_F18, 129, 0},
    {SDL_SCANCODE_F19, 130, 0},
    {SDL_SCANCODE_F20, 131, 0},
    {SDL_SCANCODE_F21, 132, 0},
    {SDL_SCANCODE_F22, 133, 0},
    {SDL_SCANCODE_F23, 134, 0},
    {SDL_SCANCODE_F24, 135, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144, 0},
    {SDL_SCANCODE_SCROLLLOCK, 145, 0},
    {SDL_SCANCODE_SEMICOLON, 186, 0},
    {SDL_SCANCODE_EQUALS, 187, 0},
    {SDL_SCANCODE_COMMA, 188, 0},
    {SDL_SCANCODE_MINUS, 189, 0},
    {SDL_SCANCODE_PERIOD, 190, 0},
    {SDL_SCANCODE_SLASH, 191, 0},
    {SDL_SCANCODE_GRAVE, 192, 0},
    {SDL_SCANCODE_LEFTBRACKET, 219, 0},
    {SDL_SCANCODE_BACKSLASH, 220, 0},
    {SDL_SCANCODE_RIGHTBRACKET, 221, 0},
    {SDL_SCANCODE_APOSTROPHE, 222, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, 226, 0},
};

// Built by a constexpr constructor, so the rows of kKeyTable are placed by scancode at compile
// time; a scancode at or past SDL_NUM_SCANCODES would make that constant evaluation fail to
// compile. Scancodes without a row stay all-zero, with keyCode 0.
struct ScancodeLookup {
  KeyMapping byScancode[SDL_NUM_SCANCODES] = {};
  constexpr ScancodeLookup() {
    for (const KeyMapping& mapping : kKeyTable) byScancode[mapping.scancode] = mapping;
  }
};
constexpr ScancodeLookup kLookup;

// Out-of-range scancodes and zero rows both give null, so callers treat keys without a code alike.
// SDL_SCANCODE_KP_ENTER and SDL_SCANCODE_RETURN both resolve to code 13.
const KeyMapping* MappingForScancode(int scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return nullptr;
  const KeyMapping& mapping = kLookup.byScancode[scancode];
  return mapping.keyCode != 0 ? &mapping : nullptr;
}

// SDL numbers buttons left 1, middle 2, right 3; ours are left 1, right 2, middle 3.
int ButtonForSdl(int sdlButton) {
  // Only the first side button gets a number (4). Every other button becomes 0, which HandleEvent
  // drops after it has taken the pointer position.
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    case SDL_BUTTON_X1: return 4;
    default: return 0;
  }
}

// Code 0 is refused because it means "no key". Buttons run from 1 to kMouseButtonCount, matching
// the mouse arrays, whose slot 0 is never used.
bool ValidKey(int keyCode) { return keyCode > 0 && keyCode < kKeyCodeCount; }
bool ValidButton(int button) { return button >= 1 && button <= kMouseButtonCount; }

// A function-local static, so the choice is kept even before video is initialised and can be
// applied to a later window.
bool& PointerShownFlag() {
  static bool shown = true;
  return shown;
}

}  // namespace

std::span<const KeyMapping> KeyMappingTable() { return kKeyTable; }

int KeyCodeForScancode(int scancode) {
  const KeyMapping* mapping = MappingForScancode(scancode);
  return mapping ? mapping->keyCode : 0;
}

void InputState::HandleEvent(const SDL_Event& event) {
  // The flag is read and cleared before the switch, so only the event right after a window close
  // sees it. For example, a close followed by SDL_QUIT leaves one Esc hit; if any other event
  // comes between them, the quit adds a second hit.
  const bool afterClose = lastEventWasClose_;
  lastEventWasClose_ = false;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int scancode = event.key.keysym.scancode;
      const KeyMapping* mapping = MappingForScancode(scancode);
      // The mapping check also bounds scancode below SDL_NUM_SCANCODES, which is 512 in SDL2 and
      // the size of scancodesHeld_, before it is used as an index.
      if (!mapping) return;
      if (event.type == SDL_KEYDOWN) {
        // Auto-repeat and a second down without an up are the same press.
        if (event.key.repeat || scancodesHeld_[scancode]) return;
        scancodesHeld_[scancode] = true;
        Press(mapping->keyCode);
        // The side-neutral code counts each physical key. With both Shift keys down, keysHeld_[16]
        // is 2, so releasing one leaves KeyDown(16) true. Each press also adds a hit to 16.
        if (mapping->sharedCode) Press(mapping->sharedCode);
      } else {
        // A key-up with no recorded down is ignored, for example a key already held when the state
        // started or was Reset, so held counts never drop for presses that were never counted.
        if (!scancodesHeld_[scancode]) return;
        scancodesHeld_[scancode] = false;
        Release(mapping->keyCode);
        if (mapping->sharedCode) Release(mapping->sharedCode);
      }
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // The position is taken before the button is checked, so even unmapped buttons move the
      // pointer.
      mouseX_ = event.button.x;
      mouseY_ = event.button.y;
      const int button = ButtonForSdl(event.button.button);
      if (!button) return;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        // Unlike keys, buttons have no repeat or double-down guard: each down event adds a hit.
        mouseHits_[button] += 1;
        mouseHeld_[button] = true;
      } else {
        mouseHeld_[button] = false;
      }
      return;
    }
    case SDL_MOUSEMOTION:
      mouseX_ = event.motion.x;
      mouseY_ = event.motion.y;
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event != SDL_WINDOWEVENT_CLOSE) return;
      // A close request also counts as an Esc hit, so code that polls KeyHit(kKeyEscape) sees it.
      keyHits_[kKeyEscape] += 1;  // closing the window is leaving, as Esc is
      closeRequested_ = true;
      lastEventWasClose_ = true;
      return;
    case SDL_QUIT:
      // The quit that SDL sends right after the last window's close is the same request.
      if (!afterClose) keyHits_[kKeyEscape] += 1;
      closeRequested_ = true;
      return;
    default:
      return;
  }
}

void InputState::Press(int keyCode) {
  keyHits_[keyCode] += 1;
  keysHeld_[keyCode] += 1;
}

void InputState::Release(int keyCode) {
  // Clamped at 0, so the count cannot go negative.
  if (keysHeld_[keyCode] > 0) keysHeld_[keyCode] -= 1;
}

// Reading the count clears it, so two calls in a row return n and then 0. An invalid code returns
// 0 and touches nothing.
int InputState::KeyHit(int keyCode) {
  if (!ValidKey(keyCode)) return 0;
  const int hits = keyHits_[keyCode];
  keyHits_[keyCode] = 0;
  return hits;
}

bool InputState::KeyDown(int keyCode) const { return ValidKey(keyCode) && keysHeld_[keyCode] > 0; }

int InputState::MouseHit(int button) {
  if (!ValidButton(button)) return 0;
  const int hits = mouseHits_[button];
  mouseHits_[button] = 0;
  return hits;
}

bool InputState::MouseDown(int button) const { return ValidButton(button) && mouseHeld_[button]; }

void InputState::SetMousePosition(int x, int y) {
  mouseX_ = x;
  mouseY_ = y;
}

void InputState::FlushKeys() { keyHits_.fill(0); }

void InputState::FlushMouse() { mouseHits_.fill(0); }

// Assigning a fresh instance also clears scancodesHeld_. Keys still physically down then release
// without effect, and the close request is forgotten.
void InputState::Reset() { *this = InputState(); }

// A single function-local static that PumpEvents feeds and the global queries below read.
InputState& Input() {
  static InputState state;
  return state;
}

void PumpEvents() {
  // Until SDL's event subsystem is initialised this does nothing, so queries made before a window
  // opens read the stored state unchanged.
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) Input().HandleEvent(event);
}

int KeyHit(int keyCode) {
  // Each query pumps first, so its answer includes every event queued up to the call.
  PumpEvents();
  return Input().KeyHit(keyCode);
}

bool KeyDown(int keyCode) {
  PumpEvents();
  return Input().KeyDown(keyCode);
}

int MouseHit(int button) {
  PumpEvents();
  return Input().MouseHit(button);
}

bool MouseDown(int button) {
  PumpEvents();
  return Input().MouseDown(button);
}

int MouseX() {
  PumpEvents();
  return Input().MouseX();
}

int MouseY() {
  PumpEvents();
  return Input().MouseY();
}

void FlushKeys() {
  // Pumping before the flush means events already queued are forgotten too, not counted after the
  // flush.
  PumpEvents();
  Input().FlushKeys();
}

void FlushMouse() {
  PumpEvents();
  Input().FlushMouse();
}

void ShowPointer() {
  PointerShownFlag() = true;
  // Before video is initialised only the flag changes; it is applied again when a window opens
  // later.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
}

void HidePointer() {
  PointerShownFlag() = false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_DISABLE);
}

bool PointerShown() { return PointerShownFlag(); }

}  // namespace platform
