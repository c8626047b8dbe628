// The set list and root set, follow-up reading, freeing all sets, and the pool use recount.
#include "core/set_list.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "core/empty_sets.h"
#include "core/image_set.h"
#include "core/log.h"
#include "core/pools.h"
#include "core/set_file.h"
#include "platform/files.h"

std::list<std::shared_ptr<TImageSet>> SetList;
std::shared_ptr<TImageSet> RootSet;
std::shared_ptr<TImageSet> CurrentSet;

namespace {

// Every follow-up name asked for since the sets were last freed, with the set read for it. A set is
// named after its file without folder, so "sub/x" reads a set named "x": the stored name cannot tell
// whether a requested name was read already, this map can.
std::map<std::string, std::weak_ptr<TImageSet>> RequestedSets;

// The places of a list's entries in a treap: in-order is the list's order, subtree sizes give an
// entry's place and the entry at a place in O(log n), and an entry moves by being cut out and hung in
// again right after another one. The tree's shape comes from priorities of its own, never from the
// show's random numbers, so the draws stay those of the moves made on the list itself.
class PlaceTree {
 public:
  explicit PlaceTree(size_t count) : nodes_(count) {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (Node& node : nodes_) {
      // splitmix64
      state += 0x9E3779B97F4A7C15ull;
      uint64_t mixed = state;
      mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
      mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
      node.priority = mixed ^ (mixed >> 31);
    }
    // Entry i at place i: the tree of the first order, built left to right along its right edge.
    std::vector<int> edge;
    for (int entry = 0; entry < static_cast<int>(count); ++entry) {
      int last = kNone;
      while (!edge.empty() && nodes_[edge.back()].priority < nodes_[entry].priority) {
        last = edge.back();
        edge.pop_back();
      }
      nodes_[entry].left = last;
      if (last != kNone) nodes_[last].parent = entry;
      if (!edge.empty()) {
        nodes_[edge.back()].right = entry;
        nodes_[entry].parent = edge.back();
      }
      edge.push_back(entry);
    }
    root_ = edge.empty() ? kNone : edge.front();
    // Sizes from the leaves up: every child comes after its parent in a walk from the root.
    std::vector<int> order;
    order.reserve(count);
    if (root_ != kNone) order.push_back(root_);
    for (size_t i = 0; i < order.size(); ++i) {
      if (nodes_[order[i]].left != kNone) order.push_back(nodes_[order[i]].left);
      if (nodes_[order[i]].right != kNone) order.push_back(nodes_[order[i]].right);
    }
    for (auto entry = order.rbegin(); entry != order.rend(); ++entry) Resize(*entry);
  }

  // The place of an entry, from 0.
  int PlaceOf(int entry) const {
    int place = SizeOf(nodes_[entry].left);
    for (int above = nodes_[entry].parent; above != kNone; entry = above, above = nodes_[above].parent) {
      if (nodes_[above].right == entry) place += SizeOf(nodes_[above].left) + 1;
    }
    return place;
  }

  // The entry at a place, from 0.
  int At(int place) const {
    int entry = root_;
    while (true) {
      const int before = SizeOf(nodes_[entry].left);
      if (place == before) return entry;
      if (place < before) {
        entry = nodes_[entry].left;
      } else {
        place -= before + 1;
        entry = nodes_[entry].right;
      }
    }
  }

  void Remove(int entry) {
    Node& node = nodes_[entry];
    const int joined = Join(node.left, node.right);
    const int above = node.parent;
    if (joined != kNone) nodes_[joined].parent = above;
    if (above == kNone) {
      root_ = joined;
    } else {
      (nodes_[above].left == entry ? nodes_[above].left : nodes_[above].right) = joined;
      for (int up = above; up != kNone; up = nodes_[up].parent) --nodes_[up].size;
    }
    node.left = node.right = node.parent = kNone;
    node.size = 1;
  }

  // Hangs a removed entry in right after another: as the other's right child, or as the left child of
  // the first entry of its right subtree; then up while its priority is the higher.
  void InsertAfter(int entry, int behind) {
    int below = behind;
    if (nodes_[behind].right == kNone) {
      nodes_[behind].right = entry;
    } else {
      below = nodes_[behind].right;
      while (nodes_[below].left != kNone) below = nodes_[below].left;
      nodes_[below].left = entry;
    }
    nodes_[entry].parent = below;
    for (int up = below; up != kNone; up = nodes_[up].parent) ++nodes_[up].size;
    while (nodes_[entry].parent != kNone && nodes_[nodes_[entry].parent].priority < nodes_[entry].priority) {
      RotateUp(entry);
    }
  }

  // The entries in their order.
  std::vector<int> InOrder() const {
    std::vector<int> entries;
    entries.reserve(nodes_.size());
    std::vector<int> path;
    for (int entry = root_; entry != kNone || !path.empty();) {
      if (entry != kNone) {
        path.push_back(entry);
        entry = nodes_[entry].left;
        continue;
      }
      entry = path.back();
      path.pop_back();
      entries.push_back(entry);
      entry = nodes_[entry].right;
    }
    return entries;
  }

 private:
  static constexpr int kNone = -1;
  struct Node {
    int left = kNone, right = kNone, parent = kNone, size = 1;
    uint64_t priority = 0;
  };

  int SizeOf(int entry) const { return entry == kNone ? 0 : nodes_[entry].size; }

  void Resize(int entry) {
    Node& node = nodes_[entry];
    node.size = 1 + SizeOf(node.left) + SizeOf(node.right);
    if (node.left != kNone) nodes_[node.left].parent = entry;
    if (node.right != kNone) nodes_[node.right].parent = entry;
  }

  // Every entry of a before every entry of b; the higher priority goes on top.
  int Join(int a, int b) {
    if (a == kNone) return b;
    if (b == kNone) return a;
    if (nodes_[a].priority > nodes_[b].priority) {
      nodes_[a].right = Join(nodes_[a].right, b);
      Resize(a);
      return a;
    }
    nodes_[b].left = Join(a, nodes_[b].left);
    Resize(b);
    return b;
  }

  // The entry takes its parent's place, the parent becomes its child; the order stays.
  void RotateUp(int entry) {
    const int above = nodes_[entry].parent;
    const int top = nodes_[above].parent;
    if (nodes_[above].left == entry) {
      nodes_[above].left = nodes_[entry].right;
      nodes_[entry].right = above;
    } else {
      nodes_[above].right = nodes_[entry].left;
      nodes_[entry].left = above;
    }
    Resize(above);
    Resize(entry);
    nodes_[entry].parent = top;
    if (top == kNone) {
      root_ = entry;
    } else {
      (nodes_[top].left == above ? nodes_[top].left : nodes_[top].right) = entry;
    }
  }

  std::vector<Node> nodes_;
  int root_ = kNone;
};

void LogUnreadableSetFile(const std::string& next, const std::string& file, const TImageSet& namedBy) {
  std::string reason;
  // Asked again only to say why: the set's reader keeps no reason.
  if (platform::TextReader::Open(file, &reason)) reason = "it could not be read when the set was added";
  WriteLogLine("Follow-up set " + next + " of set " + namedBy.name + " is left out: " + file + " cannot be read (" +
               reason + ")");
}

}  // namespace

std::vector<int> ShuffleNumbers(const std::vector<int>& numbers, int distinct) {
  if (numbers.size() <= 1) return numbers;
  PlaceTree tree(numbers.size());
  // Per number, its entries ordered by place: the first is where a move takes it out, or lands behind.
  // Entries keep their order among each other while others move, so the order stays sound.
  const auto byPlace = [&tree](int a, int b) { return tree.PlaceOf(a) < tree.PlaceOf(b); };
  std::vector<std::set<int, decltype(byPlace)>> entriesOf(static_cast<size_t>(distinct),
                                                          std::set<int, decltype(byPlace)>(byPlace));
  std::vector<int> numberAt(numbers.size());  // entry -> number; an entry keeps its number when it moves
  for (size_t entry = 0; entry < numbers.size(); ++entry) {
    numberAt[entry] = numbers[entry];
    entriesOf[static_cast<size_t>(numbers[entry])].insert(entriesOf[static_cast<size_t>(numbers[entry])].end(),
                                                          static_cast<int>(entry));
  }
  const int others = static_cast<int>(numbers.size()) - 1;
  for (const int number : numbers) {
    auto& own = entriesOf[static_cast<size_t>(number)];
    const int moving = *own.begin();
    own.erase(own.begin());
    tree.Remove(moving);
    const int drawn = platform::Rand(1, others);
    const int behind = *entriesOf[static_cast<size_t>(numberAt[static_cast<size_t>(tree.At(drawn - 1))])].begin();
    tree.InsertAfter(moving, behind);
    own.insert(moving);
  }
  std::vector<int> shuffled;
  shuffled.reserve(numbers.size());
  for (const int entry : tree.InOrder()) shuffled.push_back(numberAt[static_cast<size_t>(entry)]);
  return shuffled;
}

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
    const std::string file = "Sets/" + next + ".set";
    added->Init(file, 0);
    WriteLogLine("Added Set: " + added->name);
    // A file that cannot be read leaves the set empty and unlisted; the line above cannot say which.
    // The name stays requested, so this is said once per name.
    if (std::find(SetList.begin(), SetList.end(), added) == SetList.end()) LogUnreadableSetFile(next, file, set);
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
