// Picture pools: the pictures of one folder under "Pictures/", loaded once and shared by every set
// that names the folder, and evicted when too many pictures or too much object memory are held.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "core/element.h"
#include "core/folder_loader.h"

class TElementLinkList;

class TElementPool {
 public:
  std::string name;                        // folder under "Pictures/"
  std::shared_ptr<TElementList> elements;  // loading order; null again after Free
  int background = 0;
  int inSets = 0;   // sets of SetList naming the pool, recounted before each set preparation
  int locked = 0;   // non-zero: never evicted
  int64_t loadTime = 0;  // ms

  // Loads "Pictures/" + name (quality -1 means TextureQuality), links its pictures unless it is a
  // background pool, and leaves it locked. Returns 0.
  int init(const std::string& name, int textureQuality, int background);
  // Frees the pool's elements (logged, also when locked) and unlocks it. Returns 0.
  int Free();
};

// Pools that may be found again and evicted, in creation order.
extern std::list<std::shared_ptr<TElementPool>> PoolList;
// Pools evicted since the set list last recounted its pools.
extern std::list<std::shared_ptr<TElementPool>> FreedPoolList;
// 1 once any pool was created or evicted; never cleared.
extern int PoolsChanged;

// Whether two pool names name the same folder: "/" and "\" both separate folders, and repeated
// separators, "." steps and a trailing separator are left out, so "Nature", "Nature/", "./Nature",
// "Nature/." and "Nature\" share one pool. Otherwise exact and case-sensitive.
bool SamePoolName(std::string_view a, std::string_view b);
// The folder a pool name names below "Pictures/", written the one way that SamePoolName compares:
// its steps joined by "/" ("./Nature\Sea/" gives "Nature/Sea"; "." gives ""). Equal keys, same pool.
std::string PoolKey(std::string_view name);
// The first pool of PoolList with this name (SamePoolName) and background flag; with none and create
// non-zero, a new pool, loaded and appended to PoolList; else null.
std::shared_ptr<TElementPool> GetPool(const std::string& name, int textureQuality, int background,
                                      int create);
// Frees unlocked pools while ElementCount + count passes PicLimit or object memory passes
// MemLimit + bytes: fewest users first, then the quickest to load, then the first created.
// PicLimit 0 turns it off. Returns 0.
int EvictPools(int count, int64_t bytes);
// Frees every pool of PoolList and forgets the evicted ones. Returns 0.
int FreeAllPools();

// Links the pool's pictures as the links say (first element of each name only), skipping links
// without both names, self-links, and links that would close a loop of parents and children.
void LinkPoolElements(TElementList& elements, const TElementLinkList& links);
// True when the name stays inside "Pictures/": not absolute, no drive, no ".." step.
bool PoolNameStaysInside(const std::string& name);

int InitPools();
