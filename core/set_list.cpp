// The set list and root set, follow-up reading, freeing all sets, and the pool use recount.
#include "core/set_list.h"

#include <map>

#include "core/empty_sets.h"
#include "core/image_set.h"
#include "core/log.h"
#include "core/pools.h"
#include "core/set_file.h"

std::list<std::shared_ptr<TImageSet>> SetList;
std::shared_ptr<TImageSet> RootSet;
std::shared_ptr<TImageSet> CurrentSet;

namespace {

// Every follow-up name asked for since the sets were last freed, with the set read for it. A set is
// named after its file without folder, so "sub/x" reads a set named "x": the stored name cannot tell
// whether a requested name was read already, this map can.
std::map<std::string, std::weak_ptr<TImageSet>> RequestedSets;

}  // namespace

int InitImageSets() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  RootSet = TImageSet::New();
  ForgetEmptySets();
  return 0;
}

TImageSet* FindSet(const std::string& name) {
  for (const auto& set : SetList) {
    if (set && set->name == name) return set.get();
  }
  const auto requested = RequestedSets.find(name);
  if (requested == RequestedSets.end()) return nullptr;
  const std::shared_ptr<TImageSet> set = requested->second.lock();
  // Only a set that made it into the list counts: an unreadable file leaves an empty set behind.
  for (const auto& listed : SetList) {
    if (listed == set) return set.get();
  }
  return nullptr;
}

int LoadNextSets(TImageSet& set) {
  for (const std::string& next : SplitEntries(set.nextSet)) {
    if (next.empty()) continue;
    if (!IsContainedName(next)) {
      WriteLogLine("Refused follow-up set " + next + " of set " + set.name + ": the name leaves Sets/");
      continue;
    }
    if (RequestedSets.contains(next)) continue;
    bool known = false;
    for (const auto& listed : SetList) known = known || (listed && listed->name == next);
    if (known) continue;

    const std::shared_ptr<TImageSet> added = TImageSet::New();
    RequestedSets[next] = added;
    added->Init("Sets/" + next + ".set", 0);
    WriteLogLine("Added Set: " + added->name);
    LoadNextSets(*added);
  }
  return 0;
}

int FreeAllSets() {
  CurrentSet = nullptr;
  for (const auto& set : SetList) {
    if (set) set->Free(0);
  }
  SetList.clear();
  RequestedSets.clear();
  if (RootSet) RootSet->Free(1);
  RootSet = TImageSet::New();
  ForgetEmptySets();
  return 0;
}

int RecountPoolUse() {
  if (!PoolsChanged) return 0;
  for (const auto& pool : FreedPoolList) {
    if (!pool) continue;
    for (const auto& set : SetList) {
      if (set && set->UsingPool(*pool)) set->UnloadPools();
    }
  }
  FreedPoolList.clear();
  for (const auto& pool : PoolList) {
    if (!pool) continue;
    int users = 0;
    for (const auto& set : SetList) users += (set && set->UsingPool(*pool)) ? 1 : 0;
    pool->inSets = users;
  }
  return 0;
}
