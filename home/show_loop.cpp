// The Home's show loop, its keys and its buttons.
#include "home/show_loop.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/camera_rig.h"
#include "core/empty_sets.h"
#include "core/frame_timer.h"
#include "core/image_set.h"
#include "core/load_interruption.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/osd_items.h"
#include "core/set_list.h"
#include "core/set_keys.h"
#include "core/settings.h"
#include "core/show.h"
#include "engine/engine.h"
#include "home/set_generation.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/terminate_request.h"

namespace {

constexpr int kKeyF4 = 115;

// The buttons fade in this much per unit of frame delta while the pointer moves, and out this much
// once it rests or the set has expired.
constexpr float kFadeIn = 0.1f;
constexpr float kFadeOut = -0.05f;
// Applies a fade at once: Update with a delta this small only shows or hides and clamps.
constexpr float kApplyDelta = 0.0001f;
constexpr int64_t kPointerRestMs = 4000;
// A next-set switch shorter than this brings the buttons back at their old alpha.
constexpr int64_t kQuickSwitchMs = 1000;

// The buttons hang this far from the overlay's edges, in units of the anchor's depth:
// (1 + margin) x (2 - depth / scale) across and depth x 2 - (1 + margin) up or down.
constexpr float kButtonInset = (1.0f + OverlayMargin) * (1.0f - OSDDepth / OverlayScale + 1.0f);
constexpr float kButtonHeight = OSDDepth * 2.0f - (1.0f + OverlayMargin);

void PlaceButton(const char* image, int id, float x, float y) {
  if (const std::shared_ptr<TOSDITem> button = CreateOSDItem(image, id)) MoveEntity(button->sprite, x, y, 0.0f);
}

// The set before the current one in SetList, the last one before the first; null when the current
// set is not in the list.
std::shared_ptr<TImageSet> PreviousSet() {
  const auto current = std::find(SetList.begin(), SetList.end(), CurrentSet);
  if (!CurrentSet || current == SetList.end()) return nullptr;
  return current == SetList.begin() ? SetList.back() : *std::prev(current);
}

void PressNext() {
  const int64_t started = platform::MilliSecs();
  platform::HidePointer();
  const float average = FadeShowButtons(0.0f, 0.0f);
  if (const std::shared_ptr<TImageSet> set = CurrentSet) set->SwitchToNextSet();
  // After a long switch the buttons and the pointer wait for the pointer to move.
  if (platform::MilliSecs() < started + kQuickSwitchMs) {
    platform::ShowPointer();
    FadeShowButtons(kFadeIn, average);
  }
}

void PressPrevious() {
  const std::shared_ptr<TImageSet> previous = PreviousSet();
  if (!previous) return;
  if (previous->imagesLoaded == 0) {
    platform::HidePointer();
    FadeShowButtons(0.0f, 0.0f);
  }
  previous->LoadSet();
}

}  // namespace

int CreateShowButtons() {
  if (SetList.size() > 1) {
    PlaceButton("incbin::Bin/RW.png", kPreviousSetButton, kButtonInset - OSDDepth * ScreenFitX, -kButtonHeight);
    PlaceButton("incbin::Bin/FF.png", kNextSetButton, OSDDepth * ScreenFitX - kButtonInset, -kButtonHeight);
  }
  PlaceButton("incbin::Bin/Exit.png", kExitShowButton, kButtonInset - OSDDepth * ScreenFitX, kButtonHeight);
  return 0;
}

float FadeShowButtons(float change, float alpha) {
  if (OSDItemList.empty()) return 0.0f;
  float sum = 0.0f;
  for (const std::shared_ptr<TOSDITem>& button : OSDItemList) {
    if (!button) continue;
    sum += button->alpha;
    if (alpha > -1.0f) button->alpha = alpha;
    if (change > -1.0f) button->alphaChange = change;
    button->Update(kApplyDelta);
  }
  return sum / static_cast<float>(OSDItemList.size());
}

int HandleHomeKeys() {
  HandleSetKeys();
  int result = 1;
  if (platform::KeyHit(platform::kKeyEscape) > 0) result = 0;
  if (platform::KeyHit(kKeyF4) > 0 &&
      (platform::KeyDown(platform::kKeyLeftAlt) || platform::KeyDown(platform::kKeyRightAlt)))
    result = 0;
  // A set load flushes the keys and may take the Esc that closing the window sent with it.
  if (platform::Input().CloseRequested() || platform::TerminateRequested() || EndRequestedDuringLoad()) result = 0;
  platform::FlushKeys();
  return result;
}

THomeShowState StartShowState() {
  return THomeShowState{platform::MouseX(), platform::MouseY(), platform::MilliSecs(), 1};
}

void RunShowPass(THomeShowState& state) {
  state.running = HandleHomeKeys();
  if (platform::MouseHit(1) > 0) {
    const int x = platform::MouseX(), y = platform::MouseY();
    const TOSDITem* button = PickOSDItem(x, y);
    const int id = button ? button->id : 0;
    if (id == kNextSetButton) {
      PressNext();
    } else if (id == kPreviousSetButton) {
      PressPrevious();
    } else if (id == kExitShowButton) {
      state.running = 0;
    } else if (!button && CurrentSet) {
      HandleMouseHit(x, y);
    }
    if (id == kNextSetButton || id == kPreviousSetButton) {
      state.lastX = platform::MouseX();
      state.lastY = platform::MouseY();
    }
  }
  const int x = platform::MouseX(), y = platform::MouseY();
  if (x != state.lastX || y != state.lastY) {
    platform::HidePointer();
    platform::ShowPointer();
    FadeShowButtons(kFadeIn, -1.0f);
    state.lastMove = platform::MilliSecs();
  }
  state.lastX = x;
  state.lastY = y;

  int mayMoveOn = 1;
  const bool expired = CurrentSet && CurrentSet->expired != 0;
  if (expired || platform::MilliSecs() - state.lastMove > kPointerRestMs) {
    platform::HidePointer();
    // An expired set is left only on a pass that finds every button faded out already.
    if (FadeShowButtons(kFadeOut, -1.0f) != 0.0f) mayMoveOn = 0;
  }
  UpdateFrame(mayMoveOn, 1);
  RenderWorld();
  platform::Flip();
  // The core stays on a set when nothing it can reach has anything to show: for the Home that means
  // none of the folder's pictures, and the window is the place to say so.
  if (HeldOnEmptySets()) state.running = 0;
}

int RunShow() {
  WriteLogLine("Starting run...");
  UpdateFrameDelta();
  THomeShowState state = StartShowState();
  while (state.running) RunShowPass(state);
  return 0;
}

TShowEnd PlayShow(const std::string& folder, int shape, int seconds) {
  TShowEnd end;
  platform::HidePointer();
  ReadSettings(1, "");
  std::printf("duration %d\n", seconds);
  std::fflush(stdout);
  if (!platform::GraphicsOpen()) {
    WriteLogLine("The 3D graphics could not be opened: back to the settings window");
  } else {
    GenerateSets(folder, shape, seconds);
    if (!CurrentSet) {
      WriteLogLine("No set could be made from " + folder + ": back to the settings window");
    } else {
      CreateShowButtons();
      RunShow();
      if (HeldOnEmptySets()) {
        WriteLogLine("None of the pictures of " + folder + " could be shown: back to the settings window");
        end.nothingShown = true;
      }
    }
  }
  StopGraphics();
  platform::ShowPointer();
  end.goOn = !platform::TerminateRequested();
  return end;
}
