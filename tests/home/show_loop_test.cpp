// The Home's show: its buttons and where they hang, their fades with the pointer and an expired set,
// the next, previous and exit buttons, the keys, and the show behind "Start" when it cannot run.
#include "home/show_loop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "core/empty_sets.h"
#include "core/image_set.h"
#include "core/osd_items.h"
#include "core/set_list.h"
#include "engine/engine.h"
#include "home/set_generation.h"
#include "support/gl_test_window.h"
#include "support/log_lines.h"
#include "tests/home/home_show_fixture.h"

namespace {

constexpr int kWallTrack = 11;  // 4 to 64 pictures a set

// A file that starts as a JPEG and goes on with bytes that are none (no 0xFF, so no marker follows):
// above 2048 bytes, so it counts as a picture, and no decoder makes a picture of it.
std::vector<uint8_t> DamagedJpeg(unsigned seed) {
  std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  for (unsigned i = 0; i < 3000; ++i) bytes.push_back(static_cast<uint8_t>((i * 7 + seed * 13) % 251));
  return bytes;
}

struct Point {
  int x, y;
};

SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = scancode;
  return event;
}

class ShowLoop : public HomeShow {
 protected:
  // 68 pictures make two sets: "Generated set #1" of 64 and "Generated Set #2" of 4.
  void StartShow(int pictures = 68) {
    WritePictures(pictures);
    Open3D();
    ::testing::internal::CaptureStdout();
    GenerateSets(Pictures(), kWallTrack, 0);
    CreateShowButtons();
    RenderWorld();
    log_ = ::testing::internal::GetCapturedStdout();
    // Whatever the window sent so far is not the test's input.
    platform::PumpEvents();
    platform::Input().Reset();
    // The real clock, which the loading screen's fade waits on, plus the time the test skips ahead;
    // with slow_ set, every reading takes 600 ms more.
    const int64_t base = platform::MilliSecs();
    const auto started = std::chrono::steady_clock::now();
    platform::SetClockSource([this, base, started] {
      if (slow_) skipped_ += 600;
      return base + skipped_ +
             std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    });
  }

  std::vector<int> ButtonIds() const {
    std::vector<int> ids;
    for (const auto& button : OSDItemList) ids.push_back(button->id);
    return ids;
  }
  TOSDITem& Button(int id) {
    TOSDITem* button = FindOSDItem(id);
    EXPECT_NE(button, nullptr) << "no button " << id;
    return *button;
  }
  // Where the button's centre shows in the window.
  Point ButtonPixel(int id) {
    const TOSDITem& button = Button(id);
    CameraProject(OverlayCamera, EntityX(button.sprite, 1), EntityY(button.sprite, 1), EntityZ(button.sprite, 1));
    return {static_cast<int>(ProjectedX()), static_cast<int>(ProjectedY())};
  }
  void ShowButtonsAt(float alpha) { FadeShowButtons(0.0f, alpha); }

  void Click(Point at) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = at.x;
    event.button.y = at.y;
    platform::Input().HandleEvent(event);
    event.type = SDL_MOUSEBUTTONUP;
    platform::Input().HandleEvent(event);
  }
  void Press(std::initializer_list<SDL_Scancode> held, SDL_Scancode key) {
    for (const SDL_Scancode modifier : held) platform::Input().HandleEvent(KeyEvent(SDL_KEYDOWN, modifier));
    platform::Input().HandleEvent(KeyEvent(SDL_KEYDOWN, key));
    platform::Input().HandleEvent(KeyEvent(SDL_KEYUP, key));
  }
  void ReleaseAll(std::initializer_list<SDL_Scancode> held) {
    for (const SDL_Scancode modifier : held) platform::Input().HandleEvent(KeyEvent(SDL_KEYUP, modifier));
  }

  std::string log_;
  int64_t skipped_ = 0;
  bool slow_ = false;
};

TEST_F(ShowLoop, PreviousAndNextOnlyWithMoreThanOneSetAndEachButtonInItsCorner) {
  StartShow();
  EXPECT_EQ(ButtonIds(), (std::vector<int>{kPreviousSetButton, kNextSetButton, kExitShowButton}));
  for (const auto& button : OSDItemList) EXPECT_EQ(button->alpha, 0.0f) << "buttons start hidden";
  const Point previous = ButtonPixel(kPreviousSetButton), next = ButtonPixel(kNextSetButton),
              exit = ButtonPixel(kExitShowButton);
  const int width = testsupport::kGlTestWindowWidth, height = testsupport::kGlTestWindowHeight;
  // Bottom left, bottom right, top left, each inside the window.
  for (const Point& p : {previous, next, exit}) {
    EXPECT_GT(p.x, 0);
    EXPECT_LT(p.x, width);
    EXPECT_GT(p.y, 0);
    EXPECT_LT(p.y, height);
  }
  EXPECT_LT(previous.x, width / 4);
  EXPECT_GT(previous.y, height * 3 / 4);
  EXPECT_GT(next.x, width * 3 / 4);
  EXPECT_EQ(next.y, previous.y);
  EXPECT_EQ(exit.x, previous.x);
  EXPECT_LT(exit.y, height / 4);
}

TEST_F(ShowLoop, ASingleSetGetsOnlyTheExitButton) {
  StartShow(64);
  ASSERT_EQ(SetList.size(), 1u);
  EXPECT_EQ(ButtonIds(), std::vector<int>{kExitShowButton});
  // Nothing to hand over to, and no previous set to go back to.
  ShowButtonsAt(0.5f);
  THomeShowState state = StartShowState();
  Click(ButtonPixel(kExitShowButton));
  RunShowPass(state);
  EXPECT_EQ(state.running, 0);
  EXPECT_EQ(CurrentSet, SetList.front());
}

TEST_F(ShowLoop, FadeShowButtonsGivesTheAverageBeforeAndAppliesAtOnce) {
  StartShow();
  float alpha = 0.2f;
  for (const auto& button : OSDItemList) {
    button->alpha = alpha;
    alpha += 0.2f;
  }
  EXPECT_NEAR(FadeShowButtons(0.1f, -1.0f), 0.4f, 1e-6f);
  for (const auto& button : OSDItemList) {
    EXPECT_EQ(button->alphaChange, 0.1f);
    EXPECT_FALSE(button->sprite->Hidden());
  }
  EXPECT_NEAR(FadeShowButtons(0.0f, 0.0f), 0.4f, 1e-4f);
  for (const auto& button : OSDItemList) {
    EXPECT_EQ(button->alpha, 0.0f);
    EXPECT_TRUE(button->sprite->Hidden());
  }
  for (const auto& button : std::vector<std::shared_ptr<TOSDITem>>(OSDItemList.begin(), OSDItemList.end()))
    button->Free();
  EXPECT_EQ(FadeShowButtons(0.1f, 0.5f), 0.0f);
}

TEST_F(ShowLoop, ButtonsFadeInWhileThePointerMovesAndOutWhenItRests) {
  StartShow();
  THomeShowState state = StartShowState();
  platform::Input().SetMousePosition(state.lastX + 5, state.lastY + 5);
  RunShowPass(state);
  for (const auto& button : OSDItemList) {
    EXPECT_EQ(button->alphaChange, 0.1f);
    EXPECT_GT(button->alpha, 0.0f);
  }
  EXPECT_TRUE(platform::PointerShown());

  // Still for three seconds: they go on fading in (the frame's update takes them all the way).
  skipped_ += 3000;
  RunShowPass(state);
  for (const auto& button : OSDItemList) EXPECT_EQ(button->alpha, 0.99f);
  EXPECT_TRUE(platform::PointerShown());
  // Past four seconds: they fade out and the pointer goes.
  skipped_ += 1100;
  RunShowPass(state);
  for (const auto& button : OSDItemList) {
    EXPECT_EQ(button->alphaChange, -0.05f);
    EXPECT_LT(button->alpha, 0.99f);
  }
  EXPECT_FALSE(platform::PointerShown());
}

TEST_F(ShowLoop, AnExpiredSetIsLeftOnlyOnceEveryButtonHasFadedOut) {
  StartShow();
  const std::shared_ptr<TImageSet> first = CurrentSet;
  ASSERT_EQ(first, SetList.front());
  THomeShowState state = StartShowState();
  ShowButtonsAt(0.01f);
  Button(kNextSetButton).alpha = 0.5f;  // one button still partly visible
  first->expired = 1;
  // Even on a pass where the pointer moves, the fade out of an expired set comes last.
  platform::Input().SetMousePosition(state.lastX + 3, state.lastY);
  RunShowPass(state);
  EXPECT_EQ(CurrentSet, first);
  for (const auto& button : OSDItemList) EXPECT_EQ(button->alphaChange, -0.05f);

  ShowButtonsAt(0.0f);
  RunShowPass(state);
  EXPECT_EQ(CurrentSet, SetList.back()) << "the expired set was not left";
}

TEST_F(ShowLoop, NextLeavesTheButtonsHiddenAfterASlowSwitchAndBringsThemBackAfterAQuickOne) {
  StartShow();
  THomeShowState state = StartShowState();
  // A switch that takes a second or more (here the second set's first load): buttons and pointer wait
  // for the pointer to move.
  ShowButtonsAt(0.5f);
  slow_ = true;
  Click(ButtonPixel(kNextSetButton));
  RunShowPass(state);
  slow_ = false;
  EXPECT_EQ(CurrentSet, SetList.back());
  for (const auto& button : OSDItemList) EXPECT_EQ(button->alpha, 0.0f);
  EXPECT_FALSE(platform::PointerShown());

  // Back to the first set, loaded already, with the pointer just moved: the buttons return at their
  // old alpha and fade in.
  ShowButtonsAt(0.5f);
  state.lastMove = platform::MilliSecs();
  Click(ButtonPixel(kNextSetButton));
  RunShowPass(state);
  EXPECT_EQ(CurrentSet, SetList.front());
  for (const auto& button : OSDItemList) {
    EXPECT_EQ(button->alphaChange, 0.1f);
    EXPECT_GE(button->alpha, 0.5f);
  }
  EXPECT_TRUE(platform::PointerShown());
}

TEST_F(ShowLoop, PreviousFromTheFirstSetGoesToTheLastAndExitEndsTheShow) {
  StartShow();
  THomeShowState state = StartShowState();
  ShowButtonsAt(0.5f);
  ASSERT_EQ(CurrentSet, SetList.front());
  Click(ButtonPixel(kPreviousSetButton));
  RunShowPass(state);
  EXPECT_EQ(CurrentSet, SetList.back());
  EXPECT_EQ(state.running, 1);
  ShowButtonsAt(0.5f);
  Click(ButtonPixel(kPreviousSetButton));
  RunShowPass(state);
  EXPECT_EQ(CurrentSet, SetList.front());

  ShowButtonsAt(0.5f);
  Click(ButtonPixel(kExitShowButton));
  RunShowPass(state);
  EXPECT_EQ(state.running, 0);
  EXPECT_EQ(CurrentSet, SetList.front());
}

TEST_F(ShowLoop, KeysChangeShapeOrSetAndLeaveTheShow) {
  const struct {
    const char* what;
    std::vector<SDL_Scancode> held;
    SDL_Scancode key;
    int result;
    int shape;        // the current set's active shape afterwards; 0: as before
    bool nextSet;     // the second set is on show afterwards
  } cases[] = {
      {"N takes the set down (its one shape is used)", {}, SDL_SCANCODE_N, 1, 100, false},
      {"Shift+N", {SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_N, 1, 0, true},
      {"Right Shift+N", {SDL_SCANCODE_RSHIFT}, SDL_SCANCODE_N, 1, 0, true},
      {"1", {}, SDL_SCANCODE_1, 1, 1, false},
      {"0", {}, SDL_SCANCODE_0, 1, 10, false},
      {"Q", {}, SDL_SCANCODE_Q, 1, 11, false},
      {"U", {}, SDL_SCANCODE_U, 1, 17, false},
      {"Esc", {}, SDL_SCANCODE_ESCAPE, 0, 0, false},
      {"F4 alone", {}, SDL_SCANCODE_F4, 1, 0, false},
      {"Alt+F4", {SDL_SCANCODE_LALT}, SDL_SCANCODE_F4, 0, 0, false},
      {"Right Alt+F4", {SDL_SCANCODE_RALT}, SDL_SCANCODE_F4, 0, 0, false},
  };
  StartShow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetList.front()->LoadSet();
    const int before = CurrentSet->activeShape;
    for (const SDL_Scancode modifier : c.held) platform::Input().HandleEvent(KeyEvent(SDL_KEYDOWN, modifier));
    Press({}, c.key);
    EXPECT_EQ(HandleHomeKeys(), c.result);
    for (const SDL_Scancode modifier : c.held) platform::Input().HandleEvent(KeyEvent(SDL_KEYUP, modifier));
    EXPECT_EQ(CurrentSet, c.nextSet ? SetList.back() : SetList.front());
    EXPECT_EQ(CurrentSet->activeShape, c.shape ? c.shape : before);
  }
}

TEST_F(ShowLoop, OnlyTheFirstShapeKeyOfAPassCountsAndTheRestAreDropped) {
  StartShow();
  Press({}, SDL_SCANCODE_2);
  Press({}, SDL_SCANCODE_1);
  Press({}, SDL_SCANCODE_A);
  EXPECT_EQ(HandleHomeKeys(), 1);
  EXPECT_EQ(CurrentSet->activeShape, 1);
  EXPECT_EQ(HandleHomeKeys(), 1);
  EXPECT_EQ(CurrentSet->activeShape, 1) << "a later shape key stayed pending";
  EXPECT_EQ(platform::KeyHit(65), 0) << "other keys stayed pending";
}

TEST_F(ShowLoop, ClosingTheWindowLeavesTheShowEvenWhenTheEscItSentWasFlushed) {
  StartShow();
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  platform::Input().HandleEvent(close);
  platform::FlushKeys();  // as a set load does
  EXPECT_EQ(HandleHomeKeys(), 0);
}

TEST_F(ShowLoop, EscDuringASetLoadStopsTheLoadAndLeavesTheShow) {
  StartShow();
  const std::shared_ptr<TImageSet> next = SetList.back();
  ASSERT_EQ(next->imagesLoaded, 0);
  Press({}, SDL_SCANCODE_ESCAPE);
  ::testing::internal::CaptureStdout();
  next->LoadSet();
  const std::vector<std::string> log = testsupport::LoggedMessages(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(std::count(log.begin(), log.end(), "Loading stopped: Esc was pressed"), 1);
  EXPECT_TRUE(next->sprites.empty()) << "no picture loaded after Esc";
  // The load took the Esc hit and flushed the keys; the show ends all the same.
  EXPECT_EQ(HandleHomeKeys(), 0);
}

TEST_F(ShowLoop, WithoutACurrentSetKeysClicksAndPassesTouchNothing) {
  StartShow();
  CurrentSet = nullptr;
  THomeShowState state = StartShowState();
  Press({SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_N);
  ReleaseAll({SDL_SCANCODE_LSHIFT});
  Press({}, SDL_SCANCODE_N);
  Press({}, SDL_SCANCODE_5);
  Click({160, 120});
  RunShowPass(state);
  EXPECT_EQ(state.running, 1);
  EXPECT_EQ(CurrentSet, nullptr);
  ShowButtonsAt(0.5f);
  Click(ButtonPixel(kPreviousSetButton));
  RunShowPass(state);
  EXPECT_EQ(CurrentSet, nullptr);
  ShowButtonsAt(0.5f);
  Click(ButtonPixel(kNextSetButton));
  RunShowPass(state);
  EXPECT_EQ(state.running, 1);
}

// Three generated sets of which only the second has pictures that load: the show passes over the
// empty ones, one line each, both at its start and when Shift+N leads into them, and stays in the show.
TEST_F(ShowLoop, EmptySetsArePassedOverToTheSetWithPicturesAndTheShowGoesOn) {
  WritePictures(4);
  std::vector<THomeBatch> batches = {{"Generated set #1", {}}, {"Generated set #2", {}}, {"Generated Set #3", {}}};
  for (int i = 0; i < 4; ++i) {
    for (const int broken : {0, 2}) {
      const std::string name = "my pictures/broken " + std::to_string(broken) + std::to_string(i) + ".jpg";
      folder_.Write(name, DamagedJpeg(static_cast<unsigned>(10 * broken + i)));
      batches[static_cast<size_t>(broken)].files.push_back(folder_.Path(name));
    }
    batches[1].files.push_back(Pictures() + "/picture " + std::to_string(1000 + i) + ".png");
  }
  Open3D();
  ::testing::internal::CaptureStdout();
  AddGeneratedSets(batches, kWallTrack, 0);
  CreateShowButtons();
  const std::shared_ptr<TImageSet> root = RootSet;
  root->SwitchToNextSet();
  platform::PumpEvents();
  platform::Input().Reset();
  const auto runPasses = [](THomeShowState& state, int passes) {
    for (int pass = 0; pass < passes && state.running; ++pass) RunShowPass(state);
  };
  THomeShowState state = StartShowState();
  runPasses(state, 100);
  ASSERT_NE(CurrentSet, nullptr);
  EXPECT_EQ(CurrentSet->name, "Generated set #2");
  EXPECT_EQ(CurrentSet->sprites.size(), 4u);
  EXPECT_EQ(state.running, 1);

  Press({SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_N);
  runPasses(state, 1);
  ReleaseAll({SDL_SCANCODE_LSHIFT});
  runPasses(state, 100);
  const std::vector<std::string> log = testsupport::LoggedMessages(::testing::internal::GetCapturedStdout());
  ASSERT_NE(CurrentSet, nullptr);
  EXPECT_EQ(CurrentSet->name, "Generated set #2");
  EXPECT_EQ(state.running, 1);
  EXPECT_FALSE(HeldOnEmptySets());
  const std::vector<std::string> order = {
      "Loading set display for: Generated set #1", "Set Generated set #1 has nothing to show: moving on",
      "Loading set display for: Generated set #2", "Loading set display for: Generated Set #3",
      "Set Generated Set #3 has nothing to show: moving on", "Loading set display for: Generated set #1",
      "Set Generated set #1 has nothing to show: moving on", "Loading set display for: Generated set #2"};
  EXPECT_EQ(testsupport::InLogOrder(log, order), order);
  for (const std::string& message : log) EXPECT_EQ(message.rfind("Nothing moves", 0), std::string::npos) << message;
}

class PlayShowTest : public HomeShow {};

// Every picture of the folder fails to load: the show ends by itself, says why, closes 3D and tells
// the window to give notice; a terminate request is not what ended it, so the program goes on.
TEST_F(PlayShowTest, AFolderWhosePicturesAllFailEndsTheShowByItselfAndSaysSo) {
  for (unsigned i = 0; i < 8; ++i)
    folder_.Write("my pictures/damaged " + std::to_string(i) + ".jpg", DamagedJpeg(i));
  // A show that does not end by itself would hold the test for ever: after 20 s Esc is pressed for it
  // at every reading of the clock, and the test fails instead.
  const int64_t base = platform::MilliSecs();
  const auto started = std::chrono::steady_clock::now();
  platform::SetClockSource([base, started] {
    const auto elapsed = std::chrono::steady_clock::now() - started;
    if (elapsed > std::chrono::seconds(20))
      platform::Input().HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    return base + std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  });
  ::testing::internal::CaptureStdout();
  const TShowEnd end = PlayShow(Pictures(), kWallTrack, 0);
  const std::vector<std::string> log = testsupport::LoggedMessages(::testing::internal::GetCapturedStdout());
  EXPECT_TRUE(end.goOn);
  EXPECT_TRUE(end.nothingShown);
  EXPECT_EQ(testsupport::CountOf(log, "Generated 1 sets"), 1);
  const std::vector<std::string> order = {
      "Loading set display for: Generated Set #1", "Starting run...",
      "Nothing moves set Generated Set #1 on: neither it nor any set it leads to has anything to show (Generated "
      "Set #1)",
      "None of the pictures of " + Pictures() + " could be shown: back to the settings window", "- 3D Ended Cleanly"};
  EXPECT_EQ(testsupport::InLogOrder(log, order), order);
  EXPECT_EQ(testsupport::CountOf(log, "Loading set display for: Generated Set #1"), 1);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.starts_with("Failed to load FreeImage with file "); }),
            8);
  EXPECT_FALSE(platform::GraphicsOpen());
  EXPECT_TRUE(SetList.empty());
  EXPECT_FALSE(HeldOnEmptySets());
  EXPECT_TRUE(platform::PointerShown());
}

// "Total Elements" says how many pictures are in memory: the cards of a show are gone once it has
// stopped, so every Start of a session begins at 0.
TEST_F(PlayShowTest, EveryShowOfASessionStartsWithNoElementsAndLeavesNone) {
  WritePictures(12);
  for (int show = 1; show <= 2; ++show) {
    SCOPED_TRACE("show " + std::to_string(show));
    // Esc at every reading of the clock once the show has run a second, so that its cards are loaded.
    const int64_t base = platform::MilliSecs();
    const auto started = std::chrono::steady_clock::now();
    platform::SetClockSource([base, started] {
      const auto elapsed = std::chrono::steady_clock::now() - started;
      if (elapsed > std::chrono::seconds(1)) {
        platform::Input().HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
        platform::Input().HandleEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
      }
      return base + std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    });
    ::testing::internal::CaptureStdout();
    const TShowEnd end = PlayShow(Pictures(), kWallTrack, 0);
    const std::vector<std::string> log = testsupport::LoggedMessages(::testing::internal::GetCapturedStdout());
    platform::SetClockSource(nullptr);
    platform::Input().Reset();
    EXPECT_TRUE(end.goOn);
    EXPECT_FALSE(end.nothingShown);
    const std::vector<std::string> order = {"Generated 1 sets", "Total Elements: 0",
                                            "Loading set display for: Generated Set #1", "Starting run...",
                                            "- 3D Ended Cleanly"};
    EXPECT_EQ(testsupport::InLogOrder(log, order), order);
    EXPECT_EQ(ElementCount, 0);
  }
}

TEST_F(PlayShowTest, NoSetOrNo3DSkipsTheShowClosesEverythingAndGoesBack) {
  const struct {
    const char* what;
    std::string settings;
    int pictures;
    std::string message;
    bool generated;
  } cases[] = {
      {"a folder emptied after counting", "3\n0\n320\n240\n60\n", 0,
       "No set could be made from " + Pictures() + ": back to the settings window", true},
      {"too few pictures for the shape", "3\n0\n320\n240\n60\n", 3,
       "No set could be made from " + Pictures() + ": back to the settings window", true},
      {"3D that does not open", "3\n0\n900000\n240\n60\n", 100,
       "The 3D graphics could not be opened: back to the settings window", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("program/Settings.txt", c.settings);
    std::filesystem::remove_all(Pictures());
    std::filesystem::create_directories(Pictures());
    WritePictures(c.pictures);
    ::testing::internal::CaptureStdout();
    const TShowEnd end = PlayShow(Pictures(), kWallTrack, 0);
    EXPECT_TRUE(end.goOn);
    EXPECT_FALSE(end.nothingShown);
    const std::string console = ::testing::internal::GetCapturedStdout();
    const std::vector<std::string> log = testsupport::LoggedMessages(console);
    EXPECT_EQ(testsupport::CountOf(log, c.message), 1);
    EXPECT_EQ(testsupport::CountOf(log, "Creating sets from " + Pictures()), c.generated ? 1 : 0);
    EXPECT_EQ(testsupport::CountOf(log, "Starting run..."), 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "- 3D Ended Cleanly");
    EXPECT_NE(console.find("duration 0\n"), std::string::npos);
    EXPECT_FALSE(platform::GraphicsOpen());
    EXPECT_TRUE(OSDItemList.empty());
    EXPECT_TRUE(SetList.empty());
    EXPECT_TRUE(platform::PointerShown());
  }
}

}  // namespace
