// Tests of the key table and of the input state that SDL events build (no window needed, except for
// the one test that goes through the real event queue).
#include "platform/input.h"

#include <set>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "support/gl_test_window.h"

namespace platform {
namespace {

// Builds a zero-initialised key event, so every field but the type, scancode and repeat flag is
// zero; HandleEvent sees nothing else that could change its result.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode, bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = scancode;
  event.key.repeat = repeat ? 1 : 0;
  return event;
}

// A press and release, so the key ends up not held but with one more hit waiting for KeyHit.
void Tap(InputState& input, SDL_Scancode scancode) {
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, scancode));
  input.HandleEvent(KeyEvent(SDL_KEYUP, scancode));
}

// The button number is SDL's own; the numbering test checks how InputState renumbers it.
SDL_Event ButtonEvent(Uint32 type, int sdlButton, int x, int y) {
  SDL_Event event{};
  event.type = type;
  event.button.button = static_cast<Uint8>(sdlButton);
  event.button.x = x;
  event.button.y = y;
  return event;
}

SDL_Event MotionEvent(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

// A close arrives as SDL_WINDOWEVENT with the CLOSE sub-event, which differs from the SDL_QUIT
// built below; the close test feeds both, alone and in sequence.
SDL_Event WindowCloseEvent() {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  return event;
}

SDL_Event QuitEvent() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  return event;
}

// Each row ties a scancode to the code the queries take and to the side-neutral code its table row
// carries, 0 when it has none; both Shifts share 16, both Ctrls 17 and both Alts 18.
TEST(KeyTable, KeysTheSystemUsesHaveTheirWindowsCodes) {
  struct Case {
    SDL_Scancode scancode;
    int keyCode;
    int sharedCode;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 27, 0},      {SDL_SCANCODE_0, 48, 0},           {SDL_SCANCODE_1, 49, 0},
      {SDL_SCANCODE_9, 57, 0},           {SDL_SCANCODE_A, 65, 0},           {SDL_SCANCODE_E, 69, 0},
      {SDL_SCANCODE_N, 78, 0},           {SDL_SCANCODE_Q, 81, 0},           {SDL_SCANCODE_U, 85, 0},
      {SDL_SCANCODE_Z, 90, 0},           {SDL_SCANCODE_KP_0, 96, 0},        {SDL_SCANCODE_KP_1, 97, 0},
      {SDL_SCANCODE_KP_5, 101, 0},       {SDL_SCANCODE_KP_9, 105, 0},       {SDL_SCANCODE_KP_MULTIPLY, 106, 0},
      {SDL_SCANCODE_KP_PLUS, 107, 0},    {SDL_SCANCODE_KP_MINUS, 109, 0},   {SDL_SCANCODE_KP_PERIOD, 110, 0},
      {SDL_SCANCODE_KP_DIVIDE, 111, 0},  {SDL_SCANCODE_F1, 112, 0},         {SDL_SCANCODE_F4, 115, 0},
      {SDL_SCANCODE_F12, 123, 0},        {SDL_SCANCODE_RETURN, 13, 0},      {SDL_SCANCODE_KP_ENTER, 13, 0},
      {SDL_SCANCODE_SPACE, 32, 0},       {SDL_SCANCODE_BACKSPACE, 8, 0},    {SDL_SCANCODE_TAB, 9, 0},
      {SDL_SCANCODE_LEFT, 37, 0},        {SDL_SCANCODE_UP, 38, 0},          {SDL_SCANCODE_RIGHT, 39, 0},
      {SDL_SCANCODE_DOWN, 40, 0},        {SDL_SCANCODE_PAGEUP, 33, 0},      {SDL_SCANCODE_PAGEDOWN, 34, 0},
      {SDL_SCANCODE_END, 35, 0},         {SDL_SCANCODE_HOME, 36, 0},        {SDL_SCANCODE_INSERT, 45, 0},
      {SDL_SCANCODE_DELETE, 46, 0},      {SDL_SCANCODE_LSHIFT, 160, 16},    {SDL_SCANCODE_RSHIFT, 161, 16},
      {SDL_SCANCODE_LCTRL, 162, 17},     {SDL_SCANCODE_RCTRL, 163, 17},     {SDL_SCANCODE_LALT, 164, 18},
      {SDL_SCANCODE_RALT, 165, 18},
  };
  for (const Case& c : cases) {
    // Naming the key in the trace points a failure at its row without counting rows.
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    EXPECT_EQ(KeyCodeForScancode(c.scancode), c.keyCode);
    bool found = false;
    // The table is searched directly as well, so a key with no row fails on found instead of
    // passing only by giving the expected code.
    for (const KeyMapping& mapping : KeyMappingTable()) {
      if (mapping.scancode != c.scancode) continue;
      found = true;
      EXPECT_EQ(mapping.sharedCode, c.sharedCode);
    }
    EXPECT_TRUE(found);
  }
}

// Holds each row to the ranges the queries index by: scancode strictly inside SDL's range, key
// code from 1 to kKeyCodeCount - 1, shared code either 0 or in that same range.
TEST(KeyTable, EveryRowIsAValidDistinctKey) {
  std::set<int> scancodes;
  std::set<int> keyCodes;
  for (const KeyMapping& mapping : KeyMappingTable()) {
    SCOPED_TRACE(mapping.scancode);
    // insert(...).second is false when the scancode is already in the set, which catches a row
    // listed twice.
    EXPECT_TRUE(scancodes.insert(mapping.scancode).second) << "scancode listed twice";
    EXPECT_GT(mapping.scancode, SDL_SCANCODE_UNKNOWN);
    EXPECT_LT(mapping.scancode, SDL_NUM_SCANCODES);
    EXPECT_GT(mapping.keyCode, 0);
    EXPECT_LT(mapping.keyCode, kKeyCodeCount);
    EXPECT_TRUE(mapping.sharedCode == 0 || (mapping.sharedCode > 0 && mapping.sharedCode < kKeyCodeCount));
    // Two physical keys share a code only for Enter (main and keypad); other doubles would hide a key.
    if (!keyCodes.insert(mapping.keyCode).second) {
      // Main Enter and keypad Enter both map to 13 in the first test, so 13 is the only key code
      // allowed to appear twice.
      EXPECT_EQ(mapping.keyCode, 13);
    }
  }
}

TEST(KeyTable, KeysWithoutACodeAndScancodesOutOfRangeGiveZero) {
  // Covers a real key that has no row (AUDIOPLAY), UNKNOWN, a negative value and values at and
  // past SDL_NUM_SCANCODES; each must give 0.
  for (const int scancode : {int{SDL_SCANCODE_UNKNOWN}, int{SDL_SCANCODE_AUDIOPLAY}, -1, int{SDL_NUM_SCANCODES}, 100000}) {
    EXPECT_EQ(KeyCodeForScancode(scancode), 0) << scancode;
  }
}

TEST(InputState, KeyHitCountsPressesSinceTheLastQueryOfThatKey) {
  InputState input;
  Tap(input, SDL_SCANCODE_N);
  Tap(input, SDL_SCANCODE_N);
  Tap(input, SDL_SCANCODE_Q);
  // Two taps of N (78) give 2, and the query clears the count, so asking again gives 0.
  EXPECT_EQ(input.KeyHit(78), 2);
  EXPECT_EQ(input.KeyHit(78), 0);
  EXPECT_EQ(input.KeyHit(81), 1);  // asking for N left the hit of Q alone
  Tap(input, SDL_SCANCODE_N);
  EXPECT_EQ(input.KeyHit(78), 1);
}

TEST(InputState, AHeldKeyCountsOnceWhateverRepeatsArrive) {
  InputState input;
  // Only the change from up to down counts: repeats and a second down while still held add
  // nothing, leaving one hit.
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE, true));
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE, true));
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));  // a second down without an up
  EXPECT_TRUE(input.KeyDown(32));
  EXPECT_EQ(input.KeyHit(32), 1);
  input.HandleEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE));
  EXPECT_FALSE(input.KeyDown(32));
}

// Left Shift is 160 and right Shift 161; the shared 16 is held while either side is.
TEST(InputState, SideNeutralModifierIsDownWhileEitherSideIsHeld) {
  InputState input;
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT));
  EXPECT_TRUE(input.KeyDown(160));
  EXPECT_FALSE(input.KeyDown(161));
  EXPECT_TRUE(input.KeyDown(16));
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT));
  input.HandleEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT));
  EXPECT_FALSE(input.KeyDown(160));
  EXPECT_TRUE(input.KeyDown(161));
  EXPECT_TRUE(input.KeyDown(16));  // the right Shift still holds it
  input.HandleEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_RSHIFT));
  EXPECT_FALSE(input.KeyDown(16));
  // Each side's press also counts as a hit of 16, so 16 has 2 hits although it never went up
  // between them.
  EXPECT_EQ(input.KeyHit(16), 2);
  EXPECT_EQ(input.KeyHit(160), 1);
  EXPECT_EQ(input.KeyHit(161), 1);

  // A tap of right Alt counts on 165 and on the shared 18, not on left Alt (164).
  Tap(input, SDL_SCANCODE_RALT);
  EXPECT_EQ(input.KeyHit(18), 1);
  EXPECT_EQ(input.KeyHit(165), 1);
  EXPECT_EQ(input.KeyHit(164), 0);
}

TEST(InputState, AReleaseWithoutAPressIsIgnored) {
  InputState input;
  // The release comes with no recorded press, so it is dropped; the press after it still sets both
  // 164 and the shared 18.
  input.HandleEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_LALT));  // pressed before the window had focus
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LALT));
  EXPECT_TRUE(input.KeyDown(164));
  EXPECT_TRUE(input.KeyDown(18));
  input.HandleEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_LALT));
  EXPECT_FALSE(input.KeyDown(18));
}

TEST(InputState, FlushForgetsHitsButNotKeysStillHeld) {
  InputState input;
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT));
  Tap(input, SDL_SCANCODE_N);
  // FlushKeys clears every hit count but keeps held keys, so left Shift is still down.
  input.FlushKeys();
  EXPECT_EQ(input.KeyHit(78), 0);
  EXPECT_EQ(input.KeyHit(160), 0);
  // Shift held across a flush still modifies the next N.
  Tap(input, SDL_SCANCODE_N);
  EXPECT_EQ(input.KeyHit(78), 1);
  EXPECT_TRUE(input.KeyDown(160));

  // The mouse follows the same rule: FlushMouse drops the hit, and the left button stays down.
  input.HandleEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1));
  input.FlushMouse();
  EXPECT_EQ(input.MouseHit(1), 0);
  EXPECT_TRUE(input.MouseDown(1));
}

// Both a window close and a quit become a hit of Escape (27), so code that polls KeyHit(27) sees
// them; a quit straight after a close is taken as the same request.
TEST(InputState, ClosingTheWindowCountsAsOneEscape) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    int escapeHits;
  };
  const Case cases[] = {
      {"window close", {WindowCloseEvent()}, 1},
      {"window close then the quit SDL sends after it", {WindowCloseEvent(), QuitEvent()}, 1},
      {"quit alone (a signal)", {QuitEvent()}, 1},
      {"close, a key, then a separate quit", {WindowCloseEvent(), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), QuitEvent()}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputState input;
    EXPECT_FALSE(input.CloseRequested());
    for (const SDL_Event& event : c.events) input.HandleEvent(event);
    EXPECT_TRUE(input.CloseRequested());
    // The Escape is only a hit: KeyDown(27) stays false because no key was pressed.
    EXPECT_FALSE(input.KeyDown(27));
    // In the last case the key event comes between, so the quit counts as a new request and the
    // count is 2.
    EXPECT_EQ(input.KeyHit(27), c.escapeHits);
  }
}

// SDL numbers left 1, middle 2, right 3; InputState numbers left 1, right 2, middle 3, X1 4, and
// ignores X2.
TEST(InputState, MouseButtonsAreNumberedLeftRightMiddleSide) {
  struct Case {
    int sdlButton;
    int button;  // 0: not one of ours
  };
  const Case cases[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 3}, {SDL_BUTTON_X1, 4},
                        {SDL_BUTTON_X2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sdlButton);
    InputState input;
    // Down, up, down leaves the button held with two hits; every other button must stay untouched.
    input.HandleEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, c.sdlButton, 5, 6));
    input.HandleEvent(ButtonEvent(SDL_MOUSEBUTTONUP, c.sdlButton, 5, 6));
    input.HandleEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, c.sdlButton, 5, 6));
    for (int button = 1; button <= kMouseButtonCount; ++button) {
      const bool mine = button == c.button;
      EXPECT_EQ(input.MouseDown(button), mine) << button;
      EXPECT_EQ(input.MouseHit(button), mine ? 2 : 0) << button;
    }
  }
}

// Button events move the pointer as well as motion events, so the position is that of the last
// click.
TEST(InputState, PointerFollowsMotionAndButtonEvents) {
  InputState input;
  input.HandleEvent(MotionEvent(120, 45));
  EXPECT_EQ(input.MouseX(), 120);
  EXPECT_EQ(input.MouseY(), 45);
  input.HandleEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 200));
  EXPECT_EQ(input.MouseX(), 300);
  EXPECT_EQ(input.MouseY(), 200);
  // MouseHit clears its count on query, as KeyHit does.
  EXPECT_EQ(input.MouseHit(1), 1);
  EXPECT_EQ(input.MouseHit(1), 0);
  input.HandleEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 301, 202));
  EXPECT_FALSE(input.MouseDown(1));
  EXPECT_EQ(input.MouseX(), 301);
}

TEST(InputState, QueriesOutsideTheRangesAndUnknownKeysAreHarmless) {
  InputState input;
  // The cast makes a scancode past SDL's range; HandleEvent must drop it rather than use it as an
  // index.
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 7)));
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY));
  for (const int keyCode : {-1, 0, 256, 100000}) {
    EXPECT_EQ(input.KeyHit(keyCode), 0) << keyCode;
    EXPECT_FALSE(input.KeyDown(keyCode)) << keyCode;
  }
  // 0 and negatives lie below left (1), and 5 lies past X1 (4).
  for (const int button : {-1, 0, 5}) {
    EXPECT_EQ(input.MouseHit(button), 0) << button;
    EXPECT_FALSE(input.MouseDown(button)) << button;
  }
  // Neither dropped key event left a hit on any valid code.
  for (int keyCode = 1; keyCode < kKeyCodeCount; ++keyCode) EXPECT_EQ(input.KeyHit(keyCode), 0) << keyCode;
}

TEST(InputState, ResetForgetsEverything) {
  InputState input;
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT));
  input.HandleEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 9, 9));
  input.HandleEvent(WindowCloseEvent());
  // Reset clears held keys and buttons, all hits, the close request and the pointer position.
  input.Reset();
  EXPECT_FALSE(input.KeyDown(16));
  EXPECT_FALSE(input.MouseDown(2));
  EXPECT_EQ(input.MouseHit(2), 0);
  EXPECT_EQ(input.KeyHit(27), 0);
  EXPECT_FALSE(input.CloseRequested());
  EXPECT_EQ(input.MouseX(), 0);
  // After the reset a release of the Shift pressed before it is ignored, a new press counts.
  input.HandleEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT));
  input.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT));
  EXPECT_EQ(input.KeyHit(160), 1);
}

TEST(PolledInput, WorksWithoutAWindow) {
  // The free functions work on the shared Input() state; resetting before and after keeps this
  // test's keys out of the other tests in the process.
  Input().Reset();
  Input().HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
  EXPECT_TRUE(KeyDown(27));
  EXPECT_EQ(KeyHit(27), 1);
  // Pointer visibility is recorded even with no window open.
  HidePointer();
  EXPECT_FALSE(PointerShown());
  ShowPointer();
  EXPECT_TRUE(PointerShown());
  Input().Reset();
}

TEST(PolledInput, QueriesTakeEventsFromTheWindowQueue) {
  QV_REQUIRE_GL();
  // Events already queued are handled first, so the Reset that follows clears them and they don't
  // reach the counts below.
  PumpEvents();
  Input().Reset();
  SDL_Event down = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F4);
  SDL_Event click = ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 17, 23);
  // SDL_PushEvent returns 1 once the event is queued.
  ASSERT_EQ(SDL_PushEvent(&down), 1);
  ASSERT_EQ(SDL_PushEvent(&click), 1);
  // No explicit pump happens here: KeyHit itself takes the queued events.
  EXPECT_EQ(KeyHit(115), 1);
  EXPECT_EQ(MouseHit(1), 1);
  EXPECT_EQ(MouseX(), 17);
  EXPECT_EQ(MouseY(), 23);

  // Pending events go through the input state on a flip as well.
  SDL_Event up = KeyEvent(SDL_KEYUP, SDL_SCANCODE_F4);
  ASSERT_EQ(SDL_PushEvent(&up), 1);
  // Flip handles the queued release, so the key is up when read straight from Input() without a
  // pump.
  Flip(0);
  EXPECT_FALSE(Input().KeyDown(115));

  // A flush discards hits still waiting in the queue.
  SDL_Event hit = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_N);
  ASSERT_EQ(SDL_PushEvent(&hit), 1);
  // FlushKeys takes the queued press before clearing hits, so N ends up held with no hit.
  FlushKeys();
  EXPECT_EQ(KeyHit(78), 0);
  EXPECT_TRUE(KeyDown(78));
  Input().Reset();
}

TEST(PolledInput, ReopeningTheGraphicsStartsWithNoCloseRequest) {
  QV_REQUIRE_GL();
  // Sets a close request and with it an Escape hit, both of which the reopen below must clear.
  Input().HandleEvent(WindowCloseEvent());
  ASSERT_TRUE(Input().CloseRequested());
  CloseGraphics();
  ASSERT_TRUE(testsupport::OpenGlTestWindow());
  EXPECT_FALSE(Input().CloseRequested());
  EXPECT_EQ(KeyHit(27), 0);
}

}  // namespace
}  // namespace platform
