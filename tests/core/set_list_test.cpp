// Tests of the set list: the list helpers, follow-up reading, freeing all sets and the pool recount.
#include "core/set_list.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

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

}  // namespace
