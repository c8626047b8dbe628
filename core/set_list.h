// The list of display sets with its root and current set, the reading of follow-up sets, the freeing
// of all sets, the recount of pool users, and the list helpers that sets and set generation share.
#pragma once

#include <algorithm>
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

// The moves of ShuffleList over numbers, equal objects sharing one (0 .. distinct - 1): each number
// of the first order, in turn, is taken out at its first place and put back right after the first
// place of the number drawn among the others. Returns the numbers in their new order.
std::vector<int> ShuffleNumbers(const std::vector<int>& numbers, int distinct);

// Moves each object once, in the list's first order, to just behind an object drawn uniformly from
// the others; a list of two keeps its order, and no object's own move puts it at the head. Equal
// objects are told apart by place alone: a move takes the first equal entry and lands behind the
// first entry equal to the drawn one. Takes O(n log n) for n objects (a log factor more where
// objects repeat), so a folder of 200,000 pictures shuffles in under a second.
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
  auto place = list.begin();
  for (const int number : ShuffleNumbers(numbers, static_cast<int>(values.size()))) *place++ = values[number];
}
