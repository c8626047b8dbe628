// The display set: reading its file, loading and budgeting its pictures, its shapes and timer,
// touches, take-down, expiry and the hand-over to a follow-up set.
#include "core/image_set.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "core/empty_sets.h"
#include "core/fades.h"
#include "core/frame_timer.h"
#include "core/load_interruption.h"
#include "core/log.h"
#include "core/picture_loading.h"
#include "core/pools.h"
#include "core/progress_bar.h"
#include "core/set_file.h"
#include "core/set_list.h"
#include "core/shapes.h"
#include "core/sparks.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/object_memory.h"

namespace {

// A touched stack stays in front this long before it is sent back.
constexpr float kTouchHoldMs = 30000.0f;
// Pictures enter one after another, this far apart.
constexpr float kEntryGapMs = 250.0f;
constexpr int64_t kBytesPerMegabyte = 1048576;

// Set when a set found no follow-up anywhere and said so; the next set that loads clears it, so an
// expired set that keeps asking every frame logs its line once.
bool NoFollowUpLogged = false;

void CountInto(const TList<TElement>& list, int64_t& bytes) {
  for (const auto& element : list) {
    if (element) bytes += element->vramsize;
  }
}

std::string VramCapText(int64_t cap) {
  char text[64];
  const float megabytes = static_cast<float>(static_cast<double>(cap) / 1024.0 / 1024.0);
  std::snprintf(text, sizeof text, "%#.9g", static_cast<double>(megabytes));
  return text;
}

// One entry of a set's list as loading sees it: a single picture file, a pool at its first naming, or
// a name refused at its first naming.
struct SetEntry {
  enum class Kind { File, Pool, Refused };
  std::string name;
  Kind kind = Kind::Pool;
  size_t position = 0;  // 1 for the list's first entry; empty entries count
  int namedAgain = 0;   // a pool: how many later entries name it too
};

// What becomes of entries that name an existing file.
enum class FileEntries { Pictures, Skipped, Pools };

// The entries of a NUL-separated list in order, each distinct text looked at once: a name that leaves
// the program's folder comes once, marked refused, and a pool comes once however often it is named
// (names compared as pools compare them), so that a line naming one pool thousands of times loads
// it once and costs one look at the disk. Every naming of a picture file stays.
std::vector<SetEntry> ReadSetEntries(std::string_view list, const TImageSet& set, FileEntries files,
                                     size_t* count = nullptr) {
  using Kind = SetEntry::Kind;
  const std::vector<std::string> entries = SplitEntries(list);
  if (count) *count = entries.size();
  std::vector<SetEntry> read;
  std::unordered_map<std::string_view, Kind> kinds;
  std::unordered_map<std::string, size_t> pools;  // PoolKey -> index in read
  size_t position = 0;
  for (const std::string& entry : entries) {
    ++position;
    if (entry.empty()) continue;
    const auto [known, fresh] = kinds.try_emplace(entry, Kind::Pool);
    if (fresh) {
      if (!set.fullPaths && !IsContainedName(entry)) {
        known->second = Kind::Refused;
        read.push_back({entry, Kind::Refused, position, 0});
        continue;
      }
      if (files != FileEntries::Pools && platform::FileType(entry) == platform::FileKind::File) {
        known->second = Kind::File;
      }
    }
    if (known->second == Kind::Refused) continue;
    if (known->second == Kind::File) {
      if (files == FileEntries::Pictures) read.push_back({entry, Kind::File, position, 0});
      continue;
    }
    const auto [pool, first] = pools.try_emplace(PoolKey(entry), read.size());
    if (first) {
      read.push_back({entry, Kind::Pool, position, 0});
    } else {
      ++read[pool->second].namedAgain;
    }
  }
  return read;
}

// Entries of a set file name files and folders below the program's folder, never outside it.
void LogRefusedEntry(const SetEntry& entry, const TImageSet& set) {
  WriteLogLine("Refused entry " + entry.name + " of set " + set.name + ": the name leaves the program's folder");
}

// Once per load of a set, so that the owner learns of a line that names a pool again and again.
void LogPoolsNamedAgain(const std::vector<SetEntry>& entries, const std::string& what, const std::string& setName) {
  for (const SetEntry& entry : entries) {
    if (entry.kind != SetEntry::Kind::Pool || entry.namedAgain == 0) continue;
    WriteLogLine(what + " " + entry.name + " is named " + std::to_string(entry.namedAgain) + " more time" +
                 (entry.namedAgain == 1 ? "" : "s") + " in set " + setName + ": used once");
  }
}

}  // namespace

std::shared_ptr<TImageSet> TImageSet::New() { return std::make_shared<TImageSet>(); }

bool TImageSet::IsRoot() const { return RootSet.get() == this; }

int TImageSet::Init(const std::string& file, int root) {
  std::unique_ptr<platform::TextReader> reader = platform::TextReader::Open(file);
  if (!reader) return 0;
  std::vector<std::string> lines;
  for (int i = 0; i < kSetFileLineCount; ++i) lines.push_back(reader->ReadLine());
  reader.reset();
  const SetFileValues values = ParseSetFileLines(lines);

  name = platform::StripExtension(platform::StripFolder(file));
  picturePath = values.picturePath;
  backgroundPath = values.backgroundPath;
  for (const std::string& refused : values.refusedShapes) {
    WriteLogLine("Skipped shape " + refused + " in " + file + ": shapes run from 1 to 17");
  }
  for (const int shape : values.shapes) shapesQue.push_back(intobject::NewValue(shape));
  viewDuration = values.viewDuration;
  // The root set is never shown with its own timer, so only the others are told about it.
  if (values.viewSecondsUnreadable && !root) {
    WriteLogLine("View seconds of set " + name + " are not a number (line 4 of " + file + ": \"" + lines[3] +
                 "\"): read as 0, so no timer moves its shapes on");
  }
  if (values.viewSecondsNegative && !root) {
    WriteLogLine("View seconds of set " + name + " are negative (line 4 of " + file + ": \"" + lines[3] +
                 "\"): read as " + std::to_string(viewDuration) + " ms, so each shape moves on at the next frame");
  }
  nextSet = values.nextSet;
  randomize = values.randomize;

  const std::shared_ptr<TImageSet> self = weak_from_this().lock();
  if (!self) {
    WriteLogLine("Set " + name + " was not made with TImageSet::New; it is entered nowhere");
    return 0;
  }
  if (root) {
    RootSet = self;
    LoadPools(1);
    if (randomize) {
      ShuffleList(sprites);
      ShuffleList(backgrounds);
    }
    // The root set keeps its cards for the whole show, so it gets a quarter of the budget at most.
    TrimToVram(VramScope / 4 - ReservedVram);
    ReservedVram += vramsize;
  } else {
    SetList.push_back(self);
  }
  return 0;
}

int TImageSet::HideContents() {
  for (const TList<TElement>* list : {&sprites, &pictures, &backgrounds}) {
    for (const auto& element : *list) {
      if (element) HideEntity(element->sprite);
    }
  }
  return 0;
}

int TImageSet::DeactivateSet() {
  if (IsRoot()) return 0;
  HideContents();
  SetPoolLocks(0);
  DropFades(backgrounds);
  return 0;
}

int TImageSet::TrimToVram(int64_t cap) {
  CountInto(sprites, vramsize);
  CountInto(backgrounds, vramsize);
  int trimmed = 0;
  while (vramsize > cap && !(sprites.empty() && backgrounds.empty())) {
    if ((backgrounds.size() >= 3 && !sprites.empty()) || sprites.empty()) {
      const std::shared_ptr<TElement> last = backgrounds.empty() ? nullptr : backgrounds.back();
      if (!last) {
        WriteLogLine("Failed to remove a background on TrimToVram");
        break;
      }
      vramsize -= last->vramsize;
      backgrounds.pop_back();
      // Only the root set owns its backgrounds; another set's belong to their pool.
      if (IsRoot()) last->Free(0);
    } else {
      const std::shared_ptr<TElement> last = sprites.back();
      if (!last) {
        WriteLogLine("Failed to remove a sprite on TrimToVram");
        break;
      }
      vramsize -= last->vramsize;
      last->Free(0);
      sprites.pop_back();
    }
    ++trimmed;
  }
  WriteLogLine("Trimmed " + std::to_string(trimmed) + " elements from " + name + " For vramcap " +
               VramCapText(cap) + "mb");
  return 0;
}

int TImageSet::UnloadPools() {
  // Dropped without Free, they would stay in the scene and in ElementCount until the world is cleared.
  for (const auto& element : ownPictures) {
    if (element) element->Free(0);
  }
  ownPictures.clear();
  sprites.clear();
  pictures.clear();
  backgrounds.clear();
  bgpictures.clear();
  imagesLoaded = 0;
  return 0;
}

int TImageSet::UsingPool(const TElementPool& pool) const {
  return IncludesPool(pool.name, pool.background);
}

int TImageSet::IncludesPool(const std::string& poolName, int background) const {
  // Walked in place: every pool asks every set before each preparation, and a set may name thousands
  // of entries.
  const std::string_view entries = background ? backgroundPath : picturePath;
  size_t start = 0;
  while (start < entries.size()) {
    size_t end = entries.find('\0', start);
    if (end == std::string_view::npos) end = entries.size();
    const std::string_view entry = entries.substr(start, end - start);
    if (!entry.empty() && SamePoolName(entry, poolName)) return 1;
    start = end + 1;
  }
  return 0;
}

int TImageSet::LoadPools(int lockFlag) {
  size_t entryCount = 0;
  const std::vector<SetEntry> pictureEntries = ReadSetEntries(picturePath, *this, FileEntries::Pictures, &entryCount);
  LogPoolsNamedAgain(pictureEntries, "Pool", name);
  // Esc, the window's close or a terminate request stops the load between two pictures or pools;
  // the front end then ends (EndRequestedDuringLoad).
  bool stopped = false;
  for (const SetEntry& entry : pictureEntries) {
    if (entry.kind == SetEntry::Kind::Refused) {
      LogRefusedEntry(entry, *this);
      continue;
    }
    if (LoadInterrupted()) {
      stopped = true;
      break;
    }
    if (entry.kind == SetEntry::Kind::File) {
      ShowProgress(static_cast<float>(static_cast<double>(entry.position) / static_cast<double>(entryCount)), 1, 0,
                   1.0f);
      const platform::PixmapRef pixmap = LoadPicturePixmap(entry.name, static_cast<float>(TextureQuality));
      if (pixmap) {
        auto element = std::make_shared<TElement>();
        element->init(pixmap, entry.name, 0);
        if (element->sprite) {
          sprites.push_back(element);
          ownPictures.push_back(element);
        }
      }
    } else {
      const auto pool = GetPool(entry.name, -1, 0, 1);
      if (!pool) continue;
      if (pool->elements) AppendAll(*pool->elements, sprites);
      // The root set's pools are never found, evicted or counted again.
      if (IsRoot()) RemoveFromList(PoolList, pool.get());
    }
  }
  const std::vector<SetEntry> backgroundEntries = ReadSetEntries(backgroundPath, *this, FileEntries::Pools);
  LogPoolsNamedAgain(backgroundEntries, "Background pool", name);
  for (const SetEntry& entry : backgroundEntries) {
    if (stopped) break;
    if (entry.kind == SetEntry::Kind::Refused) {
      LogRefusedEntry(entry, *this);
      continue;
    }
    if (LoadInterrupted()) break;
    const auto pool = GetPool(entry.name, 4, 1, 1);
    if (!pool) continue;
    if (pool->elements) AppendAll(*pool->elements, backgrounds);
    if (lockFlag) RemoveFromList(PoolList, pool.get());
  }
  pictures.clear();
  bgpictures.clear();
  imagesLoaded = 1;
  return 0;
}

int TImageSet::SetPoolLocks(int value) {
  for (const int background : {0, 1}) {
    const std::string& list = background ? backgroundPath : picturePath;
    for (const SetEntry& entry : ReadSetEntries(list, *this, FileEntries::Skipped)) {
      if (entry.kind != SetEntry::Kind::Pool) continue;
      const auto pool = GetPool(entry.name, -1, background, 0);
      if (pool) pool->locked = value;
    }
  }
  return 0;
}

int TImageSet::PrepPictures() {
  RecountPoolUse();
  vramsize = 0;
  SetPoolLocks(1);
  if (!imagesLoaded) LoadPools(0);
  if (!pictures.empty()) {
    AppendAll(pictures, sprites);
    pictures.clear();
  }
  if (!bgpictures.empty()) {
    AppendAll(bgpictures, backgrounds);
    bgpictures.clear();
  }
  if (randomize) {
    ShuffleList(sprites);
    ShuffleList(backgrounds);
  }

  // Backgrounds may take 15 % of the free budget.
  int64_t total = 0;
  const double backgroundBudget = 0.15 * static_cast<double>(VramScope - ReservedVram - vramsize);
  for (const auto& element : backgrounds) {
    if (!element) continue;
    total += element->vramsize;
    if (static_cast<double>(total) > backgroundBudget) {
      total -= element->vramsize;
      bgpictures.push_back(element);
    }
  }
  RemoveAll(bgpictures, backgrounds);
  vramsize += total;
  platform::CollectObjects();
  RenderWorld();

  // A shown picture counts twice its texture, as does a linked child; one held back for the budget
  // counts once.
  total = 0;
  int placed = 0;
  int candidates = 0;  // pictures that may be cards of the shape: all but linked children
  int heldForBudget = 0;
  for (const auto& element : sprites) {
    if (!element) continue;
    if (!element->parentElement) ++candidates;
    total += element->vramsize;
    if (total > VramScope - ReservedVram - vramsize || element->parentElement) {
      pictures.push_back(element);
      if (element->parentElement) {
        total += element->vramsize;
      } else {
        ++heldForBudget;
      }
      continue;
    }
    total += element->vramsize;
    ++placed;
    // Every card starts just beside and behind the camera and flies in on its turn.
    EntityParent(element->destination, MainCamera, 1);
    EntityParent(element->sprite, MainCamera, 1);
    PositionEntity(element->destination, 4.0f, -2.0f, -2.0f);
    RotateEntity(element->destination, 0.0f, 0.0f, 0.0f);
    PositionEntity(element->sprite, 4.0f, -2.0f, -2.0f);
    RotateEntity(element->sprite, 0.0f, 0.0f, 0.0f);
    ShowEntity(element->sprite);
    element->UpdateStepValues(1);
    element->changeTime = static_cast<float>(placed) * kEntryGapMs;
  }
  RemoveAll(pictures, sprites);
  vramsize += total;
  displayRadius = static_cast<float>(static_cast<double>(sprites.size()) * 2.0 / std::numbers::pi / 2.0);
  platform::CollectObjects();
  RenderWorld();

  // Held-back backgrounds get a second chance once the pictures are counted.
  if (!bgpictures.empty()) {
    for (const auto& element : bgpictures) {
      if (!element) continue;
      if (ReservedVram + vramsize + element->vramsize < VramScope) {
        vramsize += element->vramsize;
        backgrounds.push_back(element);
      }
    }
    RemoveAll(backgrounds, bgpictures);
    platform::CollectObjects();
    RenderWorld();
  }
  // Without this line a set that shows fewer cards or backdrops than it has would say nothing.
  if (heldForBudget > 0 || !bgpictures.empty()) {
    WriteLogLine("Held back " + std::to_string(heldForBudget) + " of " + std::to_string(candidates) +
                 " pictures and " + std::to_string(bgpictures.size()) + " of " +
                 std::to_string(bgpictures.size() + backgrounds.size()) + " backgrounds of set " + name +
                 " for the VRAM budget (VRAM scope " + std::to_string(VramScope / kBytesPerMegabyte) + " MB)");
  }
  return 0;
}

int TImageSet::LoadSet() {
  WriteLogLine("Loading set display for: " + name);
  if (CurrentSet) CurrentSet->DeactivateSet();
  CurrentSet = weak_from_this().lock();
  expired = 0;
  NoFollowUpLogged = false;
  if (!shapesQue.empty()) stepShapes = shapesQue;

  // Held-back pictures of an earlier showing push the camera back a little further.
  PositionEntity(CameraPivot, 0.0f, 0.0f, -(static_cast<float>(pictures.size()) + 2.0f));
  RotateEntity(CameraPivot, 0.0f, 0.0f, 0.0f);
  RotateEntity(MainCamera, 0.0f, 0.0f, 0.0f);
  PrepPictures();
  // Without a shape the set is taken down at once, expires and hands over: its follow-ups decide
  // whether anything moves it on (ExpireSet).
  const bool takenDownAtOnce = stepShapes.empty();
  AdvanceShape(0);
  const bool showsSomething = !sprites.empty() || !backgrounds.empty();
  NoteSetCameUp(CurrentSet, showsSomething);
  if (!showsSomething && moveOnWhenEmpty) {
    // Nothing to look at: the showing is over before it starts.
    expired = 1;
  } else if (!showsSomething && viewDuration == 0 && !takenDownAtOnce && CameraWaypoints.empty()) {
    // No timer, no camera path to end and no card to take away: nothing moves this set on.
    WriteLogLine("Nothing moves set " + name + " on: it has nothing to show and no timer (N or Shift+N does)");
  }

  SetFadeDirection(1);
  QueueBackground(backgrounds);
  if (ProgressVisible && !IsRoot()) FadeProgress(1, 500);
  WriteLogLine(" - Set Load Complete");

  // The next frame must not see the load as one long frame.
  platform::FlushKeys();
  platform::FlushMouse();
  UpdateFrameDelta();
  UpdateFrameDelta();
  return 0;
}

int TImageSet::AdvanceShape(int reposition) {
  if (stepShapes.empty()) {
    Deconstruct();
    return 0;
  }
  const std::shared_ptr<intobject> next = stepShapes.front();
  stepShapes.pop_front();
  activeShape = next ? next->value : 0;
  timeLeft = viewDuration;
  SetCameraPath(activeShape, static_cast<int>(sprites.size()));
  if (reposition) RepositionAllElements();
  return 0;
}

int TImageSet::ForceShape(int shape) {
  stepShapes.push_front(intobject::NewValue(shape));
  AdvanceShape(1);
  return 0;
}

int TImageSet::AdvanceTime(float delta, int mayMoveOn) {
  int index = 0, atDestination = 0, waiting = 0, active = 0;
  for (const auto& element : sprites) {
    if (!element) {
      ++index;
      continue;
    }
    if (element->Update(delta, 0)) {
      if (element->active) element->MakeInactive(nullptr);
      RepositionElement(*element, index);
    }
    if (element->AtDestination()) {
      ++atDestination;
      if (element->changeTime > 0.0f) ++waiting;
    }
    if (element->active) ++active;
    ++index;
  }

  if (expired) {
    ExpireSet(mayMoveOn);
  } else if (CameraWaypoints.size() == 1) {
    // The camera is on the last leg of its path.
    if (PathEnds) {
      ExpireSet(mayMoveOn);
    } else {
      Deconstruct();
    }
  } else if (activeShape == TakeDownShape) {
    if (atDestination - waiting == static_cast<int>(sprites.size())) ExpireSet(mayMoveOn);
  } else if (viewDuration != 0 && timeLeft != 0) {
    const double left = std::trunc(static_cast<double>(timeLeft) - static_cast<double>(delta) * 60.0);
    timeLeft = static_cast<int>(std::clamp(left, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
    if (timeLeft <= 0) AdvanceShape(1);
  }
  return active;
}

int TImageSet::Deconstruct() {
  activeShape = TakeDownShape;
  timeLeft = 0;
  float nearest = 1000.0f;
  for (const auto& element : sprites) {
    if (element) nearest = std::min(nearest, EntityDistance(element->sprite, CameraPivot));
  }
  // The pictures leave nearest first, 250 ms later per unit of distance.
  for (const auto& element : sprites) {
    if (!element || element->active) continue;
    element->changeTime = 1.0f + (EntityDistance(element->sprite, CameraPivot) - nearest) * 250.0f;
  }
  return 0;
}

int TImageSet::HandleInputHit(int x, int y) {
  const TEntity* picked = CameraPick(MainCamera, static_cast<float>(x), static_cast<float>(y));
  if (!picked) {
    DeactivateAllElements();
    return 0;
  }
  for (const auto& element : sprites) {
    if (!element) continue;
    TElement* hit = element->StackContainsObject(picked);
    if (!hit) continue;
    if (!hit->active) DeactivateAllElements();
    hit->MakeActive(MainCamera, nullptr, 0);
    element->changeTime = kTouchHoldMs;
    SparkBurst(EntityX(hit->sprite, 1), EntityY(hit->sprite, 1), EntityZ(hit->sprite, 1), 25,
               EntityDistance(hit->sprite, MainCamera) / 10.0f);
    return 1;
  }
  // A menu, a button or a background: none of the set's business.
  return 0;
}

int TImageSet::DeactivateAllElements() {
  int index = 0;
  for (const auto& element : sprites) {
    if (element && element->active) {
      element->MakeInactive(nullptr);
      RepositionElement(*element, index);
    }
    ++index;
  }
  return 0;
}

int TImageSet::RepositionAllElements() {
  int index = 0;
  for (const auto& element : sprites) {
    if (element && !element->active) RepositionElement(*element, index);
    ++index;
  }
  return 0;
}

int TImageSet::RepositionElement(TElement& element, int index) {
  ShowEntity(element.sprite);
  EntityParent(element.sprite, nullptr, 1);
  EntityParent(element.destination, nullptr, 1);
  PlaceElement(&element, index, activeShape, sprites);
  element.UpdateStepValues(1);
  return 0;
}

int TImageSet::ExpireSet(int mayMoveOn) {
  expired = 1;
  if (!RootSet) return 0;
  if (FadeList.empty() && !RootSet->backgrounds.empty()) {
    QueueBackground(RootSet->backgrounds);
    return 0;
  }
  // Between two sets the show rests on the root set's backgrounds until they have settled and the
  // last sparks have died.
  if (mayMoveOn && FadesAllFrom(RootSet->backgrounds) && AllFadesShown() && SparkList.empty()) {
    // Switching among sets that all came up empty would go round for ever, a load every frame.
    if (HoldsOnEmptySets(*this)) return 0;
    if (moveOnWhenEmpty && CameUpEmpty(*this)) WriteLogLine("Set " + name + " has nothing to show: moving on");
    SwitchToNextSet();
  }
  return 0;
}

TImageSet* TImageSet::PickNextSet() const {
  const std::vector<std::string> entries = SplitEntries(nextSet);
  if (entries.empty()) return nullptr;
  const std::string& drawn = entries[static_cast<size_t>(platform::Rand(0, static_cast<int>(entries.size()) - 1))];
  return drawn.empty() ? nullptr : FindSet(drawn);
}

int TImageSet::SwitchToNextSet() {
  if (TImageSet* next = PickNextSet()) {
    next->LoadSet();
    return 0;
  }
  // Drawing again and again from the root set until a draw hits a known set is the same as one draw
  // among the root set's known follow-ups; with none, there is nothing to switch to and the current
  // set stays.
  std::vector<TImageSet*> reachable;
  if (RootSet) {
    for (const std::string& entry : SplitEntries(RootSet->nextSet)) {
      if (entry.empty()) continue;
      if (TImageSet* set = FindSet(entry)) reachable.push_back(set);
    }
  }
  if (!reachable.empty() || !NoFollowUpLogged) {
    WriteLogLine("Set " + name + " has no followup sets, using the toolset to start over");
  }
  if (reachable.empty()) {
    NoFollowUpLogged = true;
    return 0;
  }
  reachable[static_cast<size_t>(platform::Rand(0, static_cast<int>(reachable.size()) - 1))]->LoadSet();
  return 0;
}

int TImageSet::Free(int freeElements) {
  if (freeElements) {
    for (TList<TElement>* list : {&sprites, &pictures, &backgrounds, &bgpictures}) {
      for (const auto& element : *list) {
        if (element) element->Free(0);
      }
    }
  }
  UnloadPools();
  return 0;
}
