// Polled keyboard and mouse: key codes numbered as Windows virtual-key codes, hit counts since the
// last query, held state, pointer position and visibility, fed from SDL events.
#pragma once

#include <array>
#include <span>

union SDL_Event;

namespace platform {

inline constexpr int kKeyCodeCount = 256;
inline constexpr int kMouseButtonCount = 4;  // 1 left, 2 right, 3 middle, 4 first side button

// Key codes the system names.
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyShift = 16, kKeyLeftShift = 160, kKeyRightShift = 161;
inline constexpr int kKeyControl = 17, kKeyLeftControl = 162, kKeyRightControl = 163;
inline constexpr int kKeyAlt = 18, kKeyLeftAlt = 164, kKeyRightAlt = 165;

// One row of the key table: an SDL scancode (a physical key), its key code, and the side-neutral
// code that it also drives (Shift 16 for both Shift keys ...), 0 when none.
struct KeyMapping {
  int scancode;
  int keyCode;
  int sharedCode;
};
std::span<const KeyMapping> KeyMappingTable();
// The key code of an SDL scancode; 0 for keys without one.
int KeyCodeForScancode(int scancode);

// The state that events build and queries read. The global functions below use one instance that
// the graphics window's events feed; tests feed their own instance with made-up events.
class InputState {
 public:
  void HandleEvent(const SDL_Event& event);

  // Presses of the key since the last call for it (a held key counts once); resets the count.
  int KeyHit(int keyCode);
  bool KeyDown(int keyCode) const;
  // Presses of the button since the last call for it; resets the count.
  int MouseHit(int button);
  bool MouseDown(int button) const;
  int MouseX() const { return mouseX_; }
  int MouseY() const { return mouseY_; }
  void SetMousePosition(int x, int y);
  // True once the window was asked to close (which also counts as a hit of Esc).
  bool CloseRequested() const { return closeRequested_; }

  void FlushKeys();   // forgets pending key hits; keys held stay held
  void FlushMouse();  // forgets pending button hits; buttons held stay held
  void Reset();       // everything back to nothing pressed, pointer at 0, 0

 private:
  void Press(int keyCode);
  void Release(int keyCode);

  std::array<int, kKeyCodeCount> keyHits_{};
  std::array<int, kKeyCodeCount> keysHeld_{};  // physical keys holding each code down
  std::array<int, kMouseButtonCount + 1> mouseHits_{};
  std::array<bool, kMouseButtonCount + 1> mouseHeld_{};
  std::array<bool, 512> scancodesHeld_{};  // to ignore key-ups of keys pressed before we looked
  int mouseX_ = 0, mouseY_ = 0;
  bool closeRequested_ = false;
  bool lastEventWasClose_ = false;
};

// The program's input state.
InputState& Input();
// Moves pending window events into the input state. The queries below do it first.
void PumpEvents();

int KeyHit(int keyCode);
bool KeyDown(int keyCode);
int MouseHit(int button);
bool MouseDown(int button);
int MouseX();
int MouseY();
void FlushKeys();
void FlushMouse();
// The pointer's visibility is remembered and applied again to every window opened later.
void ShowPointer();
void HidePointer();
bool PointerShown();

}  // namespace platform
