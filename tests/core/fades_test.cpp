// Tests of the background cross-fade: the rotation of a set's backgrounds, the hold and the overlap
// of two fades, a single background that never leaves the screen, and the queue's queries.
#include "core/fades.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

// Deltas of 50 units (3000 ms): a fade from 0 to 0.99 takes two, a 5000 ms hold two more.
constexpr float kStep = 50.0f;

class CrossFade : public ::testing::Test {
 protected:
  void SetUp() override {
    InitEngineModule();
    ClearFades();
  }
  void TearDown() override {
    ClearFades();
    for (const auto& element : made_) FreeEntity(element->sprite);
  }

  // A background element with a card that needs no graphics; its name tells it apart in messages.
  std::shared_ptr<TElement> Background(const std::string& name) {
    auto element = std::make_shared<TElement>();
    element->background = 1;
    element->alpha = 0.0f;
    element->sprite = CreateSprite();
    NameEntity(element->sprite, name);
    made_.push_back(element);
    return element;
  }
  TList<TElement> Backgrounds(int count) {
    TList<TElement> list;
    for (int i = 1; i <= count; ++i) list.push_back(Background(std::to_string(i)));
    return list;
  }

  static std::vector<std::string> Queued() {
    std::vector<std::string> names;
    for (const auto& element : FadeList) names.push_back(element->sprite->name);
    return names;
  }

  // Runs frames as the per-frame update does until one asks for the next background, which is then
  // queued from the list; returns the number of frames that took.
  static int RunUntilNextQueued(TList<TElement>& list) {
    for (int frame = 1; frame <= 100; ++frame) {
      if (UpdateFades(kStep)) {
        QueueBackground(list);
        return frame;
      }
    }
    return -1;
  }

  std::vector<std::shared_ptr<TElement>> made_;
};

TEST_F(CrossFade, ThreeBackgroundsAreShownInTurnAndOverlapWhileChanging) {
  TList<TElement> list = Backgrounds(3);
  QueueBackground(list);
  EXPECT_EQ(Queued(), std::vector<std::string>{"1"});
  std::vector<std::string> shown = {"1"};
  for (int change = 0; change < 4; ++change) {
    SCOPED_TRACE(change);
    RunUntilNextQueued(list);
    ASSERT_EQ(FadeList.size(), 2u);
    shown.push_back(FadeList.back()->sprite->name);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "3", "1", "2"}));
}

TEST_F(CrossFade, StepsOfOneBackgroundThroughFadeHoldAndHandOver) {
  TList<TElement> list = Backgrounds(2);
  TElement& first = *list.front();
  TElement& second = *list.back();
  QueueBackground(list);
  EXPECT_FLOAT_EQ(first.alphaChange, 0.01f);
  EXPECT_FLOAT_EQ(first.changeTime, 5000.0f);

  // Fading in: the hold does not run yet.
  EXPECT_EQ(UpdateFades(kStep), 0);
  EXPECT_FLOAT_EQ(first.alpha, 0.5f);
  EXPECT_FLOAT_EQ(first.changeTime, 5000.0f);
  // Fully shown: the hold runs from here.
  EXPECT_EQ(UpdateFades(kStep), 0);
  EXPECT_EQ(first.alpha, 0.99f);
  EXPECT_FLOAT_EQ(first.changeTime, 2000.0f);
  // Hold over: it starts fading out and asks for the next.
  EXPECT_EQ(UpdateFades(kStep), 1);
  EXPECT_FLOAT_EQ(first.alphaChange, -0.01f);
  EXPECT_FLOAT_EQ(first.changeTime, 1.0f);
  QueueBackground(list);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(second.alpha, 0.0f);

  // Both fade at once.
  EXPECT_EQ(UpdateFades(kStep), 0);
  EXPECT_NEAR(first.alpha, 0.49f, 1e-5f);
  EXPECT_FLOAT_EQ(second.alpha, 0.5f);
  // The first reaches 0, its last millisecond runs out and it leaves; the second waits this frame.
  EXPECT_EQ(UpdateFades(kStep), 0);
  EXPECT_EQ(first.alpha, 0.0f);
  EXPECT_EQ(Queued(), std::vector<std::string>{"2"});
  EXPECT_FLOAT_EQ(second.alpha, 0.5f);
  EXPECT_EQ(UpdateFades(kStep), 0);
  EXPECT_EQ(second.alpha, 0.99f);
}

TEST_F(CrossFade, ASingleBackgroundStaysShownWithoutAGap) {
  TList<TElement> list = Backgrounds(1);
  TElement& only = *list.front();
  QueueBackground(list);
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    EXPECT_GT(RunUntilNextQueued(list), 0);
    // Queued again while still fully shown: it holds for another 5000 ms instead of fading out.
    EXPECT_EQ(FadeList.size(), 1u);
    EXPECT_EQ(only.alpha, 0.99f);
    EXPECT_EQ(only.alphaChange, 0.0f);
    EXPECT_FLOAT_EQ(only.changeTime, 5000.0f);
  }
  for (int frame = 0; frame < 10; ++frame) {
    UpdateFades(1.0f);
    EXPECT_EQ(only.alpha, 0.99f);
  }
}

TEST_F(CrossFade, ABackgroundFadingOutComesBackWhenQueuedAgain) {
  TList<TElement> list = Backgrounds(1);
  TElement& only = *list.front();
  QueueBackground(list);
  RunUntilNextQueued(list);  // fully shown: it holds again
  SetFadeDirection(1);
  UpdateFades(10.0f);
  ASSERT_LT(only.alpha, 0.99f);
  ASSERT_GT(only.alpha, 0.0f);
  QueueBackground(list);
  EXPECT_FLOAT_EQ(only.alphaChange, 0.01f);
  EXPECT_FLOAT_EQ(only.changeTime, 5000.0f);
  EXPECT_EQ(FadeList.size(), 1u);
}

TEST_F(CrossFade, NothingIsQueuedWhileTwoAreFading) {
  TList<TElement> oldSet = Backgrounds(2);
  QueueBackground(oldSet);
  RunUntilNextQueued(oldSet);
  ASSERT_EQ(FadeList.size(), 2u);

  // A new set loads: everything queued fades out and the new set's background is refused.
  TList<TElement> newSet;
  newSet.push_back(Background("new"));
  SetFadeDirection(1);
  for (const auto& element : FadeList) EXPECT_FLOAT_EQ(element->alphaChange, -0.01f);
  QueueBackground(newSet);
  EXPECT_EQ(Queued(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(newSet.front()->sprite->name, "new");  // not rotated either

  // Both fade out and leave, one per frame, and nothing takes their place.
  int frames = 0;
  while (!FadeList.empty() && frames < 20) {
    EXPECT_EQ(UpdateFades(kStep), 0);
    ++frames;
  }
  EXPECT_TRUE(FadeList.empty());
  EXPECT_LE(frames, 4);
}

TEST_F(CrossFade, AnEmptyListOrQueueChangesNothing) {
  TList<TElement> empty;
  QueueBackground(empty);
  EXPECT_TRUE(FadeList.empty());
  EXPECT_EQ(UpdateFades(kStep), 0);
  EXPECT_EQ(AllFadesShown(), 1);
  EXPECT_EQ(FadesAllFrom(empty), 1);
}

TEST_F(CrossFade, QueriesLookAtEveryQueuedBackground) {
  TList<TElement> root = Backgrounds(1);
  TList<TElement> set;
  set.push_back(Background("set"));
  QueueBackground(root);
  QueueBackground(set);
  EXPECT_EQ(AllFadesShown(), 0);
  EXPECT_EQ(FadesAllFrom(root), 0);
  EXPECT_EQ(FadesAllFrom(set), 0);
  TList<TElement> both = root;
  both.push_back(set.front());
  EXPECT_EQ(FadesAllFrom(both), 1);
  root.front()->alpha = 0.99f;
  EXPECT_EQ(AllFadesShown(), 0);
  set.front()->alpha = 0.99f;
  EXPECT_EQ(AllFadesShown(), 1);
}

TEST_F(CrossFade, DropTakesTheListsBackgroundsOutInvisibleAtOnce) {
  TList<TElement> root = Backgrounds(1);
  TList<TElement> set;
  set.push_back(Background("set"));
  QueueBackground(root);
  QueueBackground(set);
  TElement& dropped = *set.front();
  UpdateFades(kStep);
  ASSERT_GT(dropped.alpha, 0.0f);

  DropFades(set);
  EXPECT_EQ(Queued(), std::vector<std::string>{"1"});
  EXPECT_EQ(dropped.alpha, 0.0f);
  EXPECT_EQ(dropped.alphaChange, 0.0f);
  EXPECT_EQ(dropped.changeTime, 0.0f);
  EXPECT_EQ(dropped.sprite->brush.alpha, 0.0f);
  EXPECT_GT(root.front()->sprite->brush.alpha, 0.0f);  // the others are left alone
}

TEST_F(CrossFade, ClearEmptiesTheQueueForTheNextShow) {
  TList<TElement> list = Backgrounds(2);
  QueueBackground(list);
  RunUntilNextQueued(list);
  ASSERT_EQ(FadeList.size(), 2u);
  ClearFades();
  EXPECT_TRUE(FadeList.empty());
  // A new show queues from scratch.
  TList<TElement> next = Backgrounds(1);
  QueueBackground(next);
  EXPECT_EQ(FadeList.size(), 1u);
}

}  // namespace
