// Cutting the chosen folder's pictures into batches and the batches into chained display sets.
#include "home/set_generation.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/core_globals.h"
#include "core/image_set.h"
#include "core/log.h"
#include "core/set_list.h"
#include "core/shapes.h"
#include "home/picture_scan.h"
#include "platform/clock.h"
#include "platform/input.h"

namespace {

int ShapeValue(const std::vector<int>& table, int shape) {
  return shape >= 0 && static_cast<size_t>(shape) < table.size() ? table[static_cast<size_t>(shape)] : 0;
}

// How a shape cuts pictures into batches: at most `most` a batch (0: all in one), and a last batch
// kept only when it holds at least `least`. The cut and the count that the window shows share it.
struct BatchLimits {
  int64_t most = 0;
  int64_t least = 0;
  bool KeepsLast(int64_t size) const { return size > 0 && size >= least; }
};

BatchLimits LimitsOf(int shape) {
  return {std::max(0, ShapeValue(ShapeMaxPics, shape)), std::max(0, ShapeValue(ShapeMinPics, shape))};
}

// The console lines of generation go to standard output only, without the log's prefix.
void PrintConsole(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::shared_ptr<TImageSet> MakeSet(const THomeBatch& batch, int shape, int seconds) {
  const std::shared_ptr<TImageSet> set = TImageSet::New();
  for (const std::string& file : batch.files) {
    set->picturePath += file;
    set->picturePath += '\0';
  }
  set->fullPaths = 1;
  // A batch whose files all fail to load is skipped rather than shown as a black screen.
  set->moveOnWhenEmpty = 1;
  set->shapesQue.push_back(intobject::NewValue(shape));
  set->viewDuration = seconds * 1000;
  set->randomize = 1;
  set->name = batch.name;
  return set;
}

}  // namespace

std::vector<THomeBatch> CutBatches(const std::list<std::string>& files, int shape, int firstNumber,
                                   const std::function<bool()>& stopRequested) {
  const BatchLimits limits = LimitsOf(shape);
  std::vector<THomeBatch> batches;
  THomeBatch batch;
  for (const std::string& file : files) {
    if (limits.most != 0 && static_cast<int64_t>(batch.files.size()) == limits.most) {
      batch.name = "Generated set #" + std::to_string(firstNumber + static_cast<int>(batches.size()));
      batches.push_back(std::move(batch));
      batch = THomeBatch{};
    }
    batch.files.push_back(file);
    if (stopRequested && stopRequested()) break;
  }
  // An empty batch makes no set, whatever the shape's minimum.
  if (limits.KeepsLast(static_cast<int64_t>(batch.files.size()))) {
    batch.name = "Generated Set #" + std::to_string(firstNumber + static_cast<int>(batches.size()));
    batches.push_back(std::move(batch));
  }
  return batches;
}

int64_t CountBatches(int64_t pictures, int shape) {
  const BatchLimits limits = LimitsOf(shape);
  if (pictures <= 0) return 0;
  if (limits.most == 0) return limits.KeepsLast(pictures) ? 1 : 0;
  return pictures / limits.most + (limits.KeepsLast(pictures % limits.most) ? 1 : 0);
}

int AddGeneratedSets(const std::vector<THomeBatch>& batches, int shape, int seconds) {
  for (const THomeBatch& batch : batches) SetList.push_back(MakeSet(batch, shape, seconds));
  TImageSet* previous = RootSet.get();
  for (const std::shared_ptr<TImageSet>& set : SetList) {
    if (previous) previous->nextSet = set->name;
    previous = set.get();
  }
  return 0;
}

int GenerateSets(const std::string& folder, int shape, int seconds) {
  const int64_t started = platform::MilliSecs();
  WriteLogLine("Creating sets from " + folder);
  std::list<std::string> files = CollectPictures(folder, 1, 0, 0);
  ShuffleList(files);
  PrintConsole(std::to_string(files.size()) + " elements");
  const int perSet = ShapeValue(ShapeMaxPics, shape);
  PrintConsole(std::to_string(perSet) + " elements per set with max " + std::to_string(perSet));

  const std::vector<THomeBatch> batches =
      CutBatches(files, shape, static_cast<int>(SetList.size()) + 1,
                 [] { return platform::KeyHit(platform::kKeyEscape) > 0; });
  AddGeneratedSets(batches, shape, seconds);
  WriteLogLine("Generated " + std::to_string(SetList.size()) + " sets");
  WriteLogLine("Total Elements: " + std::to_string(ElementCount));
  WriteLogLine("Reserved Vram: " + std::to_string(ReservedVram / 1024 / 1024) + "mb");
  // Held here: the switch makes another set current while the root set's method runs.
  if (const std::shared_ptr<TImageSet> root = RootSet) root->SwitchToNextSet();
  WriteLogLine("+ Init From Set Loading Time: " + std::to_string((platform::MilliSecs() - started) / 1000) +
               " secs");
  return 0;
}
