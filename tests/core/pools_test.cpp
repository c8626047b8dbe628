// Tests of picture pools: sharing, the eviction order and limits, linking by the links file, refused
// names, shutdown, and the pictures' textures weighed by the memory limit, also on real photographs.
#include "core/pools.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core_globals.h"
#include "core/image_set.h"
#include "core/links_file.h"
#include "core/set_file.h"
#include "core/settings.h"
#include "core/picture_loading.h"
#include "engine/engine.h"
#include "platform/object_memory.h"
#include "support/gl_test_window.h"
#include "support/temp_folder.h"
#include "tests/core/picture_files.h"

namespace {

namespace fs = std::filesystem;
using testpictures::WriteNoisePicture;

// Pools load from "Pictures/" under the current folder: each test runs in a fresh one.
class Pools : public ::testing::Test {
 protected:
  // SetUp checks for GL before it initialises anything. It records home_ before leaving the start
  // folder, so TearDown can go back to it.
  void SetUp() override {
    QV_REQUIRE_GL();
    InitPictureLoading();
    InitElements();
    InitPools();
    home_ = fs::current_path();
    fs::current_path(folder_.Path());
    fs::create_directory("Pictures");
  }
  void TearDown() override {
    // FreeAllPools runs before the count check, so every pool a test leaves behind must bring
    // ElementCount back to zero. PicLimit and MemLimit are globals, so the values tests change are
    // put back to 1000 and 2621440 for the next test.
    FreeAllPools();
    EXPECT_EQ(ElementCount, 0);
    PicLimit = 1000;
    MemLimit = 2621440;
    // home_ is still empty if SetUp stopped before recording it, and then the current folder is
    // left where it is.
    if (!home_.empty()) fs::current_path(home_);
  }

  // A pool folder of count small pictures named 0.png, 1.png ...
  static void MakePoolFolder(const std::string& name, int count) {
    fs::create_directories("Pictures/" + name);
    for (int i = 0; i < count; ++i) {
      WriteNoisePicture("Pictures/" + name + "/" + std::to_string(i) + ".png", 32, 32, FIF_PNG, i);
    }
  }

  // Keeps the list's order, so tests can compare creation and eviction order against an expected
  // vector.
  static std::vector<std::string> Names(const std::list<std::shared_ptr<TElementPool>>& pools) {
    std::vector<std::string> names;
    for (const auto& pool : pools) names.push_back(pool->name);
    return names;
  }

  testsupport::TempFolder folder_;
  fs::path home_;
};

TEST_F(Pools, AreSharedByNameAndBackgroundFlag) {
  MakePoolFolder("beach", 2);
  const auto pictures = GetPool("beach", 0, 0, 1);
  ASSERT_TRUE(pictures);
  EXPECT_EQ(pictures->elements->size(), 2u);
  EXPECT_EQ(pictures->locked, 1) << "a new pool starts locked";
  // A repeated request returns the same pointer. So does a request with another second and fourth
  // argument, so only the name and the third argument pick the pool.
  EXPECT_EQ(GetPool("beach", 0, 0, 1), pictures);
  EXPECT_EQ(GetPool("beach", 3, 0, 0), pictures);

  // The background flag gives a second pool of the same name with its own elements. The folder's 2
  // pictures are then held twice, 4 elements in all.
  const auto backgrounds = GetPool("beach", 0, 1, 1);
  ASSERT_TRUE(backgrounds);
  EXPECT_NE(backgrounds, pictures);
  EXPECT_EQ(backgrounds->background, 1);
  ASSERT_EQ(backgrounds->elements->size(), 2u);
  EXPECT_EQ(backgrounds->elements->front()->background, 1);
  EXPECT_EQ(Names(PoolList), (std::vector<std::string>{"beach", "beach"}));
  EXPECT_EQ(ElementCount, 4);

  // With the fourth argument 0 nothing is made: an unknown name gives nullptr and the list keeps
  // its 2 pools. The missing-folder test asks with 1 instead and gets an empty pool.
  EXPECT_EQ(GetPool("hills", 0, 0, 0), nullptr);
  EXPECT_EQ(PoolList.size(), 2u);
  EXPECT_EQ(PoolsChanged, 1);
}

TEST(PoolNames, CompareWithoutDotStepsRepeatedOrTrailingSeparatorsAndKeepCase) {
  const struct {
    const char* a;
    const char* b;
    bool same;
    const char* key;  // of a
  } cases[] = {
      {"Nature", "Nature", true, "Nature"},
      {"Nature/", "Nature", true, "Nature"},
      {"Nature//", "Nature", true, "Nature"},
      {"Nature\\", "Nature", true, "Nature"},
      {"./Nature", "Nature", true, "Nature"},
      {"Nature/.", "Nature", true, "Nature"},
      {".\\Nature\\.\\", "Nature/", true, "Nature"},
      {"Nature//Sea", "Nature\\Sea", true, "Nature/Sea"},
      {"Nature/./Sea/", "./Nature/Sea", true, "Nature/Sea"},
      {"nature", "Nature", false, "nature"},
      {"Nature/Sea", "Nature", false, "Nature/Sea"},
      {"Natur", "Nature", false, "Natur"},
      {"Nature Sea", "Nature/Sea", false, "Nature Sea"},
      {"Nature ", "Nature", false, "Nature "},
      {"/Nature", "Nature", false, "/Nature"},
      {"\\Nature", "/Nature", true, "/Nature"},
      {"Nature/..", "Nature", false, "Nature/.."},
      {"..", ".", false, ".."},
      {".", "./", true, ""},
  };
  // Each pair is checked both ways round and through PoolKey, so SamePoolName and key equality
  // must agree. The key column gives a's form with dot steps and repeated or trailing separators
  // dropped and back-slashes turned into slashes, while ".." and a leading slash stay.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(SamePoolName(c.a, c.b), c.same);
    EXPECT_EQ(SamePoolName(c.b, c.a), c.same);
    EXPECT_EQ(PoolKey(c.a) == PoolKey(c.b), c.same);
    EXPECT_EQ(PoolKey(c.a), c.key);
  }
}

TEST_F(Pools, EquivalentNamesShareOnePoolLoadedOnceFromTheFolderTheyName) {
  MakePoolFolder("Nature", 2);
  MakePoolFolder("Abstract", 3);
  // Stdout is captured so that the count of "Loading pool" lines shows how often a folder was
  // actually read.
  testing::internal::CaptureStdout();
  const auto nature = GetPool("Nature/", 0, 0, 1);
  ASSERT_TRUE(nature);
  for (const char* name : {"Nature", "Nature//", "./Nature", "Nature/.", "Nature\\"}) {
    EXPECT_EQ(GetPool(name, 0, 0, 1), nature) << name;
  }
  // A back-slash separates folders too: the folder is found, not taken for a missing one.
  const auto abstract = GetPool("Abstract\\", 0, 0, 1);
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(abstract && abstract->elements);
  EXPECT_EQ(abstract->elements->size(), 3u);
  EXPECT_EQ(GetPool("./Abstract", 0, 0, 0), abstract);
  // A pool keeps the spelling of the request that made it, not the key it is found by.
  EXPECT_EQ(Names(PoolList), (std::vector<std::string>{"Nature/", "Abstract\\"})) << "named as first asked for";
  EXPECT_EQ(nature->elements->size(), 2u);
  EXPECT_EQ(ElementCount, 5);
  // Two lines for the seven requests: Nature and Abstract are each read from disk once.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;  // one "Loading pool" line each
  EXPECT_EQ(GetPool("nature", 0, 0, 0), nullptr) << "names compare case-sensitively";

  // Sets that name the pool any of these ways share it, count as its users, and lock it.
  std::vector<std::shared_ptr<TImageSet>> sets;
  // SeparateEntries splits a set's line into pool entries. "Other, Nature\\" names a second pool
  // as well and still counts as using Nature.
  for (const char* line : {"Nature/", "./Nature", "Nature/.", "Other, Nature\\"}) {
    const std::shared_ptr<TImageSet> set = TImageSet::New();
    set->picturePath = SeparateEntries(line);
    EXPECT_EQ(set->UsingPool(*nature), 1) << line;
    // The second argument asks for background pools, and these sets name Nature only as a picture
    // pool.
    EXPECT_EQ(set->IncludesPool("Nature", 1), 0) << "not as backgrounds";
    sets.push_back(set);
  }
  // The lock is cleared first, so the check after SetPoolLocks shows that the set locked it. The
  // unchanged list size shows the lookup made no new pool.
  nature->locked = 0;
  sets[1]->SetPoolLocks(1);
  EXPECT_EQ(nature->locked, 1);
  EXPECT_EQ(PoolList.size(), 2u) << "locking looks pools up without making new ones";
  for (const auto& set : sets) {
    // Each set's sprites start with the pool's own first element, the same object for all four
    // sets, so no pictures are copied or reloaded.
    set->LoadPools(0);
    ASSERT_GE(set->sprites.size(), 2u);
    EXPECT_EQ(set->sprites.front(), nature->elements->front());
  }
  EXPECT_EQ(ElementCount, 5) << "loaded once for all the sets";
  for (const auto& set : sets) set->UnloadPools();
}

TEST_F(Pools, AMissingFolderGivesAnEmptyPool) {
  testing::internal::CaptureStdout();
  const auto pool = GetPool("nowhere", 0, 0, 1);
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(pool && pool->elements);
  EXPECT_TRUE(pool->elements->empty());
  // The log line pads the name and adds the background flag; an empty folder adds a second line.
  EXPECT_NE(log.find("Loading pool: nowhere     bg: 0"), std::string::npos) << log;
  EXPECT_NE(log.find("Pool nowhere is empty"), std::string::npos) << log;
}

// Five pools of 2 pictures hold 10 against a limit of 11. Eviction starts once 10 plus the
// incoming count exceeds 11. Incoming 2 makes 12, so one pool goes. The candidates are pools in no
// set first, and among them the lowest loadTime: p2 and p3 tie at 20, and p2 was made first.
// Incoming 8 makes 18, so 8 pictures must go, and that takes p0 too despite its set. The locked
// pool is never taken.
TEST_F(Pools, EvictFewestUsersFirstThenTheQuickestToLoad) {
  struct PoolSetup {
    const char* name;
    int inSets, loadTime, locked;
  };
  // Each pool holds 2 pictures: 10 loaded against a limit of 11.
  const PoolSetup pools[] = {
      {"p0", 1, 10, 0}, {"p1", 0, 30, 0}, {"p2", 0, 20, 0}, {"p3", 0, 20, 0}, {"locked", 0, 0, 1},
  };
  const struct {
    int incoming;
    std::vector<std::string> evicted;
  } cases[] = {
      {1, {}},
      {2, {"p2"}},
      {4, {"p2", "p3"}},
      {7, {"p2", "p3", "p1"}},
      {8, {"p2", "p3", "p1", "p0"}},
      {100, {"p2", "p3", "p1", "p0"}},  // the locked pool stays even over the limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.incoming);
    // The previous round's FreeAllPools emptied the lists, so each round makes the five pools
    // afresh and then overwrites their counters and lock.
    for (const auto& setup : pools) {
      MakePoolFolder(setup.name, 2);
      const auto pool = GetPool(setup.name, 0, 0, 1);
      pool->inSets = setup.inSets;
      pool->loadTime = setup.loadTime;
      pool->locked = setup.locked;
    }
    PicLimit = 11;
    MemLimit = int64_t{1} << 40;  // only the picture count matters here
    ASSERT_EQ(ElementCount, 10);
    EvictPools(c.incoming, 0);
    EXPECT_EQ(Names(FreedPoolList), c.evicted);
    // An evicted pool moves to FreedPoolList with its elements released. The pool object itself is
    // kept, so the two lists still hold 5 pools between them.
    for (const auto& pool : FreedPoolList) EXPECT_EQ(pool->elements, nullptr);
    EXPECT_EQ(PoolList.size() + FreedPoolList.size(), 5u);
    PicLimit = 1000;
    FreeAllPools();
  }
}

TEST_F(Pools, MemoryOverTheLimitEvictsButIncomingBytesRaiseIt) {
  MakePoolFolder("a", 1);
  MakePoolFolder("b", 1);
  for (const char* name : {"a", "b"}) {
    const auto pool = GetPool(name, 0, 0, 1);
    pool->locked = 0;
    // Both pools are unlocked and tie on loadTime, so the eviction order shows creation order, a
    // before b.
    pool->loadTime = 5;  // a tie: the first created goes first
  }
  const int64_t now = platform::AllocatedObjectBytes();
  // Half the current allocation, so memory alone is over the limit without any picture count.
  MemLimit = now / 2;

  PicLimit = 0;  // turns eviction off, also for memory
  EvictPools(0, 0);
  EXPECT_TRUE(FreedPoolList.empty());

  PicLimit = 1000;
  EvictPools(0, now);  // the limit is MemLimit + the incoming bytes
  EXPECT_TRUE(FreedPoolList.empty());
  // With no incoming bytes the allocation stays above the limit, so every unlocked pool goes, in
  // creation order.
  EvictPools(0, 0);
  EXPECT_EQ(Names(FreedPoolList), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Pools, IncomingBytesBeyondTwoGigabytesDoNotWrap) {
  // 32 entries at the largest texture side come to 32 x 4096 x 4096 x 4 bytes, 2 GiB: in 32 bits the
  // raised limit wraps negative and every unlocked pool goes.
  ASSERT_EQ(MaxTextureSide(6), 4096);
  MakePoolFolder("small", 1);
  GetPool("small", 0, 0, 1)->locked = 0;
  // One MiB below the current allocation: over the limit with no incoming bytes, but under it once
  // the incoming bytes are added.
  MemLimit = platform::AllocatedObjectBytes() - (int64_t{1} << 20);
  EvictPools(0, int64_t{32} * 4096 * 4096 * 4);
  EXPECT_TRUE(FreedPoolList.empty());
  EvictPools(0, 0);
  // The same pool goes as soon as no incoming bytes raise the limit, which shows the earlier call
  // kept it only because of the raise.
  EXPECT_EQ(Names(FreedPoolList), (std::vector<std::string>{"small"}));
}

TEST_F(Pools, TheLargestMemoryLimitEvictsNothing) {
  // Line 9 at 1e30 MB or more gives the largest limit; adding the incoming bytes to it overflowed
  // and evicted every unlocked pool at each load.
  MakePoolFolder("kept", 1);
  GetPool("kept", 0, 0, 1)->locked = 0;
  // MemoryLimitBytes clamps the huge megabyte count to the int64 maximum. The pool must then
  // survive both with 40 x 512 x 512 x 4 = 41943040 incoming bytes and with none.
  MemLimit = MemoryLimitBytes(1e30f);
  ASSERT_EQ(MemLimit, std::numeric_limits<int64_t>::max());
  EvictPools(0, int64_t{40} * 512 * 512 * 4);
  EvictPools(0, 0);
  EXPECT_TRUE(FreedPoolList.empty());
}

TEST_F(Pools, NamesThatLeaveThePicturesFolderAreRefused) {
  MakePoolFolder("inside", 1);
  fs::create_directories("outside");
  WriteNoisePicture("outside/secret.png", 32, 32);
  const std::string absolute = fs::absolute("outside").string();
  // The names reach outside Pictures/ by parent steps, an absolute path, a back-slash parent step,
  // a drive letter or ".." alone. Each gives an empty pool and a log line.
  for (const std::string& name : {std::string("../outside"), std::string("inside/../../outside"), absolute,
                                  std::string("..\\outside"), std::string("C:/outside"), std::string("..")}) {
    SCOPED_TRACE(name);
    // "../outside" and "..\\outside" name the same pool: each name is looked at afresh.
    FreeAllPools();
    testing::internal::CaptureStdout();
    const auto pool = GetPool(name, 0, 0, 1);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(pool && pool->elements);
    EXPECT_TRUE(pool->elements->empty());
    EXPECT_NE(log.find("Pool name leaves Pictures/, not loaded: " + name), std::string::npos) << log;
  }
  // outside/secret.png exists, yet no request loaded it.
  EXPECT_EQ(ElementCount, 0);
  // Dots inside a name, a run of three dots, or a trailing dot step do not leave the folder.
  for (const char* name : {"inside", "inside/.", "a..b", "..."}) EXPECT_TRUE(PoolNameStaysInside(name)) << name;
}

TEST_F(Pools, AnEvictedPoolIsNotFreedAgainAtShutdown) {
  MakePoolFolder("gone", 2);
  MakePoolFolder("kept", 1);
  // "gone" is unlocked with 2 pictures and "kept" stays locked with 1. Against a limit of 2, the 3
  // loaded pictures force out "gone" only.
  GetPool("gone", 0, 0, 1)->locked = 0;
  GetPool("kept", 0, 0, 1);
  PicLimit = 2;
  MemLimit = int64_t{1} << 40;
  EvictPools(0, 0);
  ASSERT_EQ(Names(FreedPoolList), (std::vector<std::string>{"gone"}));
  PoolList.push_back(FreedPoolList.front());  // even listed again, it is freed once

  testing::internal::CaptureStdout();
  // FreeAllPools skips the evicted pool even though it sits in PoolList again, and logs the locked
  // one with a warning line. It empties both lists.
  FreeAllPools();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log.find("Freeing pool: gone"), std::string::npos) << log;
  EXPECT_NE(log.find("Freeing pool: kept     bg: 0"), std::string::npos);
  EXPECT_NE(log.find(" - Freeing LOCKED POOL!"), std::string::npos);
  EXPECT_TRUE(PoolList.empty());
  EXPECT_TRUE(FreedPoolList.empty());
  EXPECT_EQ(ElementCount, 0);
}

// ---- Links ---------------------------------------------------------------------------------------

class PoolLinks : public Pools {
 protected:
  // A pool of a.png .. e.png with the given links file.
  std::shared_ptr<TElementPool> LinkedPool(const std::string& linksText, std::string* log = nullptr) {
    fs::create_directories("Pictures/linked");
    for (const char* name : {"a", "b", "c", "d", "e"}) {
      WriteNoisePicture(std::string("Pictures/linked/") + name + ".png", 32, 32);
    }
    // The links file is read as lines taken in pairs, parent then child, matched against the
    // pool's picture names.
    std::ofstream("Pictures/linked/links.qvl", std::ios::binary) << linksText;
    testing::internal::CaptureStdout();
    auto pool = GetPool("linked", 0, 0, 1);
    const std::string output = testing::internal::GetCapturedStdout();
    if (log) *log = output;
    // elements_ maps each sprite's name to its element. The raw pointers stay valid while PoolList
    // holds the pool, even after the returned pointer is dropped.
    for (const auto& element : *pool->elements) elements_[EntityName(element->sprite)] = element.get();
    return pool;
  }
  std::string ChildOf(const std::string& name) {
    const TElement* child = elements_.at(name)->childElement;
    // An empty string stands for no child, so tests can compare names directly.
    return child ? EntityName(child->sprite) : "";
  }
  std::string ParentOf(const std::string& name) {
    const TElement* parent = elements_.at(name)->parentElement;
    return parent ? EntityName(parent->sprite) : "";
  }
  std::map<std::string, TElement*> elements_;
};

TEST_F(PoolLinks, LinkParentsToChildrenAndIgnoreTheOddLastLine) {
  // The pairs are a->b and c->d, with \r\n endings read like \n. e.png is left without a partner
  // and gets no link.
  LinkedPool("a.png\nb.png\nc.png\r\nd.png\r\ne.png\n");
  EXPECT_EQ(ChildOf("a.png"), "b.png");
  EXPECT_EQ(ParentOf("b.png"), "a.png");
  EXPECT_EQ(ChildOf("c.png"), "d.png");
  EXPECT_EQ(ChildOf("e.png"), "");
  EXPECT_EQ(ParentOf("e.png"), "");
  EXPECT_EQ(elements_.at("a.png")->ChildCount(), 1);
}

TEST_F(PoolLinks, IgnoreSelfLinksUnknownNamesAndBackgroundPools) {
  std::string log;
  // Taken in pairs, the lines give a->a, b->missing, missing->c, a blank pair, blank->b and
  // c->blank. Each skipped pair is logged, except the blank pair.
  LinkedPool("a.png\na.png\nb.png\nmissing.png\nmissing.png\nc.png\n\n\n\nb.png\nc.png\n", &log);
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    EXPECT_EQ(ChildOf(name), "") << name;
    EXPECT_EQ(ParentOf(name), "") << name;
  }
  // Each skipped pair says why; the blank pair is only spacing.
  for (const char* line : {"Link skipped, a picture cannot be linked to itself: a.png -> a.png",
                           "Link skipped, no picture of the pool is named missing.png: b.png -> missing.png",
                           "Link skipped, no picture of the pool is named missing.png: missing.png -> c.png",
                           "Link skipped, a name is missing:  -> b.png", "Link skipped, a name is missing: c.png -> "}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_EQ(log.find(":  -> \n"), std::string::npos) << log;
  std::ofstream("Pictures/linked/links.qvl", std::ios::binary) << "a.png\nb.png\n";
  // The links file now holds a valid pair, yet a background pool of the same folder links nothing.
  const auto backgrounds = GetPool("linked", 0, 1, 1);
  for (const auto& element : *backgrounds->elements) EXPECT_EQ(element->childElement, nullptr);
}

TEST_F(PoolLinks, ALaterLinkOfTheSameParentReplacesItsChild) {
  // a->b and then a->c: a's child becomes c, while b's parentElement still points at a.
  LinkedPool("a.png\nb.png\na.png\nc.png\n");
  EXPECT_EQ(ChildOf("a.png"), "c.png");
  EXPECT_EQ(ParentOf("b.png"), "a.png") << "the former child keeps its parent";
}

TEST_F(PoolLinks, ALinkThatWouldCloseALoopIsSkippedWithALogLine) {
  const struct {
    std::string links;
    std::string skipped;  // "parent -> child"
  } cases[] = {
      {"a.png\nb.png\nb.png\nc.png\nc.png\nb.png\n", "c.png -> b.png"},
      {"a.png\nb.png\nb.png\na.png\n", "b.png -> a.png"},
      {"a.png\nb.png\nb.png\nc.png\nc.png\na.png\n", "c.png -> a.png"},
      // d's old child b keeps pointing down at it after e takes b over; b -> d would loop d, b, d ...
      {"d.png\nb.png\ne.png\nb.png\nb.png\nd.png\n", "b.png -> d.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.links);
    std::string log;
    LinkedPool(c.links, &log);
    EXPECT_NE(log.find("Link skipped, it would make a loop: " + c.skipped), std::string::npos) << log;
    for (const auto& [name, element] : elements_) {
      EXPECT_LE(element->ChildCount(), 4) << name;  // finite, so no loop below
      EXPECT_LE(element->ParentCount(), 4) << name;
      // With 5 pictures, a count above 4 or a null top parent could only come from a loop.
      EXPECT_NE(element->TopParentElement(), nullptr);
    }
    // The pool is freed and the map cleared, so the next case's GetPool reads its new links file
    // instead of finding the old pool.
    FreeAllPools();
    elements_.clear();
  }
}

// ---- Memory: the pictures' textures count against the limit ---------------------------------------

TEST_F(Pools, PictureTexturesCountAsObjectMemoryUntilThePoolIsFreed) {
  fs::create_directories("Pictures/cards");
  // Four 256 x 128 pictures hold vramsize 4 x 256 x 128 x 4 = 524288 bytes. The pool's other
  // objects must add less than 64 KiB = 65536 bytes.
  for (int i = 0; i < 4; ++i) WriteNoisePicture("Pictures/cards/" + std::to_string(i) + ".png", 256, 128, FIF_PNG, i);
  const int64_t before = platform::AllocatedObjectBytes();
  const auto pool = GetPool("cards", 3, 0, 1);
  ASSERT_EQ(pool->elements->size(), 4u);
  int64_t textures = 0;
  for (const auto& element : *pool->elements) textures += element->vramsize;
  ASSERT_EQ(textures, 4 * 256 * 128 * 4);
  const int64_t loaded = platform::AllocatedObjectBytes();
  EXPECT_GE(loaded - before, textures);
  EXPECT_LT(loaded - before, textures + (64 << 10)) << "cards, sprites and brushes are small beside them";

  FreeAllPools();
  // Freeing the pool gives back at least the texture bytes.
  EXPECT_GE(loaded - platform::AllocatedObjectBytes(), textures);
}

// Two pools of real photographs shown by two sets in turn, as a kiosk does: a pool is locked while
// its set is on show and unlocked when the set is left.
TEST_F(Pools, TheMemoryLimitEvictsALeftPoolOnlyWhenItsPicturesDoNotFit) {
  const fs::path photos = "/usr/share/backgrounds/mate/nature";
  if (!fs::is_directory(photos)) GTEST_SKIP() << "no photographs at " << photos;
  int copied = 0;
  for (const auto& entry : fs::directory_iterator(photos)) {
    if (entry.path().extension() != ".jpg") continue;
    // Files alternate between pools, even-numbered copies to "two" and odd ones to "one". So "one"
    // holds copied / 2, rounded down.
    const std::string pool = copied % 2 ? "one" : "two";
    fs::create_directories("Pictures/" + pool);
    fs::copy_file(entry.path(), "Pictures/" + pool + "/" + entry.path().filename().string());
    ++copied;
  }
  ASSERT_GE(copied, 8);
  const struct {
    const char* what;
    int64_t limit;
    int loads;    // of 8 shows
    int evicted;
  } cases[] = {
      // Half a dozen photographs alone hold more than the default 2.5 MB: the left pool goes each time.
      {"the default limit", 2621440, 8, 7},
      {"a limit that holds both pools", int64_t{256} << 20, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemLimit = c.limit;
    // last keeps each set's previous pool pointer. A new pointer means the pool was evicted and
    // made afresh, which counts as a load.
    std::shared_ptr<TElementPool> last[2];
    int loads = 0;
    for (int round = 0; round < 4; ++round) {
      for (int set = 0; set < 2; ++set) {
        const auto pool = GetPool(set ? "one" : "two", TextureQuality, 0, 1);
        loads += pool != last[set] ? 1 : 0;
        last[set] = pool;
        // The pool on show is locked and in a set only while EvictPools runs. The other pool is
        // then unlocked and the only one eviction can take.
        pool->locked = 1;
        pool->inSets = 1;
        ASSERT_FALSE(pool->elements->empty());
        EvictPools(0, 0);
        pool->locked = 0;
      }
    }
    EXPECT_EQ(loads, c.loads);
    EXPECT_EQ(static_cast<int>(FreedPoolList.size()), c.evicted);
    // Each show ends with "one" or "two" on show; the last show is "one", so under the small limit
    // only "one"'s copied / 2 elements remain.
    EXPECT_EQ(ElementCount, c.evicted ? copied / 2 : copied) << "only the pool on show is left, or both";
    FreeAllPools();
  }
}

}  // namespace
