// The record of sets that came up empty and the hold on a ring of them.
#include "core/empty_sets.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/image_set.h"
#include "core/log.h"
#include "core/set_file.h"
#include "core/set_list.h"

namespace {

// A line that names every set of a large show would be longer than anyone reads.
constexpr size_t kNamesLogged = 6;

// Held weakly: a set freed without FreeAllSets (or a set made at a freed set's address) never counts.
std::vector<std::weak_ptr<TImageSet>> EmptyRun;
std::weak_ptr<const TImageSet> HeldSet;
bool HoldLogged = false;

template <typename T>
bool Same(const std::weak_ptr<T>& entry, const TImageSet& set) {
  return entry.lock().get() == &set;
}

// The sets that a switch away from this set may load: its known follow-ups, and the root set's known
// follow-ups when a draw from its own list can miss (an empty list, an empty or unknown name).
std::vector<TImageSet*> NextSetsOf(const TImageSet& set) {
  std::vector<TImageSet*> next;
  const std::vector<std::string> entries = SplitEntries(set.nextSet);
  bool fallsBack = entries.empty();
  for (const std::string& entry : entries) {
    TImageSet* found = entry.empty() ? nullptr : FindSet(entry);
    if (found) {
      next.push_back(found);
    } else {
      fallsBack = true;
    }
  }
  if (fallsBack && RootSet) {
    for (const std::string& entry : SplitEntries(RootSet->nextSet)) {
      if (TImageSet* found = entry.empty() ? nullptr : FindSet(entry)) next.push_back(found);
    }
  }
  return next;
}

// Every set that switching on from this one can reach, in any number of steps.
std::unordered_set<const TImageSet*> Reachable(const TImageSet& set) {
  std::unordered_set<const TImageSet*> reached;
  std::vector<TImageSet*> waiting = NextSetsOf(set);
  while (!waiting.empty()) {
    TImageSet* next = waiting.back();
    waiting.pop_back();
    if (!reached.insert(next).second) continue;
    for (TImageSet* further : NextSetsOf(*next)) waiting.push_back(further);
  }
  return reached;
}

// The reached sets' names in set list order, the first few of a long list.
std::string NamesOf(const std::unordered_set<const TImageSet*>& reached) {
  std::string names;
  size_t named = 0;
  for (const auto& listed : SetList) {
    if (!listed || !reached.contains(listed.get())) continue;
    if (named == kNamesLogged) {
      names += ", and " + std::to_string(reached.size() - named) + " more";
      break;
    }
    names += (named == 0 ? "" : ", ") + listed->name;
    ++named;
  }
  return names;
}

}  // namespace

void NoteSetCameUp(const std::shared_ptr<TImageSet>& set, bool showsSomething) {
  HeldSet.reset();
  if (showsSomething) {
    EmptyRun.clear();
    HoldLogged = false;
    return;
  }
  if (set && !CameUpEmpty(*set)) EmptyRun.push_back(set);
}

bool CameUpEmpty(const TImageSet& set) {
  return std::any_of(EmptyRun.begin(), EmptyRun.end(), [&set](const auto& entry) { return Same(entry, set); });
}

bool HoldsOnEmptySets(const TImageSet& set) {
  if (Same(HeldSet, set)) return true;
  if (!CameUpEmpty(set)) return false;
  const std::unordered_set<const TImageSet*> reached = Reachable(set);
  if (reached.empty()) return false;
  for (const TImageSet* next : reached) {
    if (!CameUpEmpty(*next)) return false;
  }
  HeldSet = set.weak_from_this();
  if (!HoldLogged) {
    WriteLogLine("Nothing moves set " + set.name + " on: neither it nor any set it leads to has anything to show (" +
                 NamesOf(reached) + ")");
    HoldLogged = true;
  }
  return true;
}

bool HeldOnEmptySets() {
  const std::shared_ptr<const TImageSet> held = HeldSet.lock();
  return held && held == CurrentSet;
}

void ForgetEmptySets() {
  EmptyRun.clear();
  HeldSet.reset();
  HoldLogged = false;
}
