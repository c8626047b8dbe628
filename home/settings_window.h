// The settings window's logic: its gadgets and menu as data, the toolkit operations it needs behind an
// interface, and what it does with each event. The window itself is drawn by a toolkit adapter that
// only the program links; tests drive the logic through a toolkit of their own.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "home/show_end.h"

// The gadgets in creation order.
enum class Gadget {
  Window,
  FolderCaption,
  FolderName,
  Browse,
  ShapeCaption,
  ShapeList,
  BatchCount,
  DurationCaption,
  DurationList,
  Start,
};
inline constexpr int kGadgetCount = 10;

enum class GadgetKind { Window, Label, Button, ComboBox };

// One gadget as it is created: text, place and size in pixels within the window's client area below
// the menu bar, the toolkit's style flags, and whether it starts enabled.
struct TGadgetLayout {
  Gadget gadget;
  GadgetKind kind;
  const char* text;
  int x, y, width, height;
  int style;
  bool enabled;
  bool captionFont;  // the bold caption font
};

// Window style 545: title bar, size given as client area, centred. Button style 4: the window's
// default button (Return presses it); 8: a plain push button. The batch count stands in the free
// second column of the last row, left of Start: beside the shape list, where the window has 55
// pixels left, "200 batches" would be cut off at any readable size.
inline constexpr std::array<TGadgetLayout, kGadgetCount> kSettingsGadgets = {{
    {Gadget::Window, GadgetKind::Window, "QV Home", 0, 0, 420, 150, 545, true, false},
    {Gadget::FolderCaption, GadgetKind::Label, "Picture Folder:", 10, 10, 145, 25, 0, true, true},
    {Gadget::FolderName, GadgetKind::Label, "<none>", 160, 12, 150, 20, 0, false, false},
    {Gadget::Browse, GadgetKind::Button, "Browse...", 315, 10, 100, 25, 8, true, false},
    {Gadget::ShapeCaption, GadgetKind::Label, "Display Shape:", 10, 45, 145, 25, 0, true, true},
    {Gadget::ShapeList, GadgetKind::ComboBox, "", 160, 45, 200, 25, 0, false, false},
    {Gadget::BatchCount, GadgetKind::Label, "", 160, 115, 145, 25, 0, true, false},
    {Gadget::DurationCaption, GadgetKind::Label, "Batch Duration:", 10, 80, 145, 25, 0, true, true},
    {Gadget::DurationList, GadgetKind::ComboBox, "Automatic", 160, 80, 195, 25, 0, false, false},
    {Gadget::Start, GadgetKind::Button, "Start", 310, 115, 100, 25, 4, false, false},
}};

// Menu tags.
inline constexpr int kMenuSettings = 160;
inline constexpr int kMenuExit = 108;
inline constexpr int kMenuEdit = 99;
inline constexpr int kMenuAbout = 109;
// The modifier flags of the Edit items' hot keys: the toolkit's command key.
inline constexpr int kMenuCommandModifier = 8;

// One entry of the window's menu: a top menu (level 0) or an item of the last top menu (level 1).
// A separator follows an item whose separatorAfter is set.
struct TMenuEntry {
  int level;
  const char* text;
  int tag;
  char hotKey;  // 0: none
  int modifiers;
  bool enabled;
  bool separatorAfter;
};
inline constexpr std::array<TMenuEntry, 10> kSettingsMenu = {{
    {0, "&File", 0, 0, 0, true, false},
    {1, "&Settings", kMenuSettings, 0, 0, true, true},
    {1, "E&xit", kMenuExit, 0, 0, true, false},
    {0, "&Edit", 0, 0, 0, true, false},
    {1, "&Undo", kMenuEdit, 'Z', kMenuCommandModifier, false, true},
    {1, "Cu&t", kMenuEdit, 'X', kMenuCommandModifier, false, false},
    {1, "&Copy", kMenuEdit, 'C', kMenuCommandModifier, false, false},
    {1, "&Paste", kMenuEdit, 'V', kMenuCommandModifier, false, false},
    {0, "&Help", 0, 0, 0, true, false},
    {1, "&About", kMenuAbout, 0, 0, true, false},
}};

// Event ids.
inline constexpr int kEventAppTerminate = 259;
inline constexpr int kEventWindowClose = 16387;
inline constexpr int kEventGadgetAction = 8193;
inline constexpr int kEventGadgetSelect = 8195;
inline constexpr int kEventMenuAction = 32769;

// An event of the window: a gadget's (source is its Gadget) or a menu item's (data is its tag).
struct TGuiEvent {
  int id = 0;  // 0: no more events
  int source = 0;
  int data = 0;
};

// The toolkit operations the window's logic uses. Items of a list are counted from 0; -1 is none.
class TGuiToolkit {
 public:
  virtual ~TGuiToolkit() = default;
  virtual void SetGadgetText(Gadget gadget, const std::string& text) = 0;
  // A list's text is its selected item's, "" with none.
  virtual std::string GadgetText(Gadget gadget) = 0;
  virtual void SetGadgetToolTip(Gadget gadget, const std::string& text) = 0;
  virtual void EnableGadget(Gadget gadget) = 0;
  virtual void DisableGadget(Gadget gadget) = 0;
  virtual bool GadgetDisabled(Gadget gadget) = 0;
  virtual void ShowGadget(Gadget gadget) = 0;
  virtual void HideGadget(Gadget gadget) = 0;
  virtual void ClearGadgetItems(Gadget gadget) = 0;
  virtual void AddGadgetItem(Gadget gadget, const std::string& text) = 0;
  virtual void SelectGadgetItem(Gadget gadget, int index) = 0;
  virtual int SelectedGadgetItem(Gadget gadget) = 0;
  virtual int CountGadgetItems(Gadget gadget) = 0;
  // The folder the user picked, without a trailing "/"; "" when the requester was cancelled.
  virtual std::string RequestDir(const std::string& prompt, const std::string& startFolder) = 0;
  virtual void Notify(const std::string& text) = 0;
  // Waits for the next event; id 0 when there will be none.
  virtual TGuiEvent WaitEvent() = 0;
  // Drops the gadget and menu events queued so far; a terminate request stays.
  virtual void DiscardGadgetEvents() = 0;
};

// What the window asks of the rest of the program: the real ones in the program, fakes in tests.
struct THomeActions {
  // The usable pictures of a folder, negated when counting ran out of time.
  std::function<int(const std::string& folder)> countPictures;
  // Where the folder requester starts.
  std::function<std::string()> userHomeDir;
  // The show, with the window hidden: whether the program goes on, and whether anything was shown.
  std::function<TShowEnd(const std::string& folder, int shape, int seconds)> playShow;
  // Whether the folder is there: a path typed into the requester may name none.
  std::function<bool(const std::string& folder)> folderExists;
};

inline constexpr const char* kChooseFolderPrompt = "Choose the folder with the pictures you would like to use...";
inline constexpr const char* kNeedFolderAndShape = "Need a picture path and a display shape to start";
inline constexpr const char* kAboutNotice = "Quillvane Nooka";
// The notice after a show that ended by itself because none of the folder's pictures could be shown.
std::string NothingShownNotice(const std::string& folder);

// Refills the list with the Home shapes that count pictures (its magnitude) can fill; disabled when
// count is 0 or no shape fits (then with a notice). Returns 0.
int FillShapeCombo(TGuiToolkit& toolkit, Gadget list, int count);
// Refills the list with "Automatic" (disabled) for a shape that runs until its path ends, else with
// the thirty durations "1 Minute" ... "30 Minutes", the first selected. Returns 0.
int FillDurationCombo(TGuiToolkit& toolkit, Gadget list, int shape);
// The shape index (1 .. 17) of the list's selected item; 0 when the list is disabled, has no selection
// or names no shape.
int SelectedShapeIndex(TGuiToolkit& toolkit, Gadget list);
// "N batches", "1 batch" or "" for count pictures (its magnitude) in batches of the shape's largest
// size; "" too for a shape without a size.
std::string BatchCountText(int count, int shape);
// The seconds each shape of the show lasts: 0 for a shape that runs until its path ends, else a
// minute for each item of the duration list up to the selected one.
int ShowSeconds(int shape, int durationItem);

// The window's state and its answers to events.
class TSettingsWindow {
 public:
  TSettingsWindow(TGuiToolkit& toolkit, THomeActions actions);

  // Answers one event. False when the program is to end at once.
  bool HandleEvent(const TGuiEvent& event);
  void Browse();
  void ShapeAction();
  // False when the program is to end at once.
  bool Start();

  const std::string& Folder() const { return folder_; }
  int Count() const { return count_; }

 private:
  void UpdateBatchCount();
  void UpdateStartButton();

  TGuiToolkit& toolkit_;
  THomeActions actions_;
  std::string folder_;  // the chosen folder; "" until one is chosen
  int count_ = 0;       // its usable pictures, negated when counting ran out of time
};

enum class WindowEnd { NoMoreEvents, EndAtOnce };
// Runs the window's event loop until the toolkit has no more events (the caller then stops the core)
// or the program is to end at once (exit code 0, the log left as it is).
WindowEnd RunSettingsWindow(TGuiToolkit& toolkit, const THomeActions& actions);
