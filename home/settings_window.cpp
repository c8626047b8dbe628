// The settings window's answers to its events, over the toolkit interface.
#include "home/settings_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/shapes.h"
#include "home/set_generation.h"
#include "platform/files.h"

namespace {

constexpr int kDurationItems = 30;

int TableValue(const std::vector<int>& table, int shape) {
  return shape >= 0 && static_cast<size_t>(shape) < table.size() ? table[static_cast<size_t>(shape)] : 0;
}

// A shape without a table entry runs until its path ends, as the placeholder index 0 does.
bool AutomaticDuration(int shape) {
  return shape < 0 || static_cast<size_t>(shape) >= ShapeAutoDuration.size() ||
         ShapeAutoDuration[static_cast<size_t>(shape)] == 1;
}

}  // namespace

// Shape 0 is never offered, because SelectedShapeIndex uses 0 for no shape. A negative count from
// a scan that ran out of time is taken as its magnitude: with -120, every Home-usable shape whose
// ShapeMinPics is at most 120 is listed. A shape past the end of a table reads 0 there, so it is
// treated as not usable.
int FillShapeCombo(TGuiToolkit& toolkit, Gadget list, int count) {
  toolkit.ClearGadgetItems(list);
  // With no pictures the list is left empty and disabled and no notice is given here. Browse gives
  // its own notice.
  if (count == 0) {
    toolkit.DisableGadget(list);
    return 0;
  }
  toolkit.EnableGadget(list);
  const int pictures = std::abs(count);
  int added = 0;
  for (int shape = 1; shape < static_cast<int>(ShapeNames.size()); ++shape) {
    if (TableValue(ShapeHomeUsable, shape) == 1 && TableValue(ShapeMinPics, shape) <= pictures) {
      toolkit.AddGadgetItem(list, ShapeNames[static_cast<size_t>(shape)]);
      ++added;
    }
  }
  if (added == 0) {
    toolkit.DisableGadget(list);
    toolkit.Notify("There are no usable shapes for " + std::to_string(pictures) +
                   " pictures. Please try another folder.");
  } else {
    // Selecting the first item means SelectedShapeIndex finds a shape at once, so Start can be
    // enabled without the user touching the list.
    toolkit.SelectGadgetItem(list, 0);
  }
  return 0;
}

int FillDurationCombo(TGuiToolkit& toolkit, Gadget list, int shape) {
  // The single "Automatic" item is selected even though the list is disabled. SelectedGadgetItem
  // then returns 0, which passes UpdateStartButton's duration check.
  if (AutomaticDuration(shape)) {
    toolkit.DisableGadget(list);
    toolkit.ClearGadgetItems(list);
    toolkit.AddGadgetItem(list, "Automatic");
    toolkit.SelectGadgetItem(list, 0);
    return 0;
  }
  toolkit.EnableGadget(list);
  toolkit.ClearGadgetItems(list);
  for (int minutes = 1; minutes <= kDurationItems; ++minutes)
    toolkit.AddGadgetItem(list, std::to_string(minutes) + (minutes == 1 ? " Minute" : " Minutes"));
  // The first item, "1 Minute", is selected only when the toolkit keeps no selection across the
  // refill.
  if (toolkit.SelectedGadgetItem(list) < 0) toolkit.SelectGadgetItem(list, 0);
  return 0;
}

int SelectedShapeIndex(TGuiToolkit& toolkit, Gadget list) {
  // The shape is found by matching the selected text against ShapeNames, not by item position.
  // Position would be wrong because left-out shapes shift the items: if shapes 1 and 2 are
  // unusable, item 0 is shape 3.
  if (toolkit.GadgetDisabled(list) || toolkit.SelectedGadgetItem(list) < 0) return 0;
  const std::string text = toolkit.GadgetText(list);
  for (int shape = 1; shape < static_cast<int>(ShapeNames.size()); ++shape) {
    if (ShapeNames[static_cast<size_t>(shape)] == text) return shape;
  }
  return 0;
}

std::string BatchCountText(int count, int shape) {
  // Without a size (no shape selected) there is nothing to divide by.
  const int perBatch = TableValue(ShapeMaxPics, shape);
  if (perBatch <= 0) return "";
  // A last batch below the shape's least number of pictures is never made into a set.
  const int64_t batches = CountBatches(std::abs(static_cast<int64_t>(count)), shape);
  if (batches > 1) return std::to_string(batches) + " batches";
  if (batches == 1) return "1 batch";
  return "";
}

std::string NothingShownNotice(const std::string& folder) {
  return "None of the pictures of \"" + platform::StripFolder(folder) + "\" could be shown.";
}

// An item of -1 (none selected) counts as item 0. Item 0 gives 60 seconds and item 4 gives (4 + 1)
// * 60 = 300.
int ShowSeconds(int shape, int durationItem) {
  if (AutomaticDuration(shape)) return 0;
  return (std::max(durationItem, 0) + 1) * 60;
}

TSettingsWindow::TSettingsWindow(TGuiToolkit& toolkit, THomeActions actions)
    : toolkit_(toolkit), actions_(std::move(actions)) {}

// Returning false makes RunSettingsWindow end with EndAtOnce. That happens on a terminate request,
// a window close, File > Exit, or a show that does not go on.
bool TSettingsWindow::HandleEvent(const TGuiEvent& event) {
  switch (event.id) {
    case kEventAppTerminate:
    case kEventWindowClose:
      return false;
    case kEventGadgetAction:
      if (event.source == static_cast<int>(Gadget::Browse)) {
        Browse();
      } else if (event.source == static_cast<int>(Gadget::ShapeList)) {
        ShapeAction();
      } else if (event.source == static_cast<int>(Gadget::Start)) {
        return Start();
      }
      return true;
    case kEventMenuAction:
      if (event.data == kMenuExit) return false;
      if (event.data == kMenuAbout) toolkit_.Notify(kAboutNotice);
      return true;
    default:
      // Selections and anything else change nothing.
      return true;
  }
}

void TSettingsWindow::Browse() {
  // With no userHomeDir action, the requester is given "" as its start folder.
  const std::string path =
      toolkit_.RequestDir(kChooseFolderPrompt, actions_.userHomeDir ? actions_.userHomeDir() : std::string());
  // A cancelled requester ("") changes nothing. A typed path that names no folder gets a notice
  // and keeps the previous folder, count and lists as they were.
  if (!path.empty() && actions_.folderExists && !actions_.folderExists(path)) {
    toolkit_.Notify("The folder \"" + path + "\" does not exist.");
    return;
  }
  if (!path.empty()) {
    toolkit_.SetGadgetText(Gadget::FolderName, platform::StripFolder(path));
    toolkit_.ClearGadgetItems(Gadget::ShapeList);
    // A negative count means the scan hit its deadline. The tooltip then reads "Over N" with the
    // magnitude.
    count_ = actions_.countPictures ? actions_.countPictures(path) : 0;
    if (count_ > 0) {
      toolkit_.SetGadgetToolTip(Gadget::FolderName, std::to_string(count_) + " usable pictures found within " + path);
      toolkit_.EnableGadget(Gadget::FolderName);
    } else if (count_ < 0) {
      toolkit_.SetGadgetToolTip(Gadget::FolderName,
                                "Over " + std::to_string(-count_) + " usable pictures found within " + path);
      toolkit_.EnableGadget(Gadget::FolderName);
    } else {
      toolkit_.SetGadgetToolTip(Gadget::FolderName, "No usable pictures could be found in " + path);
      toolkit_.DisableGadget(Gadget::FolderName);
    }
    FillShapeCombo(toolkit_, Gadget::ShapeList, count_);
    if (count_ == 0) {
      toolkit_.Notify("No usable pictures could be found in \"" +
                      platform::StripExtension(platform::StripFolder(path)) + "\"");
    }
    // The batch count and the duration list both read the shape list's selection, so they must
    // come after FillShapeCombo has refilled it.
    UpdateBatchCount();
    FillDurationCombo(toolkit_, Gadget::DurationList, SelectedShapeIndex(toolkit_, Gadget::ShapeList));
    // The folder is kept even with no pictures. UpdateStartButton then keeps Start disabled
    // through its count_ != 0 check.
    folder_ = path;
  }
  UpdateStartButton();
}

void TSettingsWindow::ShapeAction() {
  UpdateBatchCount();
  FillDurationCombo(toolkit_, Gadget::DurationList, SelectedShapeIndex(toolkit_, Gadget::ShapeList));
  UpdateStartButton();
}

bool TSettingsWindow::Start() {
  const int shape = SelectedShapeIndex(toolkit_, Gadget::ShapeList);
  // Start is checked again here because the event can arrive while the button's enabled state does
  // not match the current choices.
  if (folder_.empty() || shape == 0) {
    toolkit_.Notify(kNeedFolderAndShape);
    return true;
  }
  // The window stays hidden when the show says the program should not go on. The false return then
  // ends the program without showing the window again.
  toolkit_.HideGadget(Gadget::Window);
  const int seconds = ShowSeconds(shape, toolkit_.SelectedGadgetItem(Gadget::DurationList));
  const TShowEnd end = actions_.playShow ? actions_.playShow(folder_, shape, seconds) : TShowEnd();
  if (!end.goOn) return false;
  toolkit_.ShowGadget(Gadget::Window);
  // Clicks and keys that reached the hidden window during the show are not for the window shown now.
  toolkit_.DiscardGadgetEvents();
  if (end.nothingShown) toolkit_.Notify(NothingShownNotice(folder_));
  return true;
}

void TSettingsWindow::UpdateBatchCount() {
  // BatchCountText takes the magnitude of count_, so a timed-out count still gives a batch
  // estimate.
  toolkit_.SetGadgetText(Gadget::BatchCount, BatchCountText(count_, SelectedShapeIndex(toolkit_, Gadget::ShapeList)));
}

void TSettingsWindow::UpdateStartButton() {
  // Start is enabled only when all of these hold: a folder is chosen, some pictures were counted,
  // a shape is selected, and the duration list has a selection.
  const bool ready = !folder_.empty() && count_ != 0 && SelectedShapeIndex(toolkit_, Gadget::ShapeList) != 0 &&
                     toolkit_.SelectedGadgetItem(Gadget::DurationList) >= 0;
  if (ready)
    toolkit_.EnableGadget(Gadget::Start);
  else
    toolkit_.DisableGadget(Gadget::Start);
}

WindowEnd RunSettingsWindow(TGuiToolkit& toolkit, const THomeActions& actions) {
  // The window's state exists only for this loop. Each call starts again with no folder and a
  // count of 0.
  TSettingsWindow window(toolkit, actions);
  for (;;) {
    const TGuiEvent event = toolkit.WaitEvent();
    if (event.id == 0) return WindowEnd::NoMoreEvents;
    if (!window.HandleEvent(event)) return WindowEnd::EndAtOnce;
  }
}
