// The show's own cost: loading a set of 40 photographs into a pool and showing it at 1280 x 720
// through the core's frame loop for 12 seconds, long enough for every card to fly in (frame time
// percentiles, the longest gap, the longest update of the frame loop itself, peak resident memory).
// Photographs come from QV_BENCH_PHOTOS, else the desktop backgrounds that Debian's mate-backgrounds
// installs; without either the benchmark skips.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/core_globals.h"
#include "core/core_module.h"
#include "core/image_set.h"
#include "core/set_list.h"
#include "core/show.h"
#include "engine/engine.h"
#include "platform/graphics.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSetPictures = 40;
// Cards enter 250 ms apart, so 40 of them are all in after 10 s.
constexpr auto kShowTime = std::chrono::seconds(12);

fs::path PhotoFolder() {
  const char* chosen = std::getenv("QV_BENCH_PHOTOS");
  return chosen ? fs::path(chosen) : fs::path("/usr/share/backgrounds/mate/nature");
}

std::vector<fs::path> Photos() {
  std::vector<fs::path> photos;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(PhotoFolder(), error)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (entry.is_regular_file() && (extension == ".jpg" || extension == ".jpeg")) photos.push_back(entry.path());
  }
  std::sort(photos.begin(), photos.end());
  return photos;
}

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
}

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

// A program folder whose pool "Photos" holds 40 photographs: links to the few there are, each under
// its own name, so that every one is decoded and uploaded as a picture of its own.
struct ShowFolder {
  fs::path home = fs::current_path();
  fs::path root = fs::temp_directory_path() / ("qv_show_bench_" + std::to_string(::getpid()));
  bool ready = false;

  ShowFolder() {
    const std::vector<fs::path> photos = Photos();
    if (photos.empty()) return;
    fs::remove_all(root);
    fs::create_directories(root / "Pictures" / "Photos");
    for (int i = 0; i < kSetPictures; ++i) {
      const fs::path& photo = photos[static_cast<size_t>(i) % photos.size()];
      fs::create_symlink(photo, root / "Pictures" / "Photos" / (std::to_string(100 + i) + photo.extension().string()));
    }
    fs::current_path(root);
    ready = true;
  }
  ~ShowFolder() {
    fs::current_path(home);
    fs::remove_all(root);
  }
};

void BM_ShowPhotoSet(benchmark::State& state) {
  ShowFolder folder;
  if (!folder.ready) {
    state.SkipWithError("no photographs (set QV_BENCH_PHOTOS or install mate-backgrounds)");
    return;
  }
  InitCoreModule();
  StartGraphics(kWidth, kHeight, 0, 2, 60, "");
  if (!platform::GraphicsOpen()) {
    state.SkipWithError("no graphics (run under xvfb-run)");
    return;
  }
  const double residentBeforeLoad = PeakResidentMiB();
  double loadMs = 0.0;
  size_t shown = 0;
  std::vector<double> frames, updates;
  for (auto _ : state) {
    const std::shared_ptr<TImageSet> set = TImageSet::New();
    set->name = "Photos";
    set->picturePath = "Photos";
    set->shapesQue.push_back(intobject::NewValue(1));
    set->viewDuration = 600000;  // stays on its first shape for the whole measurement
    SetList.push_back(set);

    const Clock::time_point loadStart = Clock::now();
    set->LoadSet();
    loadMs = Milliseconds(Clock::now() - loadStart);
    shown = set->sprites.size();

    // Flips do not wait for the refresh: the gaps are the show's own work, most of it the software
    // renderer's drawing at the flip.
    const Clock::time_point showStart = Clock::now();
    Clock::time_point last = showStart;
    while (last - showStart < kShowTime) {
      UpdateFrame(0, 1);
      const Clock::time_point updated = Clock::now();
      RenderWorld();
      platform::Flip(0);
      const Clock::time_point now = Clock::now();
      updates.push_back(Milliseconds(updated - last));
      frames.push_back(Milliseconds(now - last));
      last = now;
    }
  }
  state.counters["load_ms"] = loadMs;
  state.counters["shown_pictures"] = static_cast<double>(shown);
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["frame_median_ms"] = Percentile(frames, 0.5);
  state.counters["frame_p99_ms"] = Percentile(frames, 0.99);
  state.counters["frame_longest_ms"] = Percentile(frames, 1.0);
  state.counters["update_longest_ms"] = Percentile(updates, 1.0);
  state.counters["rss_before_load_mib"] = residentBeforeLoad;
  state.counters["peak_rss_mib"] = PeakResidentMiB();
  StopGraphics();
}
BENCHMARK(BM_ShowPhotoSet)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
