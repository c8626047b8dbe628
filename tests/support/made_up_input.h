// Input the tests make up and hand to the platform's input state, as the window's events would arrive:
// a key pressed and let go, the window's close, SDL's quit. Header only.
#pragma once

#include <SDL.h>

#include "platform/input.h"

namespace testsupport {

inline void PressKey(SDL_Scancode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = key;
  platform::Input().HandleEvent(event);
  event.type = SDL_KEYUP;
  platform::Input().HandleEvent(event);
}

inline void PressEscape() { PressKey(SDL_SCANCODE_ESCAPE); }

inline void CloseWindow() {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  platform::Input().HandleEvent(event);
}

inline void Quit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  platform::Input().HandleEvent(event);
}

// The requests to end that stop a load, with the line each one leaves in the log.
struct EndRequest {
  const char* what;
  void (*request)();
  const char* logged;
};
inline constexpr EndRequest kLoadEndRequests[] = {
    {"Esc", PressEscape, "Loading stopped: Esc was pressed"},
    {"the window's close", CloseWindow, "Loading stopped: the program was asked to end"},
};

}  // namespace testsupport
