// Tests of opening and closing 3D, the per-frame update and the touch dispatch, ending with a whole
// show driven through the platform's input and read back from the log file.
#include "core/show.h"

#include <FreeImage.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "core/core_module.h"
#include "core/empty_sets.h"
#include "core/fades.h"
#include "core/frame_timer.h"
#include "core/image_set.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/picture_loading.h"
#include "core/pools.h"
#include "core/progress_bar.h"
#include "core/set_list.h"
#include "core/sparks.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "support/gl_test_window.h"
#include "support/temp_folder.h"
#include "support/log_lines.h"
#include "support/picture_fixtures.h"

namespace {

using testsupport::CountOf;
using testsupport::LoggedMessages;

namespace fs = std::filesystem;
using namespace std::string_literals;

// A square PNG in which every row is the same: the pixel in column x has channels shade + 3x, + 3x
// + 1 and + 3x + 2, cut to a byte, so values past 255 wrap. A different shade gives a different
// picture.
std::vector<uint8_t> PngBytes(int side, uint8_t shade) {
  auto ramp = [shade](int i) { return static_cast<uint8_t>(shade + i); };
  return testsupport::EncodeBitmap(
      testsupport::MakeBitmap(side, side, [&](int x, int) { return testsupport::Rgb{ramp(3 * x), ramp(3 * x + 1), ramp(3 * x + 2)}; }),
      FIF_PNG);
}

// The messages of wanted, in the order they were logged (others in between are left out).
std::vector<std::string> InOrder(const std::vector<std::string>& messages, const std::vector<std::string>& wanted) {
  // Repeats are kept, so a line logged twice appears twice.
  std::vector<std::string> found;
  for (const std::string& message : messages) {
    if (std::find(wanted.begin(), wanted.end(), message) != wanted.end()) found.push_back(message);
  }
  return found;
}

// The steps StopGraphics is expected to log, in this order; the last must also be the final
// message.
const std::vector<std::string> kStopLines = {"killing pools",  "killing sets",    "killing sparks",
                                             "killing OSDs",   "killing menus",   "killing cameras",
                                             "- 3D Ended Cleanly"};

class Show : public ::testing::Test {
 protected:
  void SetUp() override {
    // A machine without OpenGL leaves SetUp here; ready_ stays false, and TearDown then touches
    // neither graphics nor the working folder.
    QV_REQUIRE_GL();
    InitCoreModule();
    home_ = fs::current_path();
    fs::create_directories(fs::path(folder_.Path()) / "Pictures");
    fs::create_directories(fs::path(folder_.Path()) / "Sets");
    fs::create_directories(fs::path(folder_.Path()) / "Logs");
    // The working folder becomes the temporary one, so the relative paths Pictures/, Sets/ and
    // Logs/ used by the show resolve inside it.
    fs::current_path(folder_.Path());
    ready_ = true;
  }
  void TearDown() override {
    if (!ready_) return;
    // Tests that leave graphics open are stopped here. The clock source and the log file are
    // released before the old folder is restored.
    if (platform::GraphicsOpen()) StopGraphics();
    platform::SetClockSource(nullptr);
    CloseLogFile();
    fs::current_path(home_);
  }

  std::string WritePicture(const std::string& name, uint8_t shade) {
    // The returned relative path is what a set stores as its picturePath.
    const std::string entry = "Pictures/" + name + ".png";
    folder_.Write(entry, PngBytes(64, shade));
    return entry;
  }

  testsupport::TempFolder folder_;
  // The working folder to return to in TearDown.
  fs::path home_;
  // Set only once SetUp has finished.
  bool ready_ = false;
};

TEST_F(Show, StartAndStopLogTheirStepsInOrderAndASecondShowStartsFromNothing) {
  ::testing::internal::CaptureStdout();
  StartGraphics(320, 240, 0, 2, 60, "");
  const std::vector<std::string> started = LoggedMessages(::testing::internal::GetCapturedStdout());
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.front(), "- Starting 3D");
  // Starting must create the main camera.
  ASSERT_NE(MainCamera, nullptr);
  EXPECT_TRUE(platform::GraphicsOpen());

  // A shown set with its backgrounds queued and the loading bar on screen.
  const std::shared_ptr<TImageSet> set = TImageSet::New();
  set->name = "First";
  set->picturePath = WritePicture("a", 10);
  set->shapesQue.push_back(intobject::NewValue(1));
  SetList.push_back(set);
  set->LoadSet();
  auto background = std::make_shared<TElement>();
  background->sprite = CreateSprite();
  background->background = 1;
  set->backgrounds.push_back(background);
  QueueBackground(set->backgrounds);
  ProgressVisible = 1;  // as the root set's load leaves it
  // Queuing the background added fades, so the check after stopping that FadeList is empty is not
  // empty by default.
  ASSERT_FALSE(FadeList.empty());

  ::testing::internal::CaptureStdout();
  StopGraphics();
  const std::vector<std::string> stopped = LoggedMessages(::testing::internal::GetCapturedStdout());
  // Each of the seven steps appears once and in order, with other messages between them allowed.
  EXPECT_EQ(InOrder(stopped, kStopLines), kStopLines);
  ASSERT_FALSE(stopped.empty());
  EXPECT_EQ(stopped.back(), "- 3D Ended Cleanly");
  EXPECT_FALSE(platform::GraphicsOpen());
  EXPECT_EQ(CurrentSet, nullptr);
  EXPECT_TRUE(SetList.empty());
  EXPECT_TRUE(PoolList.empty());
  EXPECT_TRUE(FadeList.empty());
  EXPECT_EQ(ProgressVisible, 0);
  // The root set survives the stop, but its sprites are gone.
  ASSERT_NE(RootSet, nullptr);
  EXPECT_TRUE(RootSet->sprites.empty());
  EXPECT_TRUE(platform::PointerShown());

  // The Home's next show: everything is built again and frames run without the old set.
  StartGraphics(320, 240, 0, 2, 60, "");
  ASSERT_NE(MainCamera, nullptr);
  for (int frame = 0; frame < 5; ++frame) {
    UpdateFrame(1, 1);
    RenderWorld();
  }
  // With no set shown, a hit touches nothing and returns 0.
  EXPECT_EQ(HandleMouseHit(160, 120), 0);
  EXPECT_TRUE(FadeList.empty());
}

TEST_F(Show, FramesAndTouchesWithoutACurrentSetTouchNothing) {
  StartGraphics(320, 240, 0, 2, 60, "");
  ASSERT_EQ(CurrentSet, nullptr);
  for (int frame = 0; frame < 3; ++frame) UpdateFrame(1, 1);
  EXPECT_EQ(HandleMouseHit(10, 10), 0);
}

TEST_F(Show, AHitOnAMenuSendsTheSetsPicturesBackWithoutReachingTheSet) {
  StartGraphics(320, 240, 0, 2, 60, "");
  const std::shared_ptr<TImageSet> set = TImageSet::New();
  set->name = "Shown";
  set->picturePath = WritePicture("s", 50);
  set->shapesQue.push_back(intobject::NewValue(1));
  SetList.push_back(set);
  set->LoadSet();
  ASSERT_EQ(set->sprites.size(), 1u);
  TElement& picture = *set->sprites.front();
  // The set's picture is made active, so the test can see the menu hit send it back.
  picture.MakeActive(MainCamera, nullptr, 0);
  ASSERT_EQ(picture.active, 1);

  auto card = std::make_shared<TElement>();
  ASSERT_EQ(card->init(LoadPicturePixmap(WritePicture("menu", 90), 3.0f), "menu card", 0), 1);
  auto menu = std::make_shared<TMenu>();
  ASSERT_EQ(menu->init(TList<TElement>{card}), 1);
  AddMenu(menu);
  // 200 frames of menu and card updates run before the card's position is read.
  for (int frame = 0; frame < 200; ++frame) {
    UpdateMenus(1.0f);
    card->Update(1.0f, 0);
  }
  RenderWorld();
  // The card's world position is projected through the overlay camera to the pixel a hit must land
  // on.
  CameraProject(OverlayCamera, EntityX(card->sprite, 1), EntityY(card->sprite, 1), EntityZ(card->sprite, 1));
  // A hit on a menu returns 1.
  EXPECT_EQ(HandleMouseHit(static_cast<int>(ProjectedX()), static_cast<int>(ProjectedY())), 1);
  EXPECT_EQ(picture.active, 0);
  EXPECT_EQ(SparkList.size(), 0u);  // the set's own touch, with its sparks, was not reached
}

TEST_F(Show, AnExpiredSetWithNowhereToGoStaysAndLogsOnceOverManyFrames) {
  StartGraphics(320, 240, 0, 2, 60, "");
  const std::shared_ptr<TImageSet> only = TImageSet::New();
  only->name = "Only";
  only->picturePath = WritePicture("o", 30);
  only->shapesQue.push_back(intobject::NewValue(1));
  SetList.push_back(only);
  // No follow-up sets: the only set has nowhere to hand over to.
  RootSet->name = "Tools";  // as after a missing "Tools.set": no follow-ups at all
  only->LoadSet();
  only->expired = 1;
  ::testing::internal::CaptureStdout();
  for (int frame = 0; frame < 30; ++frame) UpdateFrame(1, 1);
  const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  // 30 frames on an expired set must log this line only once.
  EXPECT_EQ(std::count(messages.begin(), messages.end(),
                       "Set Only has no followup sets, using the toolset to start over"),
            1);
  EXPECT_EQ(CurrentSet, only);
}

// Sets with nothing to show that lead only to each other: loaded once each, then held with one line,
// however many frames follow and whatever takes them down (no shape, or a timer).
TEST_F(Show, EmptySetsThatLeadOnlyToEachOtherAreHeldWithABoundedLog) {
  StartGraphics(320, 240, 0, 2, 60, "");
  const struct {
    const char* title;
    std::vector<int> shapes;
    int viewDurationMs;
  } cases[] = {{"no shape", {}, 0}, {"a circle on a timer", {1}, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Sets left from the previous case are freed, so each case starts from the root alone.
    FreeAllSets();
    RootSet->name = "Tools";
    RootSet->nextSet = "A";
    // A leads to B and B leads back to A; neither has a picture.
    for (const auto& [name, next] : {std::pair{"A", "B"}, std::pair{"B", "A"}}) {
      const std::shared_ptr<TImageSet> set = TImageSet::New();
      set->name = name;
      set->nextSet = next;
      for (const int shape : c.shapes) set->shapesQue.push_back(intobject::NewValue(shape));
      set->viewDuration = c.viewDurationMs;
      SetList.push_back(set);
    }
    ::testing::internal::CaptureStdout();
    const std::shared_ptr<TImageSet> root = RootSet;
    root->SwitchToNextSet();
    // Frames of 60 ms each: two minutes of show.
    for (int frame = 0; frame < 2000; ++frame) {
      // Each frame is set to the same delta before the update.
      FrameDelta = 1.0f;
      UpdateFrame(1, 0);
    }
    const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(CountOf(messages, "Loading set display for: A"), 1);
    EXPECT_EQ(CountOf(messages, "Loading set display for: B"), 1);
    EXPECT_EQ(CountOf(messages, "Nothing moves set B on: neither it nor any set it leads to has anything to show (A, B)"),
              1);
    // Past the three lines checked, at most three more messages are allowed over 2000 frames.
    EXPECT_LE(messages.size(), 6u);
    ASSERT_NE(CurrentSet, nullptr);
    EXPECT_EQ(CurrentSet->name, "B");
    EXPECT_TRUE(HeldOnEmptySets());
  }
}

// An empty set that leads to a set with a picture is no ring: it is left as before.
TEST_F(Show, AnEmptySetHandsOverToAFollowUpWithAPicture) {
  StartGraphics(320, 240, 0, 2, 60, "");
  RootSet->nextSet = "Empty";
  const std::shared_ptr<TImageSet> empty = TImageSet::New();
  empty->name = "Empty";
  empty->nextSet = "Full";
  const std::shared_ptr<TImageSet> full = TImageSet::New();
  full->name = "Full";
  full->picturePath = WritePicture("f", 90);
  full->shapesQue.push_back(intobject::NewValue(1));
  full->nextSet = "Empty";
  // The list is replaced outright, so only these two sets exist.
  SetList = {empty, full};
  ::testing::internal::CaptureStdout();
  empty->LoadSet();
  for (int frame = 0; frame < 200; ++frame) {
    FrameDelta = 1.0f;
    UpdateFrame(1, 0);
  }
  const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(CurrentSet, full);
  EXPECT_FALSE(HeldOnEmptySets());
  EXPECT_EQ(CountOf(messages, "Loading set display for: Empty"), 1);
  EXPECT_EQ(CountOf(messages, "Loading set display for: Full"), 1);
  // rfind with a start of 0 only matches at the start of the message: no message may begin
  // "Nothing moves".
  for (const std::string& message : messages) EXPECT_EQ(message.rfind("Nothing moves", 0), std::string::npos) << message;
}

// A small show from start to end the way a front end runs it: a set read from its file, frames
// rendered and flipped, a real click on a card through the window's events, and the hand-over once
// the set has expired. The clock runs ten times fast.
TEST_F(Show, ASetIsLoadedShownTouchedAndExpiresIntoItsFollowUp) {
  const auto start = std::chrono::steady_clock::now();
  // The show's clock runs at ten times wall-clock time, counted from the start of the test.
  platform::SetClockSource([start] {
    return 10 * std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count();
  });
  StartCore();
  StartGraphics(320, 240, 0, 2, 60, "");
  WritePicture("one", 60);
  // The root names First, and only First's file names Second, yet LoadNextSets from the root must
  // add both.
  folder_.Write("Sets/First.set", "Pictures/one.png\n\n1\n6\nSecond\n0\n");
  folder_.Write("Sets/Second.set", "Pictures/one.png\n\n5\n0\n\n0\n");
  RootSet->name = "Tools";
  RootSet->nextSet = "First";
  LoadNextSets(*RootSet);
  ASSERT_EQ(SetList.size(), 2u);
  TImageSet* first = FindSet("First");
  ASSERT_NE(first, nullptr);
  first->LoadSet();
  ASSERT_EQ(first->sprites.size(), 1u);
  TElement& card = *first->sprites.front();

  bool clicked = false;
  int touchResult = -1;
  // A real-time limit, so a show that never hands over fails the test instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (CurrentSet.get() == first && std::chrono::steady_clock::now() < deadline) {
    // The pushed click is read here, on the loop pass after it was pushed; the result of the hit
    // is kept for the check below.
    if (platform::MouseHit(1)) touchResult = HandleMouseHit(platform::MouseX(), platform::MouseY());
    UpdateFrame(1, 1);
    RenderWorld();
    platform::Flip(0);
    // Once the card has come in and stands in view, click on its centre.
    if (!clicked && first->activeShape == 1 && card.AtDestination() && EntityInView(card.sprite, MainCamera)) {
      CameraProject(MainCamera, EntityX(card.sprite, 1), EntityY(card.sprite, 1), EntityZ(card.sprite, 1));
      SDL_Event press{};
      press.type = SDL_MOUSEBUTTONDOWN;
      press.button.button = SDL_BUTTON_LEFT;
      press.button.state = SDL_PRESSED;
      press.button.x = static_cast<int>(ProjectedX());
      press.button.y = static_cast<int>(ProjectedY());
      press.button.windowID = SDL_GetWindowID(platform::GraphicsWindow());
      // The release copies the press, so it lands on the same pixel in the same window.
      SDL_Event release = press;
      release.type = SDL_MOUSEBUTTONUP;
      release.button.state = SDL_RELEASED;
      SDL_PushEvent(&press);
      SDL_PushEvent(&release);
      clicked = true;
    }
  }
  EXPECT_TRUE(clicked);
  // A touch on a shown set's card returns 2, unlike the 1 of a menu hit.
  EXPECT_EQ(touchResult, 2);
  ASSERT_NE(CurrentSet, nullptr);
  EXPECT_EQ(CurrentSet->name, "Second");
  StopGraphics();

  // Read the run back from its log file.
  ASSERT_FALSE(fs::is_empty("Logs"));
  // A fresh temporary folder holds only this run's log, so its first entry is the file.
  const fs::path logFile = fs::directory_iterator("Logs")->path();
  // The log is closed before it is read back.
  CloseLogFile();
  std::ifstream stream(logFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  const std::vector<std::string> wanted = {"Added Set: First",
                                           "Added Set: Second",
                                           "Loading set display for: First",
                                           " - Set Load Complete",
                                           "Touched Pictures/one.png",
                                           "Loading set display for: Second",
                                           "- 3D Ended Cleanly"};
  std::vector<std::string> found = InOrder(LoggedMessages(text), wanted);
  // Adjacent repeats are dropped; " - Set Load Complete" still appears twice because other lines
  // come between the two loads.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Added Set: First", "Added Set: Second",
                                             "Loading set display for: First", " - Set Load Complete",
                                             "Touched Pictures/one.png", "Loading set display for: Second",
                                             " - Set Load Complete", "- 3D Ended Cleanly"}));
}

}  // namespace
