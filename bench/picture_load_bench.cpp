// Picture load cost: LoadPicturePixmap on real photographs (reduced JPEG decoding where the fit
// allows it) against decoding the whole picture and then rescaling, at qualities 3 and 4. Both
// paths must give pixmaps of the same sides, or the benchmark reports an error.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include "core/core_globals.h"
#include "core/picture_loading.h"

namespace {

namespace fs = std::filesystem;

// Debian's mate-backgrounds package: JPEGs (baseline and progressive) and PNGs up to 5640 x 3172.
const char* const kPictureFolder = "/usr/share/backgrounds/mate";

std::vector<std::string> Photographs() {
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(kPictureFolder, error)) {
    std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".jpg" || extension == ".png")) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

void LoadReduced(benchmark::State& state, const std::string& path, int quality) {
  InitPictureLoading();
  const int cap = MaxTextureSide(quality);
  DecodedPixmap whole = DecodePicturePixmap(path, cap, false);
  platform::PixmapRef reduced = LoadPicturePixmap(path, static_cast<float>(quality));
  if (!whole.pixmap || !reduced || whole.pixmap->Width() != reduced->Width() ||
      whole.pixmap->Height() != reduced->Height()) {
    state.SkipWithError("the two paths give different sides");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(LoadPicturePixmap(path, static_cast<float>(quality)));
  state.SetLabel(std::to_string(LastPictureWidth) + "x" + std::to_string(LastPictureHeight) + " -> " +
                 std::to_string(reduced->Width()) + "x" + std::to_string(reduced->Height()));
}

void LoadWhole(benchmark::State& state, const std::string& path, int quality) {
  InitPictureLoading();
  const int cap = MaxTextureSide(quality);
  for (auto _ : state) benchmark::DoNotOptimize(DecodePicturePixmap(path, cap, false));
}

// Registered before main runs: one pair per photograph and quality, side by side in the output.
const bool registered = [] {
  for (const std::string& path : Photographs()) {
    std::string name = fs::path(path).parent_path().filename().string() + "/" + fs::path(path).filename().string();
    for (int quality : {3, 4}) {
      std::string suffix = name + "/q" + std::to_string(quality);
      benchmark::RegisterBenchmark(("Whole/" + suffix).c_str(), LoadWhole, path, quality)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Reduced/" + suffix).c_str(), LoadReduced, path, quality)->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
