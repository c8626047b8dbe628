// Loading, sharing, evicting and freeing picture pools, and linking a pool's pictures.
#include "core/pools.h"

#include <algorithm>
#include <vector>

#include "core/core_globals.h"
#include "core/links_file.h"
#include "core/log.h"
#include "core/picture_loading.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/object_memory.h"

std::list<std::shared_ptr<TElementPool>> PoolList;
std::list<std::shared_ptr<TElementPool>> FreedPoolList;
int PoolsChanged = 0;

namespace {

std::string CardName(const TElement& element) {
  return element.sprite ? EntityName(element.sprite) : std::string();
}

TElement* FirstNamed(TElementList& elements, const std::string& name) {
  for (const auto& element : elements) {
    if (element && CardName(*element) == name) return element.get();
  }
  return nullptr;
}

// True when linking parent to child would close a loop: the child is the parent or one of its
// parents, or the parent hangs below the child. Walks are bounded by the list's length.
bool ClosesLoop(const TElement* parent, const TElement* child, size_t bound) {
  size_t steps = 0;
  for (const TElement* above = parent; above && steps <= bound; above = above->parentElement, ++steps) {
    if (above == child) return true;
  }
  steps = 0;
  for (const TElement* below = child; below && steps <= bound; below = below->childElement, ++steps) {
    if (below == parent) return true;
  }
  return false;
}

// A name that starts at the top of a file system ("/x", "\x") never names the folder of the same
// name below "Pictures/"; PoolNameStaysInside refuses it anyway.
bool IsRooted(std::string_view name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

// The next folder step of a pool name from position on: the text up to the next "/" or "\", passing
// over the empty and "." steps that repeated separators, "./" and a trailing separator make. False
// at the end of the name.
bool NextStep(std::string_view name, size_t& position, std::string_view& step) {
  while (position <= name.size()) {
    size_t end = name.find_first_of("/\\", position);
    if (end == std::string_view::npos) end = name.size();
    step = name.substr(position, end - position);
    position = end + 1;
    if (!step.empty() && step != ".") return true;
  }
  return false;
}

// The folder of a pool: "Pictures/" and the name's steps, so that "Abstract\" and "./Abstract" open
// the folder that "Abstract" does.
std::string PoolFolder(std::string_view name) {
  const std::string key = PoolKey(name);
  return key.empty() ? std::string("Pictures") : "Pictures/" + key;
}

}  // namespace

bool SamePoolName(std::string_view a, std::string_view b) {
  if (IsRooted(a) != IsRooted(b)) return false;
  size_t atA = 0, atB = 0;
  std::string_view stepA, stepB;
  while (true) {
    const bool moreA = NextStep(a, atA, stepA);
    const bool moreB = NextStep(b, atB, stepB);
    if (moreA != moreB) return false;
    if (!moreA) return true;
    if (stepA != stepB) return false;
  }
}

std::string PoolKey(std::string_view name) {
  std::string key = IsRooted(name) ? "/" : "";
  size_t at = 0;
  std::string_view step;
  bool first = true;
  while (NextStep(name, at, step)) {
    if (!first) key += '/';
    key.append(step);
    first = false;
  }
  return key;
}

bool PoolNameStaysInside(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

void LinkPoolElements(TElementList& elements, const TElementLinkList& links) {
  for (const auto& link : links) {
    // Blank pairs are spacing; every other pair that links nothing says why, for whoever wrote it.
    if (link->parent.empty() && link->child.empty()) continue;
    const std::string pair = link->parent + " -> " + link->child;
    if (link->parent.empty() || link->child.empty()) {
      WriteLogLine("Link skipped, a name is missing: " + pair);
      continue;
    }
    if (link->parent == link->child) {
      WriteLogLine("Link skipped, a picture cannot be linked to itself: " + pair);
      continue;
    }
    TElement* parent = FirstNamed(elements, link->parent);
    TElement* child = FirstNamed(elements, link->child);
    if (!parent || !child) {
      WriteLogLine("Link skipped, no picture of the pool is named " + (parent ? link->child : link->parent) +
                   ": " + pair);
      continue;
    }
    if (ClosesLoop(parent, child, elements.size())) {
      WriteLogLine("Link skipped, it would make a loop: " + pair);
      continue;
    }
    parent->childElement = child;
    child->parentElement = parent;
  }
}

int TElementPool::init(const std::string& poolName, int textureQuality, int poolBackground) {
  WriteLogLine("Loading pool: " + poolName + "     bg: " + std::to_string(poolBackground));
  name = poolName;
  background = poolBackground;
  inSets = 0;
  locked = 1;

  if (!PoolNameStaysInside(poolName)) {
    WriteLogLine("Pool name leaves Pictures/, not loaded: " + poolName);
    elements = std::make_shared<TElementList>();
    WriteLogLine("Pool " + name + " is empty");
    return 0;
  }

  const std::string folder = PoolFolder(poolName);
  const int64_t entries = static_cast<int64_t>(platform::ListFolder(folder).size());
  const int64_t side = MaxTextureSide(textureQuality);
  EvictPools(static_cast<int>(std::min<int64_t>(entries, INT32_MAX)), entries * side * side * 4);

  loadTime = platform::MilliSecs();
  elements = LoadFolderElements(folder, background, nullptr, textureQuality, 0.0);
  if (!background && elements) {
    TElementLinkList links;
    links.LoadLinksFile(folder + "/links.qvl");
    LinkPoolElements(*elements, links);
  }
  loadTime = platform::MilliSecs() - loadTime;

  EvictPools(0, 0);

  if (!elements) {
    WriteLogLine("PICTURES FAILED TO BE CREATED!");
    elements = std::make_shared<TElementList>();
  } else if (elements->empty()) {
    WriteLogLine("Pool " + name + " is empty");
  }
  return 0;
}

int TElementPool::Free() {
  WriteLogLine("Freeing pool: " + name + "     bg: " + std::to_string(background));
  if (locked) WriteLogLine(" - Freeing LOCKED POOL!");
  locked = 0;
  if (elements) {
    for (const auto& element : *elements) {
      if (element) element->Free(0);
    }
    elements->clear();
  }
  elements = nullptr;
  platform::CollectObjects();
  return 0;
}

std::shared_ptr<TElementPool> GetPool(const std::string& name, int textureQuality, int background,
                                      int create) {
  for (const auto& pool : PoolList) {
    if (SamePoolName(pool->name, name) && pool->background == background) return pool;
  }
  if (!create) return nullptr;
  auto pool = std::make_shared<TElementPool>();
  pool->init(name, textureQuality, background);
  PoolList.push_back(pool);
  PoolsChanged = 1;
  return pool;
}

int EvictPools(int count, int64_t bytes) {
  platform::CollectObjects();
  // Allocated less incoming against the limit: the limit plus the incoming bytes would overflow when
  // line 9 asks for the largest limit there is.
  while (PicLimit != 0 && (static_cast<int64_t>(ElementCount) + count > PicLimit ||
                           platform::AllocatedObjectBytes() - bytes > MemLimit)) {
    auto victim = PoolList.end();
    for (auto it = PoolList.begin(); it != PoolList.end(); ++it) {
      if ((*it)->locked) continue;
      if (victim == PoolList.end() || (*it)->inSets < (*victim)->inSets ||
          ((*it)->inSets == (*victim)->inSets && (*it)->loadTime < (*victim)->loadTime)) {
        victim = it;
      }
    }
    if (victim == PoolList.end()) break;
    std::shared_ptr<TElementPool> pool = *victim;
    pool->Free();
    PoolList.erase(victim);
    FreedPoolList.push_back(pool);
    PoolsChanged = 1;
    platform::CollectObjects();
  }
  return 0;
}

int FreeAllPools() {
  for (const auto& pool : PoolList) {
    // A pool without elements was freed already (evicted, or listed twice): once is enough.
    if (pool->elements) pool->Free();
  }
  PoolList.clear();
  FreedPoolList.clear();
  return 0;
}

int InitPools() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  InitPictureLoading();
  InitElements();
  InitLinksFile();
  InitFolderLoader();
  return 0;
}
