// Tests of the record of sets that came up empty and of the hold on a ring of them: which hand-overs
// are held, which still go on, and that the hold is logged once per run of empty sets.
#include "core/empty_sets.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/image_set.h"
#include "core/set_file.h"
#include "core/set_list.h"
#include "support/log_lines.h"

namespace {

using testsupport::LoggedMessages;

class EmptySets : public ::testing::Test {
 protected:
  void SetUp() override { FreeAllSets(); }
  void TearDown() override { FreeAllSets(); }

  // A set in the set list whose follow-up line is followUps ("A, B").
  std::shared_ptr<TImageSet> Set(const std::string& name, const std::string& followUps) {
    const std::shared_ptr<TImageSet> set = TImageSet::New();
    set->name = name;
    set->nextSet = SeparateEntries(followUps);
    SetList.push_back(set);
    return set;
  }
  // The set has loaded and become current, showing something or not.
  static void CameUp(const std::shared_ptr<TImageSet>& set, bool showsSomething) {
    CurrentSet = set;
    NoteSetCameUp(set, showsSomething);
  }
  // Whether the set would stay, and what asking logged.
  static bool Holds(const TImageSet& set, std::vector<std::string>* logged = nullptr) {
    ::testing::internal::CaptureStdout();
    const bool holds = HoldsOnEmptySets(set);
    const std::vector<std::string> messages = LoggedMessages(::testing::internal::GetCapturedStdout());
    if (logged) *logged = messages;
    return holds;
  }
};

TEST_F(EmptySets, ARingOfEmptySetsHoldsOnceEverySetInItCameUpEmpty) {
  RootSet->nextSet = SeparateEntries("A");
  const auto a = Set("A", "B");
  const auto b = Set("B", "A");
  CameUp(a, false);
  // B has not come up yet: it may have pictures, so A hands over.
  EXPECT_FALSE(Holds(*a));
  CameUp(b, false);
  std::vector<std::string> logged;
  EXPECT_TRUE(Holds(*b, &logged));
  EXPECT_EQ(logged, std::vector<std::string>{
                        "Nothing moves set B on: neither it nor any set it leads to has anything to show (A, B)"});
  EXPECT_TRUE(HeldOnEmptySets());
  // Asked every frame: the same answer and no more lines.
  for (int frame = 0; frame < 100; ++frame) {
    EXPECT_TRUE(Holds(*b, &logged));
    EXPECT_TRUE(logged.empty());
  }
}

TEST_F(EmptySets, AnEmptySetThatCanReachASetWithSomethingToShowHandsOver) {
  const struct {
    const char* title;
    std::string rootFollowUps, aFollowUps;
    bool holds;
  } cases[] = {
      {"its follow-up showed something", "A", "Shown", false},
      {"one of its follow-ups did", "A", "A, Shown", false},
      {"two steps away", "A", "B", false},
      {"through the root set, for an unknown follow-up", "Shown", "Gone", false},
      {"through the root set, for an empty entry", "Shown", "A, ", false},
      {"only itself, through the root set (a preview)", "A", "", true},
      {"only itself, by name", "Shown", "A", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    FreeAllSets();
    RootSet->nextSet = SeparateEntries(c.rootFollowUps);
    const auto shown = Set("Shown", "A");
    const auto a = Set("A", c.aFollowUps);
    const auto b = Set("B", "Shown");
    CameUp(shown, true);
    CameUp(b, false);
    CameUp(a, false);
    // B came up empty too, but it leads to Shown.
    EXPECT_EQ(Holds(*a), c.holds);
    EXPECT_EQ(HeldOnEmptySets(), c.holds);
  }
}

TEST_F(EmptySets, ASetThatShowedSomethingOrHasNowhereToGoIsNotHeldHere) {
  const auto a = Set("A", "B");
  const auto b = Set("B", "A");
  CameUp(b, false);
  CameUp(a, true);  // clears the record: B's earlier showing no longer counts
  EXPECT_FALSE(Holds(*a));
  EXPECT_FALSE(CameUpEmpty(*b));

  // No follow-up anywhere: the switch stays and says so itself.
  const auto lonely = Set("Lonely", "Nowhere");
  CameUp(lonely, false);
  EXPECT_FALSE(Holds(*lonely));
}

TEST_F(EmptySets, TheHoldIsLoggedOncePerRunOfEmptySetsAndEndsWithTheNextLoad) {
  RootSet->nextSet = SeparateEntries("A");
  const auto a = Set("A", "B");
  const auto b = Set("B", "A");
  const auto shown = Set("Shown", "A");
  CameUp(a, false);
  CameUp(b, false);
  std::vector<std::string> logged;
  ASSERT_TRUE(Holds(*b, &logged));
  EXPECT_EQ(logged.size(), 1u);

  // A switch by hand (Shift+N) loads A: the hold is over until A is asked, which holds again quietly.
  CameUp(a, false);
  EXPECT_FALSE(HeldOnEmptySets());
  EXPECT_TRUE(Holds(*a, &logged));
  EXPECT_TRUE(logged.empty());
  // Held on another set than the current one: the show does not hold.
  CurrentSet = b;
  EXPECT_FALSE(HeldOnEmptySets());

  // A set with something to show starts a new run, whose hold is logged again.
  CameUp(shown, true);
  CameUp(a, false);
  CameUp(b, false);
  EXPECT_TRUE(Holds(*b, &logged));
  EXPECT_EQ(logged.size(), 1u);

  // Freeing the sets forgets everything.
  FreeAllSets();
  EXPECT_FALSE(HeldOnEmptySets());
  EXPECT_FALSE(CameUpEmpty(*b));
}

TEST_F(EmptySets, TheLineNamesAtMostSixSetsOfALargeRing) {
  std::vector<std::shared_ptr<TImageSet>> ring;
  for (int i = 1; i <= 9; ++i) {
    std::string name = "S", next = "S";
    name += std::to_string(i);
    next += std::to_string(i + 1);
    // The last names none: back to S1 through the root set.
    ring.push_back(Set(name, i < 9 ? next : ""));
  }
  RootSet->nextSet = SeparateEntries("S1");
  for (const auto& set : ring) CameUp(set, false);
  std::vector<std::string> logged;
  ASSERT_TRUE(Holds(*ring.back(), &logged));
  EXPECT_EQ(logged, std::vector<std::string>{"Nothing moves set S9 on: neither it nor any set it leads to has "
                                             "anything to show (S1, S2, S3, S4, S5, S6, and 3 more)"});
}

}  // namespace
