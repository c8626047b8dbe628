// The Home's show: its three on-screen buttons, the keys, the run loop with the buttons' fades and the
// may-move-on rule, and the whole show behind the settings window's "Start".
#pragma once

#include <cstdint>
#include <string>

#include "home/show_end.h"

// Button ids of the show's buttons.
inline constexpr int kNextSetButton = 1;
inline constexpr int kPreviousSetButton = 2;
inline constexpr int kExitShowButton = 3;

// Creates the previous and next buttons (only with more than one set) and the exit button, at the
// bottom left, bottom right and top left of the overlay. A button whose image cannot be loaded is
// absent. Returns 0.
int CreateShowButtons();
// Gives every button the alpha (when above -1) and the alpha change (when above -1) and applies them
// at once. Returns the average alpha of the buttons before the call; 0 with no button.
float FadeShowButtons(float change, float alpha);
// One pass's keys: N advances the shape (Shift+N moves to the next set), the first shape key hit forces
// its shape, and every other key hit is dropped. Returns 0 to leave the show (Esc, Alt+F4, the window
// closed, or a terminate request), else 1.
int HandleHomeKeys();
// What the run loop carries from pass to pass.
struct THomeShowState {
  int lastX = 0, lastY = 0;  // the pointer at the end of the previous pass
  int64_t lastMove = 0;      // platform::MilliSecs at the pointer's last movement
  int running = 1;           // 0 once the show is to be left
};
// The state of a show that starts now, the pointer where it is.
THomeShowState StartShowState();
// One pass of the run loop: keys, a click on a button or the pictures, the buttons' fades, the
// frame's update, render and flip. An expired set hands over only on a pass whose fade-out found every
// button faded out already. Once every set of the show has come up with nothing to show, the show is
// left.
void RunShowPass(THomeShowState& state);
// Logs "Starting run..." and runs passes until the show is left. Returns 0.
int RunShow();
// Everything that "Start" runs between hiding and showing the settings window: the pointer hidden,
// the settings read again with 3D opened, the sets generated, the buttons and the show, then 3D
// closed and the pointer shown again. Without 3D or without any set the show is skipped with a log
// line. A show whose sets all came up with nothing to show ends by itself, logged, with nothingShown
// set. goOn is false when a terminate request arrived meanwhile: the program is to end.
TShowEnd PlayShow(const std::string& folder, int shape, int seconds);
