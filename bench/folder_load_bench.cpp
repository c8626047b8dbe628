// Loading a folder of 40 photographs into picture cards at quality 3: one picture at a time, each
// decoded in full and then rescaled, against decoding ahead on worker threads, with the default and
// with other working-memory budgets. Each run reports its wall time, the load average, and how far
// resident memory rose above where it started (at its peak, and still at the end of the last load);
// every run must give the same cards in the same order at the same texture sizes. Memory figures are
// fair only with each benchmark in a process of its own (--benchmark_filter=...): freed memory and
// the workers' malloc arenas stay with the process and skew the runs after the first.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/machine_figures.h"
#include "core/core_module.h"
#include "core/element.h"
#include "core/folder_loader.h"
#include "core/picture_loading.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/object_memory.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPhotoCount = 40;
constexpr int kQuality = 3;
const char* const kPhotoFolders[] = {"/usr/share/backgrounds/mate/nature", "/usr/share/backgrounds/mate/abstract",
                                     "/usr/share/backgrounds/mate/desktop"};

bool OpenOnce() {
  static bool tried = false;
  if (!tried) {
    tried = true;
    platform::SetUpProcessMemory();  // as both programs do first
    InitEngineModule();
    TGlobal::Graphics3D(640, 480, 0, 2, 60);
    TTexture::ClearTextureFilters();
    InitCoreModule();
    // The loading screen is the same work in both runs and flips at the display's pace: leave it out.
    SetLoadingScreen([](const LoadingScreenFrame&) {});
  }
  return platform::GraphicsOpen();
}

// 40 photographs (JPEG files the loader takes, repeated in turn) copied into a folder of their own.
const std::string& PhotoFolder() {
  static std::string folder;
  if (!folder.empty()) return folder;
  std::vector<fs::path> photos;
  for (const char* source : kPhotoFolders) {
    if (!fs::is_directory(source)) continue;
    for (const auto& entry : fs::directory_iterator(source)) {
      if (entry.path().extension() == ".jpg" && IsPictureFile(entry.path().string())) photos.push_back(entry.path());
    }
  }
  std::sort(photos.begin(), photos.end());
  if (photos.empty()) return folder;
  const fs::path target = fs::temp_directory_path() / "qv_folder_load_bench";
  fs::remove_all(target);
  fs::create_directories(target);
  for (int i = 0; i < kPhotoCount; ++i) {
    const fs::path& photo = photos[static_cast<size_t>(i) % photos.size()];
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d ", i);
    fs::copy_file(photo, target / (prefix + photo.filename().string()));
  }
  folder = target.string();
  return folder;
}

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
  }
  return -1;
}

// Starts a fresh peak: the kernel resets the high-water mark to the present resident size.
bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear);
}

struct Card {
  std::string name;
  int64_t vram;
  float scaleX, scaleY;
  bool operator==(const Card&) const = default;
};

// The cards of the first run, which the other must match.
std::vector<Card>& ReferenceCards() {
  static std::vector<Card> cards;
  return cards;
}

void LoadPhotos(benchmark::State& state, int workers, bool reducedDecoding, int64_t budgetMiB = 0) {
  if (!OpenOnce()) {
    state.SkipWithError("no OpenGL");
    return;
  }
  const std::string& folder = PhotoFolder();
  if (folder.empty()) {
    state.SkipWithError("no photographs (install mate-backgrounds)");
    return;
  }
  SetDecodeAheadWorkers(workers);
  SetReducedPictureDecoding(reducedDecoding);
  SetDecodingMemoryBudget(budgetMiB << 20);
  state.counters["workers"] = DecodeAheadWorkers();
  state.counters["budget_MiB"] = static_cast<double>(DecodingMemoryBudget() >> 20);
  state.counters["load_avg"] = bench::LoadAverage();
  long mostRiseKb = 0;
  bool same = true;
  size_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    const long startKb = StatusKb("VmRSS:");
    const bool peakReset = ResetPeakResident();
    state.ResumeTiming();

    std::shared_ptr<TElementList> list = LoadFolderElements(folder, 0, nullptr, kQuality, 0.0);

    state.PauseTiming();
    if (peakReset) mostRiseKb = std::max(mostRiseKb, StatusKb("VmHWM:") - startKb);
    state.counters["end_rise_MB"] = static_cast<double>(StatusKb("VmRSS:") - startKb) / 1024.0;
    std::vector<Card> cards;
    for (const auto& element : *list) {
      cards.push_back({EntityName(element->sprite), element->vramsize, element->sprite->scale_x, element->sprite->scale_y});
    }
    if (ReferenceCards().empty()) ReferenceCards() = cards;
    same = same && cards == ReferenceCards();
    count = cards.size();
    for (const auto& element : *list) element->Free(0);
    state.ResumeTiming();
  }
  SetReducedPictureDecoding(true);
  SetDecodeAheadWorkers(-1);
  SetDecodingMemoryBudget(0);
  state.counters["pictures"] = static_cast<double>(count);
  state.counters["peak_rise_MB"] = static_cast<double>(mostRiseKb) / 1024.0;
  state.counters["same_cards"] = same ? 1 : 0;
  if (!same) state.SkipWithError("the cards differ from the one-at-a-time run");
}

// The plain path: each picture read, decoded whole, rescaled and made a card before the next.
void BM_OneAtATimeFullDecode(benchmark::State& state) { LoadPhotos(state, 0, false); }
// One at a time, with JPEGs decoded already reduced.
void BM_OneAtATimeReducedDecode(benchmark::State& state) { LoadPhotos(state, 0, true); }
// The default worker count (0 as the argument), then a few fixed counts for comparison.
void BM_DecodeAhead(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  LoadPhotos(state, workers > 0 ? workers : -1, true);
}

// The default worker count under other working-memory budgets, in MiB.
void BM_DecodeAheadBudget(benchmark::State& state) { LoadPhotos(state, -1, true, state.range(0)); }

}  // namespace

BENCHMARK(BM_OneAtATimeFullDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OneAtATimeReducedDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeAhead)->Arg(0)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeAheadBudget)->Arg(192)->Arg(96)->Arg(64)->Arg(48)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
