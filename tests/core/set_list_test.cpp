// Tests of the set list: the list helpers, follow-up reading, freeing all sets and the pool recount.
#include "core/set_list.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/image_set.h"
#include "core/pools.h"
#include "core/set_file.h"
#include "platform/clock.h"
#include "support/temp_folder.h"
#include "support/log_lines.h"

namespace {

using testsupport::CountOf;
using testsupport::LoggedMessages;

namespace fs = std::filesystem;

std::list<std::string> Letters(const std::string& letters) {
  std::list<std::string> list;
  for (const char letter : letters) list.emplace_back(1, letter);
  return list;
}

std::string Joined(const std::list<std::string>& list) {
  std::string text;
  for (const std::string& item : list) text += item;
  return text;
}

TEST(ShuffleList, ShortListsKeepTheirOrder) {
  for (int seed = 0; seed < 20; ++seed) {
    platform::SeedRnd(seed);
    std::list<std::string> none;
    ShuffleList(none);
    EXPECT_TRUE(none.empty());
    std::list<std::string> one = Letters("a");
    ShuffleList(one);
    EXPECT_EQ(Joined(one), "a");
    // The first moves behind the second, then the second behind the first.
    std::list<std::string> two = Letters("ab");
    ShuffleList(two);
    EXPECT_EQ(Joined(two), "ab");
  }
}

TEST(ShuffleList, ThreeObjectsEndInOneOfTheFourReachableOrders) {
  // Each object moves once, in the first order, to just behind one of the others; "c" can never
  // lead, and "a", "c", "b" ... are the only other results.
  const std::set<std::string> reachable = {"abc", "acb", "bac", "bca"};
  std::map<std::string, int> seen;
  for (int seed = 0; seed < 400; ++seed) {
    platform::SeedRnd(seed);
    std::list<std::string> list = Letters("abc");
    ShuffleList(list);
    ++seen[Joined(list)];
  }
  for (const auto& [order, count] : seen) EXPECT_TRUE(reachable.contains(order)) << order;
  EXPECT_EQ(seen.size(), reachable.size());
}

TEST(ShuffleList, KeepsEveryObjectOfALongList) {
  platform::SeedRnd(7);
  std::list<std::shared_ptr<int>> list;
  for (int i = 0; i < 50; ++i) list.push_back(std::make_shared<int>(i));
  const std::list<std::shared_ptr<int>> before = list;
  ShuffleList(list);
  EXPECT_NE(list, before);
  std::multiset<int> values;
  for (const auto& item : list) values.insert(*item);
  std::multiset<int> expected;
  for (int i = 0; i < 50; ++i) expected.insert(i);
  EXPECT_EQ(values, expected);
}

// The moves written out over the list itself, searched entry by entry: the order ShuffleList must
// give for the same draws, equal objects included.
template <typename T>
std::list<T> ShuffledByListMoves(std::list<T> list) {
  if (list.size() <= 1) return list;
  const std::vector<T> order(list.begin(), list.end());
  for (const T& object : order) {
    list.erase(std::find(list.begin(), list.end(), object));
    const int drawn = platform::Rand(1, static_cast<int>(list.size()));
    const T behind = *std::next(list.begin(), drawn - 1);
    list.insert(std::next(std::find(list.begin(), list.end(), behind)), object);
  }
  return list;
}

// The moves as ShuffleList made them before it kept its places in a tree: numbers in an array,
// searched and shifted entry by entry.
template <typename T>
std::list<T> ShuffledByArrayMoves(std::list<T> list) {
  if (list.size() <= 1) return list;
  std::vector<T> values;
  std::vector<int> numbers;
  std::unordered_map<T, int> numberOf;
  for (const T& object : list) {
    const auto [entry, fresh] = numberOf.try_emplace(object, static_cast<int>(values.size()));
    if (fresh) values.push_back(object);
    numbers.push_back(entry->second);
  }
  const std::vector<int> order = numbers;
  for (const int number : order) {
    numbers.erase(std::find(numbers.begin(), numbers.end(), number));
    const int drawn = platform::Rand(1, static_cast<int>(numbers.size()));
    const int behind = numbers[drawn - 1];
    numbers.insert(std::find(numbers.begin(), numbers.end(), behind) + 1, number);
  }
  auto place = list.begin();
  for (const int number : numbers) *place++ = values[number];
  return list;
}

TEST(ShuffleList, RandomListsWithRepeatsGiveTheMovesOrderForTheSameDraws) {
  // Lists of 0 to 300 objects over alphabets of 1 to 40 letters: from all equal to nearly all
  // different. The draws after the shuffle show that it took exactly as many as the moves.
  std::mt19937 sizes(2024);
  for (int round = 0; round < 400; ++round) {
    const int length = round < 10 ? round : static_cast<int>(sizes() % 301);
    const int alphabet = 1 + static_cast<int>(sizes() % 40);
    std::list<std::string> list;
    for (int i = 0; i < length; ++i) list.push_back(std::to_string(sizes() % static_cast<unsigned>(alphabet)));
    SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(length) + " objects of " +
                 std::to_string(alphabet));
    platform::SeedRnd(round);
    const std::list<std::string> expected = ShuffledByListMoves(list);
    const int nextDraw = platform::Rand(0, 1 << 30);
    platform::SeedRnd(round);
    ASSERT_EQ(ShuffledByArrayMoves(list), expected);
    platform::SeedRnd(round);
    ShuffleList(list);
    ASSERT_EQ(list, expected);
    EXPECT_EQ(platform::Rand(0, 1 << 30), nextDraw);
  }
}

TEST(ShuffleList, CardsHeldTwiceMoveAsTheListMovesThem) {
  // The same card listed again (a set naming a picture twice) is one object in two places.
  std::vector<std::shared_ptr<int>> cards;
  for (int i = 0; i < 30; ++i) cards.push_back(std::make_shared<int>(i));
  std::mt19937 picks(5);
  for (int seed = 0; seed < 40; ++seed) {
    std::list<std::shared_ptr<int>> list;
    for (int i = 0; i < 120; ++i) list.push_back(cards[picks() % cards.size()]);
    platform::SeedRnd(seed);
    const std::list<std::shared_ptr<int>> expected = ShuffledByListMoves(list);
    platform::SeedRnd(seed);
    ShuffleList(list);
    EXPECT_EQ(list, expected) << "seed " << seed;
  }
}

TEST(ShuffleList, GivesTheOrderOfTheMovesMadeOnTheListItself) {
  for (const char* letters : {"abcdefgh", "abacabad", "aaab", "zzzz"}) {
    for (int seed = 0; seed < 50; ++seed) {
      platform::SeedRnd(seed);
      const std::list<std::string> expected = ShuffledByListMoves(Letters(letters));
      platform::SeedRnd(seed);
      std::list<std::string> list = Letters(letters);
      ShuffleList(list);
      EXPECT_EQ(Joined(list), Joined(expected)) << letters << " seed " << seed;
    }
  }
}

TEST(ListHelpers, AppendAllSkipsNullAndRemoveAllTakesTheFirstEqualEntry) {
  const auto a = std::make_shared<int>(1), b = std::make_shared<int>(2), c = std::make_shared<int>(3);
  std::list<std::shared_ptr<int>> to = {a};
  AppendAll(std::list<std::shared_ptr<int>>{b, nullptr, c}, to);
  EXPECT_EQ(to, (std::list<std::shared_ptr<int>>{a, b, c}));
  AppendAll(to, to);
  EXPECT_EQ(to, (std::list<std::shared_ptr<int>>{a, b, c, a, b, c}));

  RemoveAll(std::list<std::shared_ptr<int>>{a, c}, to);
  EXPECT_EQ(to, (std::list<std::shared_ptr<int>>{b, a, b, c}));
  RemoveAll(to, to);
  EXPECT_TRUE(to.empty());
}

// The messages of the log lines written to the console, without the memory figure in front.

// Works in a fresh folder with a "Sets/" folder, as the programs do in theirs.
class FollowUpSets : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    fs::create_directories(fs::path(folder_.Path()) / "Sets" / "sub");
    fs::current_path(folder_.Path());
    FreeAllSets();
  }
  void TearDown() override {
    FreeAllSets();
    fs::current_path(home_);
  }

  // A set file that holds nothing but its follow-up line (and 0 seconds, no timer, said as a number).
  void WriteSet(const std::string& name, const std::string& followUps) {
    folder_.Write("Sets/" + name + ".set", "\n\n\n0\n" + followUps + "\n0\n");
  }

  std::vector<std::string> ReadFollowUps(const std::string& followUps) {
    const std::shared_ptr<TImageSet> start = TImageSet::New();
    start->name = "Tools";
    start->nextSet = SeparateEntries(followUps);
    ::testing::internal::CaptureStdout();
    LoadNextSets(*start);
    return LoggedMessages(::testing::internal::GetCapturedStdout());
  }

  std::vector<std::string> ListedNames() const {
    std::vector<std::string> names;
    for (const auto& set : SetList) names.push_back(set->name);
    return names;
  }

  testsupport::TempFolder folder_;
  fs::path home_;
};

TEST_F(FollowUpSets, EachNameIsReadOnceDepthFirst) {
  WriteSet("A", "B, A");  // names itself and a set that names it back
  WriteSet("B", "A,C");
  WriteSet("C", "C");
  const std::vector<std::string> messages = ReadFollowUps("A,B,A");
  EXPECT_EQ(messages, (std::vector<std::string>{"Added Set: A", "Added Set: B", "Added Set: C"}));
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(FollowUpSets, ASetThatNamesItselfThroughASubFolderIsReadOnce) {
  // The set is named "x" once read, so its request "sub/x" never equals a stored name.
  WriteSet("sub/x", "sub/x, sub/y");
  WriteSet("sub/y", "sub/x");
  const std::vector<std::string> messages = ReadFollowUps("sub/x");
  EXPECT_EQ(messages, (std::vector<std::string>{"Added Set: x", "Added Set: y"}));
  ASSERT_EQ(ListedNames(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(FindSet("sub/y"), SetList.back().get());
  EXPECT_EQ(FindSet("y"), SetList.back().get());
  EXPECT_EQ(FindSet("sub/z"), nullptr);
}

TEST_F(FollowUpSets, TheRootSetsOwnNameIsReadAgainFromSets) {
  WriteSet("Tools", "");
  const std::vector<std::string> messages = ReadFollowUps("Tools");
  EXPECT_EQ(messages, (std::vector<std::string>{"Added Set: Tools"}));
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Tools"}));
}

TEST_F(FollowUpSets, AFileThatCannotBeReadIsNamedWithWhyOncePerNameAndLeftOutOfTheList) {
  fs::create_directory("Sets/Folder.set");
  fs::create_symlink("Loop.set", "Sets/Loop.set");
  WriteSet("Good", "Gone, Folder");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"Gone", "it does not exist"},
      {"Folder", "it is a folder"},
      {"Loop", "Too many levels of symbolic links"},
  };
  // Each is named twice, and Good names two of them again.
  const std::vector<std::string> messages = ReadFollowUps("Gone, Gone, Folder, Loop, Good, Folder, Loop");
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Good"}));
  EXPECT_EQ(CountOf(messages, "Added Set: "), 3);
  EXPECT_EQ(messages.size(), 7u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = std::string("Follow-up set ") + c.name + " of set Tools is left out: Sets/" + c.name +
                             ".set cannot be read (" + c.reason + ")";
    EXPECT_EQ(CountOf(messages, line), 1);
    // Said beside the line of the set that it is about.
    const auto said = std::find(messages.begin(), messages.end(), line);
    ASSERT_NE(said, messages.end());
    ASSERT_NE(said, messages.begin());
    EXPECT_EQ(*(said - 1), "Added Set: ");
    EXPECT_EQ(FindSet(c.name), nullptr);
  }
}

// A file without read permission, read by a user whom the permission binds: the superuser reads it
// anyway, so a test run as root reads in a child that has become nobody.
TEST_F(FollowUpSets, AFileWithoutReadPermissionIsSaidToBe) {
  WriteSet("Locked", "");
  fs::permissions("Sets/Locked.set", fs::perms::none);
  fs::permissions(folder_.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions("Sets", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
        // The log's console lines go where the parent reads the child's output.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        const std::shared_ptr<TImageSet> start = TImageSet::New();
        start->name = "Tools";
        start->nextSet = SeparateEntries("Locked");
        LoadNextSets(*start);
        std::fflush(stdout);
        _exit(SetList.empty() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0),
      "Added Set: \n.*Follow-up set Locked of set Tools is left out: Sets/Locked.set cannot be read \\(Permission "
      "denied\\)");
}

TEST_F(FollowUpSets, NamesThatLeaveSetsAreRefused) {
  // Each of these would reach a set file outside "Sets/".
  folder_.Write("outside.set", "\n\n\n\n\n");
  WriteSet("ok", "");
  const std::vector<std::string> messages = ReadFollowUps("../outside,/etc/passwd,ok,sub/../../outside");
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"ok"}));
  EXPECT_EQ(CountOf(messages, "Added Set: ok"), 1);
  EXPECT_EQ(CountOf(messages, "Refused follow-up set ../outside of set Tools: the name leaves Sets/"), 1);
  EXPECT_EQ(CountOf(messages, "Refused follow-up set /etc/passwd of set Tools: the name leaves Sets/"), 1);
  EXPECT_EQ(CountOf(messages, "Refused follow-up set sub/../../outside of set Tools: the name leaves Sets/"), 1);
  EXPECT_EQ(messages.size(), 4u);
}

TEST_F(FollowUpSets, FreeAllSetsLeavesAFreshRootAndNothingCurrent) {
  WriteSet("A", "");
  ReadFollowUps("A");
  const std::shared_ptr<TImageSet> oldRoot = RootSet;
  oldRoot->name = "Tools";
  CurrentSet = SetList.front();
  FreeAllSets();
  EXPECT_EQ(CurrentSet, nullptr);
  EXPECT_TRUE(SetList.empty());
  ASSERT_NE(RootSet, nullptr);
  EXPECT_NE(RootSet, oldRoot);
  EXPECT_EQ(RootSet->name, "");
  EXPECT_TRUE(RootSet->sprites.empty());
  // Requests are forgotten with the sets: the next show reads its follow-ups again.
  EXPECT_EQ(ReadFollowUps("A"), (std::vector<std::string>{"Added Set: A"}));
}

TEST(RecountPoolUse, UnloadsTheSetsOfAnEvictedPoolAndCountsEachPoolsUsers) {
  FreeAllSets();
  auto pool = [](const std::string& name, int background) {
    auto made = std::make_shared<TElementPool>();
    made->name = name;
    made->background = background;
    return made;
  };
  auto set = [](const std::string& pictures, const std::string& backgrounds) {
    const std::shared_ptr<TImageSet> made = TImageSet::New();
    made->picturePath = SeparateEntries(pictures);
    made->backgroundPath = SeparateEntries(backgrounds);
    made->imagesLoaded = 1;
    made->sprites.push_back(std::make_shared<TElement>());
    SetList.push_back(made);
    return made;
  };
  const auto usesEvicted = set("Beach, City", "Sky");
  const auto usesOthers = set("City", "Beach");  // "Beach" as backgrounds is another pool
  const auto beach = pool("Beach", 0), city = pool("City", 0), sky = pool("Sky", 1);
  RootSet->picturePath = "City";  // the root set is never counted
  PoolList = {city, sky};
  FreedPoolList = {beach};
  PoolsChanged = 1;

  RecountPoolUse();
  EXPECT_EQ(usesEvicted->imagesLoaded, 0);
  EXPECT_TRUE(usesEvicted->sprites.empty());
  EXPECT_EQ(usesOthers->imagesLoaded, 1);
  EXPECT_EQ(usesOthers->sprites.size(), 1u);
  EXPECT_TRUE(FreedPoolList.empty());
  EXPECT_EQ(city->inSets, 2);
  EXPECT_EQ(sky->inSets, 1);

  PoolList.clear();
  FreeAllSets();
}

}  // namespace
