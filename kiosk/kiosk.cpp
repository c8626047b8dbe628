// qvkiosk, the unattended edition: opens 3D at once, shows a one-off "preview.set" or the sets that
// "Tools.set" chains, with touch menus behind two menu buttons, and runs until Esc.
#include "kiosk/kiosk.h"

#include <memory>
#include <string>

#include "core/camera_rig.h"
#include "core/core_module.h"
#include "core/display.h"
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
#include "engine/engine_state.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/object_memory.h"
#include "platform/program_folder.h"
#include "platform/terminate_request.h"

namespace {

// A button's alpha change per unit of frame delta while it fades.
constexpr float kButtonFade = 0.05f;

const char* const kPreviewFile = "preview.set";
const char* const kToolsFile = "Tools.set";

// An absent button counts as faded out, and a fade aimed at it is skipped.
float ButtonAlpha(const TOSDITem* button) { return button ? button->alpha : 0.0f; }
void FadeButton(TOSDITem* button, float change) {
  if (button) button->alphaChange = change;
}

// Esc ends the show; so does the window manager's close, even when something else took its Esc hit,
// SIGTERM, SIGINT or SIGHUP, and any request to end that stopped a set load (the load took the key hit
// with it).
bool EndRequested() {
  return platform::KeyHit(platform::kKeyEscape) > 0 || platform::Input().CloseRequested() ||
         platform::TerminateRequested() || EndRequestedDuringLoad();
}

// Whether any follow-up name of the set names a set that was read. Without one, switching sets would
// only fall back to the root set again and again.
bool HasReadableFollowUp(const TImageSet& set) {
  size_t start = 0;
  while (start <= set.nextSet.size()) {
    size_t end = set.nextSet.find('\0', start);
    if (end == std::string::npos) end = set.nextSet.size();
    const std::string name = set.nextSet.substr(start, end - start);
    if (!name.empty() && FindSet(name) != nullptr) return true;
    start = end + 1;
  }
  return false;
}

// The one-off preview: read, deleted at once so that it shows only this time, then shown again and
// again until Esc. A preview with nothing to show leads only to itself, so the core holds on it (one
// log line) instead of loading it again every frame. Returns whether a set is on show.
bool StartPreview() {
  WriteLogLine("************* Preview Set *************");
  const std::shared_ptr<TImageSet> preview = TImageSet::New();
  preview->Init(kPreviewFile, 0);
  RootSet->nextSet = preview->name;
  if (!platform::DeleteFile(kPreviewFile))
    WriteLogLine("Could not delete preview.set: it will be shown again at the next start");
  if (preview->name.empty()) {
    WriteLogLine("preview.set could not be read: nothing to show");
    return false;
  }
  preview->LoadSet();
  return true;
}

// The normal start: buttons, menus, the root set and every set it chains, then one of its follow-ups.
// Returns whether a set is on show.
bool StartTools() {
  CreateMenuButtons();
  LoadMenus();
  WriteLogLine("Loading Tools...");
  RootSet->Init(kToolsFile, 1);
  LoadNextSets(*RootSet);
  if (!HasReadableFollowUp(*RootSet)) {
    if (platform::FileType(kToolsFile) != platform::FileKind::File)
      WriteLogLine("Tools.set is missing: nothing to show");
    else
      WriteLogLine("Tools.set names no set that could be read: nothing to show");
    return false;
  }
  const std::shared_ptr<TImageSet> root = RootSet;
  root->SwitchToNextSet();
  return true;
}

// The may-move-on rule: an expired set is left only once both buttons have faded out and no menu is
// open or still moving; meanwhile the visible button is faded out (the menus sliding out with Hide).
// A set held because nothing it leads to has anything to show stays for good, so it counts as showing:
// the Show Menus button comes back and the menus stay within reach.
int MayMoveOn(const std::shared_ptr<TImageSet>& previousSet, bool& wasHeld) {
  TOSDITem* hide = FindOSDItem(kHideMenusButton);
  TOSDITem* show = FindOSDItem(kShowMenusButton);
  const bool held = HeldOnEmptySets();
  const bool holdBegins = held && !wasHeld;
  wasHeld = held;
  if (CurrentSet && CurrentSet->expired != 0 && !held) {
    if (ButtonAlpha(hide) != 0.0f) {
      FadeButton(hide, -kButtonFade);
      HideMenus(0);
      return 0;
    }
    if (ButtonAlpha(show) != 0.0f) {
      FadeButton(show, -kButtonFade);
      return 0;
    }
    return AnyMenuActive() ? 0 : 1;
  }
  if (CurrentSet != previousSet || holdBegins) FadeButton(show, kButtonFade);
  return 1;
}

void HandleTouch() {
  const int x = platform::MouseX();
  const int y = platform::MouseY();
  TOSDITem* button = PickOSDItem(x, y);
  if (button == nullptr) {
    // The core dispatches a touch only while a set is on show.
    if (CurrentSet) HandleMouseHit(x, y);
    return;
  }
  if (button->id == kHideMenusButton) {
    DeactivateMenus();
    HideMenus(0);
    FadeButton(button, -kButtonFade);
    FadeButton(FindOSDItem(kShowMenusButton), kButtonFade);
  } else if (button->id == kShowMenusButton) {
    ShowMenus(0);
    FadeButton(button, -kButtonFade);
    FadeButton(FindOSDItem(kHideMenusButton), kButtonFade);
  }
}

int RunKiosk(bool inOwnFolder) {
  InitEngineModule();
  InitDisplayModule();
  InitCoreModule();
  platform::SetAppTitle("QV Kiosk");
  StartCore();
  if (!inOwnFolder) WriteLogLine("Could not change to the program's folder; reading from " + platform::CurrentFolder());
  ReadKioskSettings();

  if (!platform::GraphicsOpen()) {
    WriteLogLine("The 3D graphics could not be opened: the kiosk stops");
    StopGraphics();
    StopCore();
    return 1;
  }

  if (platform::FileType(kPreviewFile) == platform::FileKind::File)
    StartPreview();
  else
    StartTools();

  WriteLogLine("Starting run...");
  UpdateFrameDelta();
  std::shared_ptr<TImageSet> previousSet = CurrentSet;
  bool wasHeld = false;
  while (!EndRequested()) {
    HandleKioskKeys();
    if (platform::MouseHit(1) > 0) HandleTouch();
    const int mayMoveOn = MayMoveOn(previousSet, wasHeld);
    previousSet = CurrentSet;
    UpdateFrame(mayMoveOn, 1);
    RenderWorld();
    platform::Flip();
  }

  StopGraphics();
  StopCore();
  return 0;
}

}  // namespace

int ReadKioskSettings() { return ReadSettings(1, "Data/spark.png"); }

int CreateMenuButtons() {
  if (const std::shared_ptr<TOSDITem> hide = CreateOSDItem("Data/Hide Menus.png", kHideMenusButton))
    MoveEntity(hide->sprite, 3.0f - 4.0f * ScreenFitX, 6.75f, 0.0f);
  if (const std::shared_ptr<TOSDITem> show = CreateOSDItem("Data/Show Menus.png", kShowMenusButton)) {
    MoveEntity(show->sprite, 1.5f - 4.0f * ScreenFitX, 6.75f, 0.0f);
    show->alphaChange = kButtonFade;
    show->alpha = 0.001f;
  }
  HideMenus(1);
  return 0;
}

int LoadMenus() {
  WriteLogLine("Loading Menus");
  for (const std::string& entry : platform::ListFolder("Menus")) LoadMenu("Menus/" + entry);
  return 0;
}

int HandleKioskKeys() { return HandleSetKeys(); }

int main() {
  platform::SetUpProcessMemory();
  // Before anything starts SDL, which would otherwise take SIGTERM and SIGINT for itself.
  platform::CatchTerminateSignals();
  // Neither the command line nor the environment is read: everything comes from the program's folder.
  return RunKiosk(platform::ChangeToProgramFolder());
}
