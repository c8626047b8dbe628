// The list of display sets with its root and current set, the reading of follow-up sets, the freeing
// of all sets, the recount of pool users, and the list helpers that sets and set generation share.
#pragma once

#include <algorithm>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"

class TImageSet;

// Every display set but the root set, in the order read or generated.
extern std::list<std::shared_ptr<TImageSet>> SetList;
// The root ("toolset") set; never in SetList. Made by InitImageSets and again by FreeAllSets.
extern std::shared_ptr<TImageSet> RootSet;
// The set on show, or null.
extern std::shared_ptr<TImageSet> CurrentSet;

// Creates the empty root set, once. Returns 0.
int InitImageSets();
// Reads the follow-up sets of a set, depth first, each requested name once ("Added Set: " logged
// per set read). Names that would leave "Sets/" are refused with a log line. Returns 0.
int LoadNextSets(TImageSet& set);
// Frees every set (the root set's elements too) and makes a fresh root set; CurrentSet is null after.
// Returns 0.
int FreeAllSets();
// Unloads the sets that used an evicted pool and counts every pool's users. Returns 0.
int RecountPoolUse();
// The first set of SetList with this name, else the set that LoadNextSets read for this requested name
// (a follow-up "sub/x" is named "x" once read); null when there is none.
TImageSet* FindSet(const std::string& name);

// Appends every object of from that is not null to the end of to, in order.
template <typename T>
void AppendAll(const std::list<std::shared_ptr<T>>& from, std::list<std::shared_ptr<T>>& to) {
  if (&from == &to) {
    const std::list<std::shared_ptr<T>> copy = from;
    AppendAll(copy, to);
    return;
  }
  for (const auto& object : from) {
    if (object) to.push_back(object);
  }
}

// Removes from to every object of from, each removal taking the first equal entry.
template <typename T>
void RemoveAll(const std::list<std::shared_ptr<T>>& from, std::list<std::shared_ptr<T>>& to) {
  const std::vector<std::shared_ptr<T>> objects(from.begin(), from.end());
  for (const auto& object : objects) {
    const auto found = std::find(to.begin(), to.end(), object);
    if (found != to.end()) to.erase(found);
  }
}

// Moves each object once, in the list's first order, to just behind an object drawn uniformly from
// the others; a list of two keeps its order, and no object's own move puts it at the head.
// Equal objects share one number, so the moves keep the first-equal-entry rules while they search
// a contiguous array of ints: a folder of 20,000 paths shuffles in well under a second.
template <typename T>
void ShuffleList(std::list<T>& list) {
  if (list.size() <= 1) return;
  std::vector<T> values;  // number -> object
  std::vector<int> numbers;
  std::unordered_map<T, int> numberOf;
  numbers.reserve(list.size());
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
}
