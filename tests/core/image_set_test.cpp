// Tests of the display set: its file, loading and VRAM budget, shapes and timer, take-down, touches,
// expiry and the hand-over to a follow-up set.
#include "core/image_set.h"

#include <FreeImage.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "core/core_module.h"
#include "core/fades.h"
#include "core/folder_loader.h"
#include "core/load_interruption.h"
#include "core/pools.h"
#include "core/progress_bar.h"
#include "core/set_list.h"
#include "core/show.h"
#include "core/sparks.h"
#include "engine/engine.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "support/gl_test_window.h"
#include "support/temp_folder.h"
#include "support/log_lines.h"
#include "support/made_up_input.h"
#include "support/picture_fixtures.h"

namespace {

using testsupport::CountOf;
using testsupport::LoggedMessages;

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr int64_t kMiB = 1024 * 1024;

std::vector<uint8_t> PngBytes(int width, int height, uint8_t shade) {
  // Noise byte by byte, so that the file stays above the folder loader's smallest picture size.
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < width * 3; ++x) row[x] = static_cast<BYTE>(((x * 37 + y * 101 + shade) * 2654435761u) >> 24);
  }
  return testsupport::EncodeBitmap(bitmap, FIF_PNG);
}

// An element with a bare card and destination: enough for the budget, no texture to load.
std::shared_ptr<TElement> BareElement(int64_t vramBytes) {
  auto element = std::make_shared<TElement>();
  element->sprite = CreateSprite();
  element->destination = CreatePivot();
  element->vramsize = vramBytes;
  HideEntity(element->sprite);
  return element;
}

// Only the budget's bytes: for the trimming, which never touches a card.
std::shared_ptr<TElement> SizeOnlyElement(int64_t vramBytes) {
  auto element = std::make_shared<TElement>();
  element->vramsize = vramBytes;
  return element;
}

TList<TElement> SizeOnlyElements(int count, int64_t vramBytes) {
  TList<TElement> list;
  for (int i = 0; i < count; ++i) list.push_back(SizeOnlyElement(vramBytes));
  return list;
}

std::vector<int> ChangeTimes(const TList<TElement>& list) {
  std::vector<int> times;
  for (const auto& element : list) times.push_back(static_cast<int>(element->changeTime));
  return times;
}

// The sets' trimming works on sizes alone and needs no graphics.
TEST(TrimToVram, TrimsBackgroundsWhileThreeRemainThenPictures) {
  struct Case {
    const char* title;
    int sprites, backgrounds;
    int64_t cap;
    int keptSprites, keptBackgrounds;
    std::string line;
  } cases[] = {
      {"under the cap", 4, 4, 16 * kMiB, 4, 4, "Trimmed 0 elements from S For vramcap 16.0000000mb"},
      {"backgrounds first", 4, 4, 5 * kMiB, 3, 2, "Trimmed 3 elements from S For vramcap 5.00000000mb"},
      {"only backgrounds", 0, 2, 0, 0, 0, "Trimmed 2 elements from S For vramcap 0.00000000mb"},
      {"negative cap", 2, 1, -kMiB, 0, 0, "Trimmed 3 elements from S For vramcap -1.00000000mb"},
  };
  for (const Case& c : cases) {
    const std::shared_ptr<TImageSet> set = TImageSet::New();
    set->name = "S";
    set->sprites = SizeOnlyElements(c.sprites, kMiB);
    set->backgrounds = SizeOnlyElements(c.backgrounds, kMiB);
    const TList<TElement> firstSprites = set->sprites;
    ::testing::internal::CaptureStdout();
    set->TrimToVram(c.cap);
    const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(static_cast<int>(set->sprites.size()), c.keptSprites) << c.title;
    EXPECT_EQ(static_cast<int>(set->backgrounds.size()), c.keptBackgrounds) << c.title;
    EXPECT_EQ(set->vramsize, (c.keptSprites + c.keptBackgrounds) * kMiB) << c.title;
    EXPECT_EQ(messages, std::vector<std::string>{c.line}) << c.title;
    // Trimming takes from the end.
    EXPECT_TRUE(std::equal(set->sprites.begin(), set->sprites.end(), firstSprites.begin())) << c.title;
  }
}

TEST(TrimToVram, CountsBeyondTwoGigabytes) {
  // 3000 pictures of 1 MiB are 3000 MiB: a 32-bit sum would wrap negative and trim nothing.
  const std::shared_ptr<TImageSet> set = TImageSet::New();
  set->name = "Big";
  set->sprites = SizeOnlyElements(3000, kMiB);
  ::testing::internal::CaptureStdout();
  set->TrimToVram(2048 * kMiB);
  const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(set->sprites.size(), 2048u);
  EXPECT_EQ(set->vramsize, 2048 * kMiB);
  EXPECT_EQ(messages, std::vector<std::string>{"Trimmed 952 elements from Big For vramcap 2048.00000mb"});
}

// A show in a fresh folder: graphics open, an empty root set, the budget at its default.
class ShowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_REQUIRE_GL();
    InitCoreModule();
    home_ = fs::current_path();
    fs::create_directories(fs::path(folder_.Path()) / "Pictures");
    fs::create_directories(fs::path(folder_.Path()) / "Sets");
    fs::current_path(folder_.Path());
    VramScope = 64 * kMiB;
    StartGraphics(320, 240, 0, 2, 60, "");
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    StopGraphics();
    VramScope = 64 * kMiB;
    ReservedVram = 0;
    fs::current_path(home_);
  }

  // Picture files under "Pictures/", named name0.png, name1.png ...; returns their entries.
  std::vector<std::string> WritePictures(const std::string& name, int count, int side = 64) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
      const std::string entry = "Pictures/" + name + std::to_string(i) + ".png";
      folder_.Write(entry, PngBytes(side, side, static_cast<uint8_t>(40 * i)));
      entries.push_back(entry);
    }
    return entries;
  }

  // A set in the set list whose pictures are these files.
  std::shared_ptr<TImageSet> PictureSet(const std::string& name, const std::vector<std::string>& files,
                                        std::vector<int> shapes, int viewDurationMs) {
    const std::shared_ptr<TImageSet> set = TImageSet::New();
    set->name = name;
    std::string path;
    for (const std::string& file : files) path += (path.empty() ? "" : "\0"s) + file;
    set->picturePath = path;
    for (const int shape : shapes) set->shapesQue.push_back(intobject::NewValue(shape));
    set->viewDuration = viewDurationMs;
    SetList.push_back(set);
    return set;
  }

  testsupport::TempFolder folder_;
  fs::path home_;
  bool started_ = false;
};

using SetFileRead = ShowFixture;

TEST_F(SetFileRead, InitStoresTheFileAndSkipsShapesOutsideTheTable) {
  fs::create_directories(fs::path(folder_.Path()) / "Sets" / "sub");
  folder_.Write("Sets/sub/Beach.set", "Beach, Pictures/x.jpg,City\nSky\n3, 7,,x,12, 18,-2\n90\nA, B\n1\n");
  const std::shared_ptr<TImageSet> set = TImageSet::New();
  ::testing::internal::CaptureStdout();
  set->Init("Sets/sub/Beach.set", 0);
  const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(set->name, "Beach");
  EXPECT_EQ(set->picturePath, "Beach\0Pictures/x.jpg\0City"s);
  EXPECT_EQ(set->backgroundPath, "Sky");
  std::vector<int> shapes;
  for (const auto& shape : set->shapesQue) shapes.push_back(shape->value);
  EXPECT_EQ(shapes, (std::vector<int>{3, 7, 12}));
  EXPECT_EQ(set->viewDuration, 90000);
  EXPECT_EQ(set->nextSet, "A\0B"s);
  EXPECT_EQ(set->randomize, 1);
  ASSERT_EQ(SetList.size(), 1u);
  EXPECT_EQ(SetList.front(), set);
  EXPECT_EQ(CountOf(messages, "Skipped shape 18 in Sets/sub/Beach.set: shapes run from 1 to 17"), 1);
  EXPECT_EQ(CountOf(messages, "Skipped shape -2 in Sets/sub/Beach.set: shapes run from 1 to 17"), 1);

  // A file that cannot be read changes nothing and enters the set nowhere.
  const std::shared_ptr<TImageSet> missing = TImageSet::New();
  missing->Init("Sets/none.set", 0);
  EXPECT_EQ(missing->name, "");
  EXPECT_EQ(SetList.size(), 1u);
}

TEST_F(SetFileRead, ViewSecondsThatAreNoNumberOrNegativeAreLoggedOnce) {
  const struct {
    std::string line;
    std::vector<std::string> logged;
  } cases[] = {
      {"abc", {"View seconds of set Slow are not a number (line 4 of Sets/Slow.set: \"abc\"): read as 0, so no "
               "timer moves its shapes on"}},
      {"nan", {"View seconds of set Slow are not a number (line 4 of Sets/Slow.set: \"nan\"): read as 0, so no "
               "timer moves its shapes on"}},
      {"", {"View seconds of set Slow are not a number (line 4 of Sets/Slow.set: \"\"): read as 0, so no timer "
            "moves its shapes on"}},
      {"0", {}},
      {"12s", {}},
      {"-5", {"View seconds of set Slow are negative (line 4 of Sets/Slow.set: \"-5\"): read as -5000 ms, so each "
              "shape moves on at the next frame"}},
      {"-0", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    folder_.Write("Sets/Slow.set", "Beach\n\n1\n" + c.line + "\nFast\n0\n");
    const std::shared_ptr<TImageSet> set = TImageSet::New();
    ::testing::internal::CaptureStdout();
    set->Init("Sets/Slow.set", 0);
    std::vector<std::string> lines;
    for (const std::string& message : LoggedMessages(::testing::internal::GetCapturedStdout())) {
      if (message.find("line 4") != std::string::npos) lines.push_back(message);
    }
    EXPECT_EQ(lines, c.logged);
    EXPECT_EQ(set->viewDuration, c.line == "12s" ? 12000 : c.line == "-5" ? -5000 : 0);
    SetList.clear();
  }
  // The root set's seconds are never used: nothing to say about them.
  folder_.Write("Tools.set", "\n\n\n\nSlow\n0\n");
  ::testing::internal::CaptureStdout();
  TImageSet::New()->Init("Tools.set", 1);
  for (const std::string& message : LoggedMessages(::testing::internal::GetCapturedStdout())) {
    EXPECT_EQ(message.find("line 4"), std::string::npos) << message;
  }
}

TEST_F(SetFileRead, TheRootSetLoadsItsPoolsTrimsAndReservesItsCards) {
  const std::vector<std::string> files = WritePictures("r", 1, 64);
  fs::create_directories(fs::path(folder_.Path()) / "Pictures" / "Pool");
  fs::create_directories(fs::path(folder_.Path()) / "Pictures" / "Back");
  folder_.Write("Pictures/Pool/p0.png", PngBytes(64, 64, 10));
  folder_.Write("Pictures/Pool/p1.png", PngBytes(64, 64, 20));
  folder_.Write("Pictures/Back/b0.png", PngBytes(64, 64, 30));
  folder_.Write("Tools.set", files[0] + ", Pool,../outside.png\nBack, ../Back\n1\n5\n\n0\n");
  const int64_t reservedBefore = ReservedVram;
  const std::shared_ptr<TImageSet> root = TImageSet::New();
  ::testing::internal::CaptureStdout();
  root->Init("Tools.set", 1);
  const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(RootSet, root);
  EXPECT_TRUE(SetList.empty());
  EXPECT_EQ(root->imagesLoaded, 1);
  ASSERT_EQ(root->sprites.size(), 3u);
  EXPECT_EQ(EntityName(root->sprites.front()->sprite), files[0]);
  ASSERT_EQ(root->backgrounds.size(), 1u);
  EXPECT_EQ(root->vramsize, 4 * 64 * 64 * 4);
  EXPECT_EQ(ReservedVram, reservedBefore + root->vramsize);
  // The root set's pools are never found, evicted or counted again.
  EXPECT_TRUE(PoolList.empty());

  // Pictures first, then backgrounds, the trim last with a quarter of the budget less what was
  // reserved before; names that leave the program's folder are refused on the way.
  char cap[64];
  std::snprintf(cap, sizeof cap, "%#.9g",
                static_cast<double>(static_cast<float>((VramScope / 4 - reservedBefore) / 1024.0 / 1024.0)));
  const std::vector<std::string> order = {
      "Loading pool: Pool     bg: 0",
      "Refused entry ../outside.png of set Tools: the name leaves the program's folder",
      "Loading pool: Back     bg: 1",
      "Refused entry ../Back of set Tools: the name leaves the program's folder",
      "Trimmed 0 elements from Tools For vramcap "s + cap + "mb"};
  std::vector<std::string> found;
  for (const std::string& message : messages) {
    if (std::find(order.begin(), order.end(), message) != order.end()) found.push_back(message);
  }
  EXPECT_EQ(found, order);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), order.back());
}

// The budget tests count from nothing reserved.
class Budget : public ShowFixture {
 protected:
  void SetUp() override {
    ShowFixture::SetUp();
    ReservedVram = 0;
  }
};

TEST_F(Budget, ShownPicturesCountTwiceAndEnterOneAfterAnother) {
  const std::shared_ptr<TImageSet> set = TImageSet::New();
  set->name = "Five";
  set->imagesLoaded = 1;
  for (int i = 0; i < 5; ++i) set->sprites.push_back(BareElement(kMiB));
  set->backgrounds = {BareElement(kMiB), BareElement(kMiB)};
  set->PrepPictures();
  EXPECT_EQ(ChangeTimes(set->sprites), (std::vector<int>{250, 500, 750, 1000, 1250}));
  EXPECT_EQ(set->vramsize, 2 * 5 * kMiB + 2 * kMiB);
  EXPECT_TRUE(set->pictures.empty());
  EXPECT_EQ(set->backgrounds.size(), 2u);
  EXPECT_FLOAT_EQ(set->displayRadius, static_cast<float>(5.0 / 3.14159265358979));
  // Cards start beside and behind the camera, on it.
  EXPECT_EQ(GetParent(set->sprites.front()->sprite), MainCamera.get());
}

TEST_F(Budget, OverTheBudgetOrLinkedBelowAnotherIsHeldBack) {
  VramScope = 10 * kMiB;
  const std::shared_ptr<TImageSet> set = TImageSet::New();
  set->name = "Eight";
  set->imagesLoaded = 1;
  for (int i = 0; i < 8; ++i) set->sprites.push_back(BareElement(kMiB));
  // The second picture is linked below the first: never a card of the shape, counted twice.
  TElement* parent = set->sprites.front().get();
  TElement* child = std::next(set->sprites.begin())->get();
  parent->childElement = child;
  child->parentElement = parent;
  ::testing::internal::CaptureStdout();
  set->PrepPictures();
  const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  // 1 shown (2), child (4), shown (6), shown (8), shown (10), then 11, 12, 13 held back: said once,
  // counting the pictures that could be cards (not the linked child).
  EXPECT_EQ(messages, std::vector<std::string>{
                          "Held back 3 of 7 pictures and 0 of 0 backgrounds of set Eight for the VRAM budget (VRAM scope 10 MB)"});
  EXPECT_EQ(set->sprites.size(), 4u);
  EXPECT_EQ(set->pictures.size(), 4u);
  EXPECT_EQ(set->pictures.front().get(), child);
  EXPECT_EQ(set->vramsize, 13 * kMiB);
  EXPECT_EQ(ChangeTimes(set->sprites), (std::vector<int>{250, 500, 750, 1000}));

  // The next showing puts the held pictures back in before counting again; only the linked child
  // stays out, which is no budget matter.
  VramScope = 64 * kMiB;
  ::testing::internal::CaptureStdout();
  set->PrepPictures();
  EXPECT_TRUE(LoggedMessages(::testing::internal::GetCapturedStdout()).empty());
  EXPECT_EQ(set->sprites.size(), 7u);
  EXPECT_EQ(set->pictures.size(), 1u);
}

TEST_F(Budget, BackgroundsTakeFifteenPercentThenGetASecondChance) {
  struct Case {
    const char* title;
    int pictures;
    size_t shownBackgrounds;
    int64_t vramsize;
    std::vector<std::string> logged;
  } cases[] = {
      // 15 of 100 MiB: one background of 10 MiB fits, two are held; 4 pictures fill 80 more, and
      // 10 + 80 + 10 is not below 100.
      {"budget full", 4, 1, 90 * kMiB,
       {"Held back 0 of 4 pictures and 2 of 3 backgrounds of set Backed for the VRAM budget (VRAM scope 100 MB)"}},
      // With 2 pictures the held backgrounds get in afterwards: 10 + 40 + 10 + 10 = 70.
      {"second chance", 2, 3, 70 * kMiB, {}},
  };
  for (const Case& c : cases) {
    VramScope = 100 * kMiB;
    const std::shared_ptr<TImageSet> set = TImageSet::New();
    set->name = "Backed";
    set->imagesLoaded = 1;
    for (int i = 0; i < c.pictures; ++i) set->sprites.push_back(BareElement(10 * kMiB));
    set->backgrounds = {BareElement(10 * kMiB), BareElement(10 * kMiB), BareElement(10 * kMiB)};
    const TList<TElement> order = set->backgrounds;
    ::testing::internal::CaptureStdout();
    set->PrepPictures();
    EXPECT_EQ(LoggedMessages(::testing::internal::GetCapturedStdout()), c.logged) << c.title;
    EXPECT_EQ(set->backgrounds.size(), c.shownBackgrounds) << c.title;
    EXPECT_EQ(set->bgpictures.size(), 3 - c.shownBackgrounds) << c.title;
    EXPECT_EQ(set->backgrounds.front(), order.front()) << c.title;
    EXPECT_EQ(set->vramsize, c.vramsize) << c.title;
  }
}

TEST_F(Budget, TotalsBeyondFourGigabytesStayExact) {
  // 1200 pictures of 4 MiB shown count 9600 MiB: a 32-bit total wraps and would hold most back.
  VramScope = int64_t{16} * 1024 * kMiB;
  const std::shared_ptr<TImageSet> set = TImageSet::New();
  set->imagesLoaded = 1;
  for (int i = 0; i < 1200; ++i) set->sprites.push_back(BareElement(4 * kMiB));
  set->PrepPictures();
  EXPECT_EQ(set->sprites.size(), 1200u);
  EXPECT_TRUE(set->pictures.empty());
  EXPECT_EQ(set->vramsize, 9600 * kMiB);
}

using Shapes = ShowFixture;

TEST_F(Shapes, EachShapeLastsItsDurationThenTheSetTakesItsPicturesAwayAndExpires) {
  const std::shared_ptr<TImageSet> set = PictureSet("Run", WritePictures("p", 3), {1, 5}, 10000);
  ::testing::internal::CaptureStdout();
  set->LoadSet();
  const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(CountOf(messages, "Loading set display for: Run"), 1);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), " - Set Load Complete");
  EXPECT_EQ(CurrentSet, set);
  ASSERT_EQ(set->sprites.size(), 3u);
  EXPECT_EQ(set->activeShape, 1);

  // Frames of 60 ms: each shape lasts ceil(10000 / 60) frames.
  std::vector<std::pair<int, int>> shapeStarts;  // shape, frame
  int frame = 0;
  for (; frame < 2000 && !set->expired; ++frame) {
    const int before = set->activeShape;
    set->AdvanceTime(1.0f, 0);
    if (set->activeShape != before) shapeStarts.emplace_back(set->activeShape, frame + 1);
  }
  ASSERT_EQ(shapeStarts.size(), 2u);
  EXPECT_EQ(shapeStarts[0], std::make_pair(5, 167));
  EXPECT_EQ(shapeStarts[1], std::make_pair(100, 334));
  EXPECT_TRUE(set->expired);
  // Expired, but no front end let it move on: it stays current.
  for (int i = 0; i < 50; ++i) set->AdvanceTime(1.0f, 0);
  EXPECT_EQ(CurrentSet, set);
}

TEST_F(Shapes, AForcedShapeComesFirstAndTheQueueStillFollows) {
  const std::shared_ptr<TImageSet> set = PictureSet("Force", WritePictures("p", 2), {1, 5}, 10000);
  set->LoadSet();
  EXPECT_EQ(set->activeShape, 1);
  set->timeLeft = 1234;
  set->ForceShape(3);
  EXPECT_EQ(set->activeShape, 3);
  EXPECT_EQ(set->timeLeft, 10000);
  set->AdvanceShape(1);
  EXPECT_EQ(set->activeShape, 5);
  set->AdvanceShape(1);
  EXPECT_EQ(set->activeShape, 100);
  // A later showing starts from the whole queue again.
  set->LoadSet();
  EXPECT_EQ(set->activeShape, 1);
}

TEST_F(Shapes, ASetWithNothingToShowAndNoTimerSaysThatNothingMovesItOn) {
  const std::string stall = "Nothing moves set Empty on: it has nothing to show and no timer (N or Shift+N does)";
  const struct {
    const char* title;
    int pictures;
    std::vector<int> shapes;
    int viewDurationMs;
    bool logged;
  } cases[] = {
      {"no pictures, a circle and no timer", 0, {1}, 0, true},
      {"a timer moves it on", 0, {1}, 5000, false},
      {"a track's camera path ends", 0, {9}, 0, false},
      {"no shapes: taken down and expired", 0, {}, 0, false},
      {"a picture on screen", 1, {1}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::shared_ptr<TImageSet> set = PictureSet("Empty", WritePictures("e", c.pictures), c.shapes, c.viewDurationMs);
    ::testing::internal::CaptureStdout();
    set->LoadSet();
    for (int frame = 0; frame < 10; ++frame) UpdateFrame(1, 0);
    const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(CountOf(messages, stall), c.logged ? 1 : 0);
    SetList.clear();
    CurrentSet = nullptr;
  }
}

// A set made to move on when empty (the Home's) is over as soon as it has loaded, whatever its shape
// and timer, and hands over with a line once the front end lets it; a set with something to show is
// not affected by the flag.
TEST_F(Shapes, ASetThatMovesOnWhenEmptyIsOverAtOnceAndSaysSoWhenItHandsOver) {
  const std::shared_ptr<TImageSet> empty = PictureSet("Blank", {}, {1}, 0);
  const std::shared_ptr<TImageSet> full = PictureSet("Full", WritePictures("f", 1), {1}, 60000);
  empty->moveOnWhenEmpty = 1;
  full->moveOnWhenEmpty = 1;
  empty->nextSet = "Full";
  full->nextSet = "Blank";
  ::testing::internal::CaptureStdout();
  empty->LoadSet();
  EXPECT_EQ(empty->expired, 1);
  for (int frame = 0; frame < 10; ++frame) empty->AdvanceTime(1.0f, 0);  // the front end holds it
  EXPECT_EQ(CurrentSet, empty);
  empty->AdvanceTime(1.0f, 1);
  const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(CurrentSet, full);
  EXPECT_EQ(full->expired, 0);
  EXPECT_EQ(CountOf(messages, "Set Blank has nothing to show: moving on"), 1);
  EXPECT_EQ(CountOf(messages, "Nothing moves set Blank on: it has nothing to show and no timer (N or Shift+N does)"), 0);
  const std::vector<std::string> order = {"Loading set display for: Blank", " - Set Load Complete",
                                          "Set Blank has nothing to show: moving on", "Loading set display for: Full",
                                          " - Set Load Complete"};
  EXPECT_EQ(testsupport::InLogOrder(messages, order), order);
}

// Every set that names the background pool shows its backdrops, on its first showing and when it comes
// round again, although the sets share the pool's cards and leaving a set hides them.
TEST_F(Shapes, BackgroundsShowEveryTimeTheirSetComesOnScreen) {
  fs::create_directories(fs::path(folder_.Path()) / "Pictures" / "Backdrops");
  folder_.Write("Pictures/Backdrops/b0.png", PngBytes(64, 64, 200));
  folder_.Write("Pictures/Backdrops/b1.png", PngBytes(64, 64, 120));
  const std::shared_ptr<TImageSet> first = PictureSet("First", {}, {1}, 0);
  const std::shared_ptr<TImageSet> second = PictureSet("Second", {}, {1}, 0);
  first->backgroundPath = "Backdrops";
  second->backgroundPath = "Backdrops";
  // The share of the window's pixels that are lit once the set's backdrop has faded in.
  const auto litShare = [] {
    for (int frame = 0; frame < 120; ++frame) UpdateFades(1.0f);
    RenderWorld();
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(platform::ReadPixels(0, 0, 320, 240, rgba));
    size_t lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) lit += (rgba[i] > 40 || rgba[i + 1] > 40 || rgba[i + 2] > 40) ? 1 : 0;
    return static_cast<double>(lit) / (320.0 * 240.0);
  };
  for (const auto& [title, set] : {std::pair{"first set", first}, std::pair{"second set", second},
                                   std::pair{"first set again", first}, std::pair{"second set again", second}}) {
    SCOPED_TRACE(title);
    set->LoadSet();
    ASSERT_EQ(set->backgrounds.size(), 2u);
    ASSERT_FALSE(FadeList.empty());
    for (const auto& queued : FadeList) EXPECT_EQ(queued->sprite->Hidden(), 0);
    EXPECT_GT(litShare(), 0.5);
  }
  ASSERT_EQ(PoolList.size(), 1u);  // one pool, shared
}

using Touches = ShowFixture;

TEST_F(Touches, ATouchedPictureComesForwardWithSparksAndStaysThirtySeconds) {
  const std::shared_ptr<TImageSet> set = PictureSet("Touch", WritePictures("t", 2), {1}, 0);
  set->LoadSet();
  ASSERT_EQ(set->sprites.size(), 2u);
  // Put the first card straight ahead of the camera, the other out of sight.
  TElement& card = *set->sprites.front();
  TElement& other = *set->sprites.back();
  for (TElement* element : {&card, &other}) {
    EntityParent(element->sprite, nullptr, 1);
    EntityParent(element->destination, nullptr, 1);
  }
  PositionEntity(CameraPivot, 0, 0, -3);
  RotateEntity(CameraPivot, 0, 0, 0);
  RotateEntity(MainCamera, 0, 0, 0);
  PositionEntity(card.sprite, 0, 0, 0, 1);
  PositionEntity(card.destination, 0, 0, 0, 1);
  RotateEntity(card.sprite, 0, 0, 0, 1);
  PositionEntity(other.sprite, 50, 0, 0, 1);
  PositionEntity(other.destination, 50, 0, 0, 1);
  card.changeTime = 0;
  other.changeTime = 0;
  RenderWorld();

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(set->HandleInputHit(160, 120), 1);
  const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(CountOf(messages, "Touched Pictures/t0.png"), 1);
  EXPECT_EQ(card.active, 1);
  EXPECT_EQ(other.active, 0);
  EXPECT_FLOAT_EQ(card.changeTime, 30000.0f);
  EXPECT_EQ(SparkList.size(), 26u);

  // The hold counts down once the card is at its place in front of the camera: 500 frames of 60 ms.
  int released = -1;
  for (int frame = 0; frame < 1000 && released < 0; ++frame) {
    const int active = set->AdvanceTime(1.0f, 0);
    EXPECT_EQ(active, card.active);
    if (!card.active) released = frame;
  }
  EXPECT_GE(released, 500);
  EXPECT_LT(released, 700);
}

TEST_F(Touches, ATouchOnEmptySpaceSendsEveryPictureBack) {
  const std::shared_ptr<TImageSet> set = PictureSet("Miss", WritePictures("m", 2), {1}, 0);
  set->LoadSet();
  TElement& card = *set->sprites.front();
  card.MakeActive(MainCamera, nullptr, 0);
  ASSERT_EQ(card.active, 1);
  // Every card still waits beside and behind the camera: nothing is in view.
  RenderWorld();
  EXPECT_EQ(set->HandleInputHit(160, 120), 0);
  EXPECT_EQ(card.active, 0);
}

using Expiry = ShowFixture;

TEST_F(Expiry, AnExpiredSetWaitsForTheRootBackgroundsTheFrontEndAndTheSparks) {
  const std::shared_ptr<TImageSet> first = PictureSet("First", WritePictures("a", 1), {1}, 0);
  const std::shared_ptr<TImageSet> next = PictureSet("Next", WritePictures("b", 1), {1}, 0);
  first->nextSet = "Next";
  auto rootBackground = BareElement(kMiB);
  rootBackground->background = 1;
  RootSet->backgrounds = {rootBackground};
  first->LoadSet();
  ASSERT_TRUE(FadeList.empty());

  // Nothing queued: the root set's background is queued first, whatever the front end says.
  first->ExpireSet(1);
  EXPECT_EQ(first->expired, 1);
  EXPECT_EQ(CurrentSet, first);
  ASSERT_EQ(FadeList.size(), 1u);
  EXPECT_EQ(FadeList.front(), rootBackground);

  first->ExpireSet(1);  // the background is still fading in
  EXPECT_EQ(CurrentSet, first);
  rootBackground->alpha = 0.99f;
  first->ExpireSet(0);  // the front end does not let it move on
  EXPECT_EQ(CurrentSet, first);
  SparkBurst(0, 0, 0, 0, 1.0f);
  first->ExpireSet(1);  // a spark still lives
  EXPECT_EQ(CurrentSet, first);
  for (int frame = 0; frame < 2000 && !SparkList.empty(); ++frame) UpdateSparks(1.0f);
  ASSERT_TRUE(SparkList.empty());
  first->ExpireSet(1);
  EXPECT_EQ(CurrentSet, next);
  EXPECT_EQ(next->expired, 0);
}

TEST_F(Expiry, AnUnknownFollowUpFallsBackToTheRootSetsFollowUps) {
  const std::shared_ptr<TImageSet> first = PictureSet("First", WritePictures("a", 1), {1}, 0);
  const std::shared_ptr<TImageSet> next = PictureSet("Next", WritePictures("b", 1), {1}, 0);
  first->nextSet = "Unknown";
  RootSet->name = "Tools";
  RootSet->nextSet = "Gone\0Next\0"s;
  first->LoadSet();
  ::testing::internal::CaptureStdout();
  first->SwitchToNextSet();
  const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(CurrentSet, next);
  EXPECT_EQ(CountOf(messages, "Set First has no followup sets, using the toolset to start over"), 1);
  EXPECT_EQ(CountOf(messages, "Set Tools has no followup sets, using the toolset to start over"), 0);
}

TEST_F(Expiry, WithNoFollowUpAnywhereTheCurrentSetStaysAndSaysSoOnce) {
  struct Case {
    const char* title;
    std::string rootFollowUps;  // an empty or missing "Tools.set", or names no set has
  } cases[] = {{"empty", ""}, {"unknown", "Gone\0Lost"s}, {"empty entries", "\0\0"s}};
  for (const Case& c : cases) {
    const std::shared_ptr<TImageSet> only = PictureSet("Only", WritePictures("o", 1), {1}, 0);
    only->nextSet = c.rootFollowUps;
    RootSet->name = "Tools";
    RootSet->nextSet = c.rootFollowUps;
    only->LoadSet();
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i) only->SwitchToNextSet();
    RootSet->SwitchToNextSet();
    const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(CurrentSet, only) << c.title;
    EXPECT_EQ(messages, std::vector<std::string>{"Set Only has no followup sets, using the toolset to start over"})
        << c.title;
    SetList.clear();
  }
}

// Loading a set's pictures and pools: each pool once however often the set names it, and a request
// to end stopping the load between two pictures.
class SetLoading : public ShowFixture {
 protected:
  void TearDown() override {
    SetLoadingScreen(nullptr);
    ShowFixture::TearDown();
  }

  // A pool folder "Pictures/<name>" of count pictures.
  void WritePool(const std::string& name, int count) {
    fs::create_directories(fs::path(folder_.Path()) / "Pictures" / name);
    for (int i = 0; i < count; ++i) {
      folder_.Write("Pictures/" + name + "/" + std::to_string(i) + ".png", PngBytes(64, 64, static_cast<uint8_t>(9 * i)));
    }
  }
};

TEST_F(SetLoading, APoolNamedAgainAndAgainIsLoadedOnceAndTheLineSaysSoOncePerLoad) {
  WritePool("Nature", 3);
  WritePool("Sky", 2);
  const std::vector<std::string> files = WritePictures("f", 1);
  // 1.6 MB of "Nature, ": every naming used to add the pool's cards again.
  std::string line;
  for (int i = 0; i < 200000; ++i) line += "Nature, ";
  line += "./Nature, " + files[0] + ", Nature/, " + files[0];
  folder_.Write("Sets/Big.set", line + "\nSky, Sky/, ./Sky\n1\n600\n\n1\n");
  const std::shared_ptr<TImageSet> set = TImageSet::New();
  set->Init("Sets/Big.set", 0);
  const int elementsBefore = ElementCount;
  ::testing::internal::CaptureStdout();
  set->LoadSet();
  std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  // Pictures named twice stay twice: the owner may want one shown more often.
  EXPECT_EQ(set->sprites.size() + set->pictures.size(), 5u);
  EXPECT_EQ(set->backgrounds.size() + set->bgpictures.size(), 2u);
  EXPECT_EQ(ElementCount - elementsBefore, 3 + 2 + 2);
  EXPECT_EQ(CountOf(messages, "Pool Nature is named 200001 more times in set Big: used once"), 1);
  EXPECT_EQ(CountOf(messages, "Background pool Sky is named 2 more times in set Big: used once"), 1);
  EXPECT_EQ(CountOf(messages, "Loading pool: Nature     bg: 0"), 1);
  EXPECT_EQ(CountOf(messages, "Loading pool: Sky     bg: 1"), 1);

  // Shown again after an eviction, the set loads afresh and says it again, once.
  set->UnloadPools();
  ::testing::internal::CaptureStdout();
  set->LoadSet();
  messages = LoggedMessages(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(CountOf(messages, "Pool Nature is named 200001 more times in set Big: used once"), 1);
  EXPECT_EQ(set->sprites.size() + set->pictures.size(), 5u);
  EXPECT_EQ(CountOf(messages, "Loading pool: Nature     bg: 0"), 0) << "the pool is still loaded";
}

TEST_F(SetLoading, ARequestToEndStopsTheLoadAfterThePictureBeingLoadedAndIsKept) {
  for (const testsupport::EndRequest& request : testsupport::kLoadEndRequests) {
    SCOPED_TRACE(request.what);
    WritePool("Many", 4);
    WritePool("Back", 2);
    const std::vector<std::string> files = WritePictures("f", 2);
    const std::shared_ptr<TImageSet> set = PictureSet("Stopped", {"Many", files[0], files[1]}, {1}, 0);
    set->backgroundPath = "Back";
    int frames = 0;
    SetLoadingScreen([&](const LoadingScreenFrame&) {
      if (++frames == 1) request.request();
    });
    ::testing::internal::CaptureStdout();
    set->LoadSet();
    const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
    // The pool's first picture was loading when the request came: nothing after it is, no picture
    // file and no background.
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(set->sprites.size() + set->pictures.size(), 1u);
    EXPECT_TRUE(set->backgrounds.empty());
    EXPECT_EQ(CountOf(messages, request.logged), 1);
    EXPECT_EQ(CountOf(messages, "Loading pool: Back     bg: 1"), 0);
    EXPECT_EQ(messages.back(), " - Set Load Complete");
    // The load flushed the keys, but the request is kept for the front end's loop.
    EXPECT_EQ(platform::KeyHit(platform::kKeyEscape), 0);
    EXPECT_TRUE(EndRequestedDuringLoad());
    // Opening 3D for the next show forgets it.
    StopGraphics();
    StartGraphics(320, 240, 0, 2, 60, "");
    EXPECT_FALSE(EndRequestedDuringLoad());
    SetList.clear();
  }
}

}  // namespace
