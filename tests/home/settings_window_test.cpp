// The settings window's logic through a toolkit of the test's own: the shapes and durations offered for
// a folder's count, the batch label, the tool tips and notices, the enabling of Start, the seconds a
// show is started with, and the events that end the program.
#include "home/settings_window.h"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/shapes.h"
#include "home/set_generation.h"

namespace {

// Every Home shape in table order, as the shape list offers them to a large folder.
const std::vector<std::string> kAllHomeShapes = {"Circle",        "Randomized Flats", "Spiral - H",
                                                 "Spiral - Track", "Wall - Track",     "Cube Rotating",
                                                 "Cube All Corners - Track"};

std::vector<std::string> Minutes() {
  std::vector<std::string> items = {"1 Minute"};
  for (int minutes = 2; minutes <= 30; ++minutes) items.push_back(std::to_string(minutes) + " Minutes");
  return items;
}

// The gadgets as plain state, starting as the window's table creates them; the requester answers
// from a queue and notices are recorded.
class FakeToolkit : public TGuiToolkit {
 public:
  struct State {
    std::string text, toolTip;
    bool disabled = false, shown = true;
    std::vector<std::string> items;
    int selected = -1;
    bool operator==(const State&) const = default;
  };

  FakeToolkit() {
    for (const TGadgetLayout& layout : kSettingsGadgets) {
      State& state = At(layout.gadget);
      state.disabled = !layout.enabled;
      if (layout.kind == GadgetKind::ComboBox) {
        if (*layout.text) {
          state.items = {layout.text};
          state.selected = 0;
        }
      } else {
        state.text = layout.text;
      }
    }
  }

  State& At(Gadget gadget) { return gadgets[static_cast<size_t>(gadget)]; }

  void SetGadgetText(Gadget gadget, const std::string& text) override { At(gadget).text = text; }
  std::string GadgetText(Gadget gadget) override {
    const State& state = At(gadget);
    if (!state.items.empty() || state.selected >= 0)
      return state.selected >= 0 ? state.items[static_cast<size_t>(state.selected)] : "";
    return state.text;
  }
  void SetGadgetToolTip(Gadget gadget, const std::string& text) override { At(gadget).toolTip = text; }
  void EnableGadget(Gadget gadget) override { At(gadget).disabled = false; }
  void DisableGadget(Gadget gadget) override { At(gadget).disabled = true; }
  bool GadgetDisabled(Gadget gadget) override { return At(gadget).disabled; }
  void ShowGadget(Gadget gadget) override { At(gadget).shown = true; }
  void HideGadget(Gadget gadget) override { At(gadget).shown = false; }
  void ClearGadgetItems(Gadget gadget) override {
    At(gadget).items.clear();
    At(gadget).selected = -1;
  }
  void AddGadgetItem(Gadget gadget, const std::string& text) override { At(gadget).items.push_back(text); }
  void SelectGadgetItem(Gadget gadget, int index) override {
    if (index >= 0 && index < CountGadgetItems(gadget)) At(gadget).selected = index;
  }
  int SelectedGadgetItem(Gadget gadget) override { return At(gadget).selected; }
  int CountGadgetItems(Gadget gadget) override { return static_cast<int>(At(gadget).items.size()); }
  std::string RequestDir(const std::string& prompt, const std::string& startFolder) override {
    requests.push_back(prompt + " | " + startFolder);
    if (answers.empty()) return "";
    const std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Notify(const std::string& text) override { notices.push_back(text); }
  TGuiEvent WaitEvent() override {
    if (events.empty()) return {};
    const TGuiEvent event = events.front();
    events.pop_front();
    return event;
  }
  void DiscardGadgetEvents() override {
    ++discards;
    std::erase_if(events, [](const TGuiEvent& event) { return event.id != kEventAppTerminate; });
  }

  std::array<State, kGadgetCount> gadgets;
  std::deque<std::string> answers;  // the requester's answers in turn; "" cancels
  std::vector<std::string> requests;
  std::vector<std::string> notices;
  std::deque<TGuiEvent> events;
  int discards = 0;
};

struct ShowCall {
  std::string folder;
  int shape;
  int seconds;
};

class SettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override { InitShapes(); }

  // Actions whose count is looked up by folder, and whose shows are recorded.
  THomeActions Actions() {
    return THomeActions{
        [this](const std::string& folder) {
          counted.push_back(folder);
          return counts.count(folder) ? counts.at(folder) : 0;
        },
        [] { return std::string("/home/viewer"); },
        [this](const std::string& folder, int shape, int seconds) {
          shows.push_back({folder, shape, seconds});
          windowShownDuringShow = toolkit.At(Gadget::Window).shown;
          return showAnswer;
        },
        [this](const std::string& folder) { return missing.count(folder) == 0; },
    };
  }

  // Browses to the folder, whose count the test has set.
  void Choose(TSettingsWindow& window, const std::string& folder) {
    toolkit.answers.push_back(folder);
    window.HandleEvent({kEventGadgetAction, static_cast<int>(Gadget::Browse), 0});
  }
  void PickShape(TSettingsWindow& window, const std::string& name) {
    const std::vector<std::string>& items = toolkit.At(Gadget::ShapeList).items;
    const auto found = std::find(items.begin(), items.end(), name);
    ASSERT_NE(found, items.end()) << name << " is not offered";
    toolkit.SelectGadgetItem(Gadget::ShapeList, static_cast<int>(found - items.begin()));
    window.HandleEvent({kEventGadgetAction, static_cast<int>(Gadget::ShapeList), 0});
  }

  FakeToolkit toolkit;
  std::map<std::string, int> counts;
  std::set<std::string> missing;  // folders that are not there; every other one is
  std::vector<std::string> counted;
  std::vector<ShowCall> shows;
  bool showAnswer = true;
  bool windowShownDuringShow = true;
};

TEST_F(SettingsWindow, AFolderOffersTheShapesItsCountFillsWithLabelToolTipAndNotices) {
  const struct {
    const char* folder;
    int count;
    std::string label;
    std::string toolTip;
    bool labelDisabled;
    std::vector<std::string> shapes;
    std::string batches;
    std::vector<std::string> durations;
    bool durationsDisabled;
    bool startDisabled;
    std::vector<std::string> notices;
  } cases[] = {
      {"/p/Three", 3, "Three", "3 usable pictures found within /p/Three", false, {}, "", {"Automatic"}, true, true,
       {"There are no usable shapes for 3 pictures. Please try another folder."}},
      {"/p/Five", 5, "Five", "5 usable pictures found within /p/Five", false, {"Wall - Track"}, "1 batch", {"Automatic"},
       true, false, {}},
      {"/p/Many", 250, "Many", "250 usable pictures found within /p/Many", false, kAllHomeShapes, "3 batches", Minutes(),
       false, false, {}},
      // Counting ran out of time: the partial count stands for the folder.
      {"/p/Huge", -250, "Huge", "Over 250 usable pictures found within /p/Huge", false, kAllHomeShapes, "3 batches",
       Minutes(), false, false, {}},
      // The notice names the folder without its parents and its extension.
      {"/p/Holiday 2024.old", 0, "Holiday 2024.old", "No usable pictures could be found in /p/Holiday 2024.old", true, {}, "",
       {"Automatic"}, true, true, {"No usable pictures could be found in \"Holiday 2024\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    toolkit = FakeToolkit();
    counts = {{c.folder, c.count}};
    TSettingsWindow window(toolkit, Actions());
    Choose(window, c.folder);

    EXPECT_EQ(window.Folder(), c.folder);
    EXPECT_EQ(window.Count(), c.count);
    EXPECT_EQ(toolkit.At(Gadget::FolderName).text, c.label);
    EXPECT_EQ(toolkit.At(Gadget::FolderName).toolTip, c.toolTip);
    EXPECT_EQ(toolkit.At(Gadget::FolderName).disabled, c.labelDisabled);
    EXPECT_EQ(toolkit.At(Gadget::ShapeList).items, c.shapes);
    EXPECT_EQ(toolkit.At(Gadget::ShapeList).disabled, c.shapes.empty());
    EXPECT_EQ(toolkit.At(Gadget::ShapeList).selected, c.shapes.empty() ? -1 : 0);
    EXPECT_EQ(toolkit.At(Gadget::BatchCount).text, c.batches);
    EXPECT_EQ(toolkit.At(Gadget::DurationList).items, c.durations);
    EXPECT_EQ(toolkit.At(Gadget::DurationList).selected, 0);
    EXPECT_EQ(toolkit.At(Gadget::DurationList).disabled, c.durationsDisabled);
    EXPECT_EQ(toolkit.At(Gadget::Start).disabled, c.startDisabled);
    EXPECT_EQ(toolkit.notices, c.notices);
  }
}

TEST_F(SettingsWindow, BatchLabelCountsTheBatchesThatTheHomeMakesIntoSets) {
  const struct {
    int count;
    int shape;
    std::string text;
  } cases[] = {
      {250, 1, "3 batches"},  // Circle: 7 to 100 a set
      {205, 1, "2 batches"},  // the last five are below Circle's seven and make no set
      {207, 1, "3 batches"},  // seven are enough
      {60, 7, "1 batch"},     // Spiral - H: 18 to 54, so the last six are dropped
      {72, 7, "2 batches"},
      {250, 4, "2 batches"},  // Randomized Flats: 40 to 200
      {239, 4, "1 batch"},
      {100, 1, "1 batch"},
      {101, 1, "1 batch"},
      {6, 1, ""},  // not even one batch
      {5000, 9, "25 batches"},
      {0, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " pictures, shape " + std::to_string(c.shape));
    EXPECT_EQ(BatchCountText(c.count, c.shape), c.text);
    // The label's number is the number of sets that the Home generates from as many pictures.
    std::list<std::string> files;
    for (int i = 0; i < c.count; ++i) files.push_back("/p/" + std::to_string(i) + ".jpg");
    const size_t sets = CutBatches(files, c.shape, 1, nullptr).size();
    EXPECT_EQ(BatchCountText(c.count, c.shape),
              sets == 0 ? "" : sets == 1 ? "1 batch" : std::to_string(sets) + " batches");
  }
  // A count that ran out of time stands for at least that many pictures.
  EXPECT_EQ(BatchCountText(-250, 1), "3 batches");
  EXPECT_EQ(BatchCountText(std::numeric_limits<int>::min(), 4), "10737419 batches");
  // No shape selected: no size to divide by.
  for (const int shape : {0, -1, ShapeCount}) EXPECT_EQ(BatchCountText(250, shape), "") << shape;
}

TEST_F(SettingsWindow, ChangingTheShapeRefillsTheDurationsAndTheBatchLabel) {
  counts = {{"/p/Many", 250}};
  TSettingsWindow window(toolkit, Actions());
  Choose(window, "/p/Many");
  toolkit.SelectGadgetItem(Gadget::DurationList, 9);

  PickShape(window, "Randomized Flats");
  EXPECT_EQ(toolkit.At(Gadget::BatchCount).text, "2 batches");
  EXPECT_EQ(toolkit.At(Gadget::DurationList).items, Minutes());
  EXPECT_EQ(toolkit.At(Gadget::DurationList).selected, 0) << "the tenth item stayed selected";

  // A shape that runs until its camera path ends has no duration to choose.
  PickShape(window, "Spiral - Track");
  EXPECT_EQ(toolkit.At(Gadget::DurationList).items, std::vector<std::string>{"Automatic"});
  EXPECT_TRUE(toolkit.At(Gadget::DurationList).disabled);
  EXPECT_FALSE(toolkit.At(Gadget::Start).disabled);

  PickShape(window, "Circle");
  EXPECT_FALSE(toolkit.At(Gadget::DurationList).disabled);
  EXPECT_EQ(toolkit.At(Gadget::DurationList).items.size(), 30u);
}

TEST_F(SettingsWindow, StartRunsTheShowWithTheChosenSecondsAndBringsTheWindowBack) {
  const struct {
    const char* shape;
    int durationItem;  // -1: left as the shape change selected it
    int seconds;
  } cases[] = {
      {"Circle", -1, 60},
      {"Circle", 29, 1800},
      {"Cube Rotating", 4, 300},
      {"Spiral - Track", -1, 0},
      {"Wall - Track", -1, 0},
  };
  counts = {{"/p/Many", 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    toolkit = FakeToolkit();
    shows.clear();
    TSettingsWindow window(toolkit, Actions());
    Choose(window, "/p/Many");
    PickShape(window, c.shape);
    if (c.durationItem >= 0) toolkit.SelectGadgetItem(Gadget::DurationList, c.durationItem);
    // Clicks that reached the window before the show ends are dropped with it; a terminate request
    // is not.
    toolkit.events = {{kEventGadgetAction, static_cast<int>(Gadget::Browse), 0}, {kEventAppTerminate, 0, 0}};

    EXPECT_TRUE(window.HandleEvent({kEventGadgetAction, static_cast<int>(Gadget::Start), 0}));
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].folder, "/p/Many");
    EXPECT_EQ(ShapeNames[static_cast<size_t>(shows[0].shape)], c.shape);
    EXPECT_EQ(shows[0].seconds, c.seconds);
    EXPECT_FALSE(windowShownDuringShow);
    EXPECT_TRUE(toolkit.At(Gadget::Window).shown);
    EXPECT_EQ(toolkit.discards, 1);
    ASSERT_EQ(toolkit.events.size(), 1u);
    EXPECT_EQ(toolkit.events.front().id, kEventAppTerminate);
    // Folder, count and choices are kept for the next start.
    EXPECT_EQ(window.Folder(), "/p/Many");
    EXPECT_EQ(window.Count(), 250);
    EXPECT_EQ(toolkit.GadgetText(Gadget::ShapeList), c.shape);
  }
}

TEST_F(SettingsWindow, AShowEndedByATerminateRequestEndsTheProgramWithTheWindowHidden) {
  counts = {{"/p/Many", 250}};
  showAnswer = false;
  TSettingsWindow window(toolkit, Actions());
  Choose(window, "/p/Many");
  EXPECT_FALSE(window.HandleEvent({kEventGadgetAction, static_cast<int>(Gadget::Start), 0}));
  EXPECT_EQ(shows.size(), 1u);
  EXPECT_FALSE(toolkit.At(Gadget::Window).shown);
}

TEST_F(SettingsWindow, StartIsEnabledOnlyWithAFolderOfPicturesAndAShape) {
  counts = {{"/p/Many", 250}, {"/p/Empty", 0}, {"/p/Three", 3}};
  TSettingsWindow window(toolkit, Actions());
  EXPECT_TRUE(toolkit.At(Gadget::Start).disabled);

  Choose(window, "/p/Many");
  EXPECT_FALSE(toolkit.At(Gadget::Start).disabled);
  Choose(window, "/p/Three");  // pictures, but no shape fits them
  EXPECT_TRUE(toolkit.At(Gadget::Start).disabled);
  Choose(window, "/p/Many");
  Choose(window, "/p/Empty");
  EXPECT_TRUE(toolkit.At(Gadget::Start).disabled);

  // Pressed anyway (the toolkit might let it through): a notice, and no show.
  toolkit.notices.clear();
  window.HandleEvent({kEventGadgetAction, static_cast<int>(Gadget::Start), 0});
  EXPECT_EQ(toolkit.notices, std::vector<std::string>{kNeedFolderAndShape});
  EXPECT_TRUE(shows.empty());
  EXPECT_TRUE(toolkit.At(Gadget::Window).shown);
}

TEST_F(SettingsWindow, StartBeforeAnyFolderOnlyAsksForOne) {
  TSettingsWindow window(toolkit, Actions());
  EXPECT_TRUE(window.HandleEvent({kEventGadgetAction, static_cast<int>(Gadget::Start), 0}));
  EXPECT_EQ(toolkit.notices, std::vector<std::string>{kNeedFolderAndShape});
  EXPECT_TRUE(shows.empty());
}

TEST_F(SettingsWindow, ACancelledRequesterChangesNothing) {
  counts = {{"/p/Many", 250}};
  TSettingsWindow window(toolkit, Actions());
  toolkit.answers.push_back("");
  window.HandleEvent({kEventGadgetAction, static_cast<int>(Gadget::Browse), 0});
  EXPECT_EQ(toolkit.requests, std::vector<std::string>{std::string(kChooseFolderPrompt) + " | /home/viewer"});
  EXPECT_TRUE(counted.empty());
  EXPECT_EQ(toolkit.At(Gadget::FolderName).text, "<none>");
  EXPECT_TRUE(toolkit.At(Gadget::ShapeList).disabled);
  EXPECT_TRUE(toolkit.At(Gadget::Start).disabled);

  // After a folder was chosen, a cancel keeps it and its choices.
  Choose(window, "/p/Many");
  PickShape(window, "Cube Rotating");
  toolkit.answers.push_back("");
  window.HandleEvent({kEventGadgetAction, static_cast<int>(Gadget::Browse), 0});
  EXPECT_EQ(counted.size(), 1u);
  EXPECT_EQ(window.Folder(), "/p/Many");
  EXPECT_EQ(toolkit.GadgetText(Gadget::ShapeList), "Cube Rotating");
  EXPECT_FALSE(toolkit.At(Gadget::Start).disabled);
}

TEST_F(SettingsWindow, AFolderThatIsNotThereGivesANoticeNamingItAndLeavesTheWindowAsItWas) {
  counts = {{"/p/Many", 250}, {"/p/Many/typo", 250}, {"/p/Gone", 250}};
  missing = {"/p/Gone", "/p/Many/typo"};
  TSettingsWindow window(toolkit, Actions());
  const struct {
    const char* when;
    const char* before;  // the folder chosen first; "" for none
    const char* typed;
  } cases[] = {
      {"before any folder", "", "/p/Gone"},
      {"after a folder", "/p/Many", "/p/Many/typo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    if (*c.before) {
      Choose(window, c.before);
      PickShape(window, "Cube Rotating");
      toolkit.SelectGadgetItem(Gadget::DurationList, 4);
    }
    const auto gadgets = toolkit.gadgets;
    const std::string folder = window.Folder();
    const int count = window.Count();
    const size_t countedBefore = counted.size();
    toolkit.notices.clear();

    Choose(window, c.typed);
    EXPECT_EQ(toolkit.notices, std::vector<std::string>{"The folder \"" + std::string(c.typed) + "\" does not exist."});
    EXPECT_EQ(counted.size(), countedBefore) << "a folder that is not there was counted";
    EXPECT_EQ(window.Folder(), folder);
    EXPECT_EQ(window.Count(), count);
    EXPECT_TRUE(toolkit.gadgets == gadgets) << "the gadgets changed";
  }
}

TEST_F(SettingsWindow, EventsThatEndTheProgramAndEventsThatChangeNothing) {
  const struct {
    const char* what;
    TGuiEvent event;
    WindowEnd end;
    std::vector<std::string> notices;
  } cases[] = {
      {"terminate request", {kEventAppTerminate, 0, 0}, WindowEnd::EndAtOnce, {}},
      {"close box", {kEventWindowClose, static_cast<int>(Gadget::Window), 0}, WindowEnd::EndAtOnce, {}},
      {"File > Exit", {kEventMenuAction, 0, kMenuExit}, WindowEnd::EndAtOnce, {}},
      {"Help > About", {kEventMenuAction, 0, kMenuAbout}, WindowEnd::NoMoreEvents, {"Quillvane Nooka"}},
      {"File > Settings", {kEventMenuAction, 0, kMenuSettings}, WindowEnd::NoMoreEvents, {}},
      {"an Edit item", {kEventMenuAction, 0, kMenuEdit}, WindowEnd::NoMoreEvents, {}},
      {"a selection", {kEventGadgetSelect, static_cast<int>(Gadget::Browse), 0}, WindowEnd::NoMoreEvents, {}},
      {"a label's action", {kEventGadgetAction, static_cast<int>(Gadget::FolderName), 0}, WindowEnd::NoMoreEvents,
       {}},
      {"an unknown event", {4242, 0, 0}, WindowEnd::NoMoreEvents, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    toolkit = FakeToolkit();
    toolkit.events = {c.event};
    EXPECT_EQ(RunSettingsWindow(toolkit, Actions()), c.end);
    EXPECT_EQ(toolkit.notices, c.notices);
    EXPECT_TRUE(toolkit.requests.empty());
    EXPECT_TRUE(shows.empty());
  }
}

TEST(SettingsWindowTables, GadgetRowsFollowTheLayoutRules) {
  // The second column starts 5 pixels right of the captions, the browse button 5 right of the folder
  // name, rows 10 below the previous row's control, Start 10 in from the right edge of the client
  // area, and the batch label in the second column of Start's row, up to 5 left of Start.
  const auto& g = kSettingsGadgets;
  const auto at = [&g](Gadget gadget) { return g[static_cast<size_t>(gadget)]; };
  for (size_t i = 0; i < g.size(); ++i) EXPECT_EQ(static_cast<size_t>(g[i].gadget), i);
  EXPECT_EQ(at(Gadget::FolderName).x, at(Gadget::FolderCaption).x + at(Gadget::FolderCaption).width + 5);
  EXPECT_EQ(at(Gadget::Browse).x, at(Gadget::FolderName).x + at(Gadget::FolderName).width + 5);
  EXPECT_EQ(at(Gadget::BatchCount).x, at(Gadget::ShapeList).x);
  EXPECT_EQ(at(Gadget::BatchCount).y, at(Gadget::Start).y);
  EXPECT_EQ(at(Gadget::BatchCount).x + at(Gadget::BatchCount).width, at(Gadget::Start).x - 5);
  EXPECT_EQ(at(Gadget::ShapeList).y, at(Gadget::Browse).y + at(Gadget::Browse).height + 10);
  EXPECT_EQ(at(Gadget::DurationList).y, at(Gadget::ShapeList).y + at(Gadget::ShapeList).height + 10);
  EXPECT_EQ(at(Gadget::Start).y, at(Gadget::DurationList).y + at(Gadget::DurationList).height + 10);
  EXPECT_EQ(at(Gadget::Start).x, at(Gadget::Window).width - 10 - at(Gadget::Start).width);
}

}  // namespace
