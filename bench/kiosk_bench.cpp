// The real qvkiosk program over folders of real photographs under the test X server: frames per
// second while cards fly, seconds to load a 40-picture set and peak resident memory; and a soak of
// 100 short set cycles that checks resident memory, open files, texture names and the log stay flat.
// Photographs come from the mate-backgrounds package (scripts/install-deps.sh).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/kiosk_probe/frame_probe.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const fs::path kPhotos = "/usr/share/backgrounds/mate";
constexpr uintmax_t kPoolFileLimit = 10u * 1024 * 1024;  // pools skip files of 10 MB and more

// The package's photographs that a pool would take.
std::vector<fs::path> Photographs() {
  std::vector<fs::path> photos;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(kPhotos, error)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && entry.file_size() < kPoolFileLimit &&
        (extension == ".jpg" || extension == ".png"))
      photos.push_back(entry.path());
  }
  std::sort(photos.begin(), photos.end());
  return photos;
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A Kiosk folder in the system's temporary folder, removed at the end.
class KioskFolder {
 public:
  KioskFolder() {
    path_ = fs::temp_directory_path() / ("qv_kiosk_bench_" + std::to_string(getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_ / "Logs");
    const fs::path program = QVKIOSK_PROGRAM;
    fs::copy_file(program, path_ / "qvkiosk");
    fs::copy(program.parent_path() / "Data", path_ / "Data");
  }
  ~KioskFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

  // Pools Pool1 ... PoolN of perPool photographs each, taken round-robin from the package (the same
  // photograph under several names is loaded as a picture of its own each time).
  int FillPools(int pools, int perPool) {
    const std::vector<fs::path> photos = Photographs();
    if (photos.empty()) return 0;
    int copied = 0;
    for (int pool = 1; pool <= pools; ++pool) {
      const fs::path folder = path_ / "Pictures" / ("Pool" + std::to_string(pool));
      fs::create_directories(folder);
      for (int i = 0; i < perPool; ++i, ++copied) {
        const fs::path& photo = photos[static_cast<size_t>(copied) % photos.size()];
        std::string name = std::to_string(i);
        name += '_';
        name += photo.filename().string();
        fs::copy_file(photo, folder / name);
      }
    }
    return copied;
  }

  // Sets Set1 ... SetN over the pools of the same numbers, each followed by the next in a ring.
  void WriteRing(int sets, const std::string& shapes, int seconds) {
    std::string all;
    for (int set = 1; set <= sets; ++set) {
      const int next = set % sets + 1;
      WriteText(path_ / "Sets" / ("Set" + std::to_string(set) + ".set"),
                "Pool" + std::to_string(set) + "\n\n" + shapes + "\n" + std::to_string(seconds) + "\nSet" +
                    std::to_string(next) + "\n0\n");
    }
    WriteText(path_ / "Tools.set", "\n\n\n0\nSet1\n0\n");
  }

 private:
  fs::path path_;
};

// One run of qvkiosk with the frame probe preloaded.
class KioskProcess {
 public:
  explicit KioskProcess(const fs::path& folder) : folder_(folder) {
    const fs::path probeFile = folder / "probe.bin";
    {
      std::ofstream(probeFile, std::ios::binary) << std::string(sizeof(ProbeCounters), '\0');
    }
    const int file = open(probeFile.c_str(), O_RDWR);
    counters_ = static_cast<ProbeCounters*>(
        mmap(nullptr, sizeof(ProbeCounters), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0));
    close(file);

    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
    environment.push_back("LD_PRELOAD=" + std::string(QV_FRAME_PROBE));
    environment.push_back(std::string(kProbeFileVariable) + "=" + probeFile.string());
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    const std::string program = (folder / "qvkiosk").string();
    const std::string console = (folder / "console.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }

  ~KioskProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (counters_ != MAP_FAILED) munmap(counters_, sizeof(ProbeCounters));
  }

  bool Started() const { return pid_ > 0 && counters_ != MAP_FAILED; }
  int64_t Frames() const { return counters_->frames; }
  int64_t LiveTextures() const { return counters_->liveTextures; }

  // The log's messages so far (the run's one log file).
  std::vector<std::string> Log() const {
    std::vector<std::string> messages;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_ / "Logs", error)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t marker = line.find("kB ::: ");
        if (marker != std::string::npos) messages.push_back(line.substr(marker + 7));
      }
    }
    return messages;
  }

  int CountStarting(const std::string& prefix) const {
    int count = 0;
    for (const std::string& message : Log()) count += message.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  // A field of /proc/<pid>/status in kB (VmRSS, VmHWM).
  int64_t StatusKilobytes(const std::string& field) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1);
    return -1;
  }

  int OpenFiles() const {
    std::error_code error;
    const fs::directory_iterator files("/proc/" + std::to_string(pid_) + "/fd", error);
    return error ? -1 : static_cast<int>(std::distance(files, fs::directory_iterator()));
  }

  bool Running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = 0;
      return false;
    }
    return true;
  }

  // Waits until the log shows the prefix `times` times; false after the time limit or an early end.
  bool WaitForPrefix(const std::string& prefix, int times, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline && Running()) {
      if (CountStarting(prefix) >= times) return true;
      std::this_thread::sleep_for(10ms);
    }
    return CountStarting(prefix) >= times;
  }

  // Esc through the X server, then the exit; false when it had to be killed.
  bool EndWithEscape() {
    std::system("xdotool search --name '^QV Kiosk$' windowfocus --sync key Escape >/dev/null 2>&1");
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
      if (!Running()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  fs::path folder_;
  pid_t pid_ = 0;
  ProbeCounters* counters_ = static_cast<ProbeCounters*>(MAP_FAILED);
};

bool ReadyToRun(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs an X server (scripts/bench.sh runs under Xvfb)");
    return false;
  }
  if (Photographs().empty()) {
    state.SkipWithError("no photographs in /usr/share/backgrounds/mate (install mate-backgrounds)");
    return false;
  }
  return true;
}

// 200 photographs in five pools of 40, five sets in a ring over a flying and a wall shape, shown at
// 1280 x 720. Measures each set's load (log line to log line, polled every 10 ms) and the frames
// flipped between loads.
void BM_KioskShow(benchmark::State& state) {
  if (!ReadyToRun(state)) return;
  for (auto _ : state) {
    KioskFolder folder;
    folder.FillPools(5, 40);
    folder.WriteRing(5, "1, 8", 4);
    WriteText(folder.Path() / "Settings.txt", "3\n0\n1280\n720\n60\n");
    KioskProcess kiosk(folder.Path());
    if (!kiosk.Started()) {
      state.SkipWithError("qvkiosk did not start");
      return;
    }
    std::vector<double> loadSeconds;
    double showSeconds = 0.0;
    int64_t showFrames = 0;
    constexpr int kSetsToShow = 4;
    for (int shown = 1; shown <= kSetsToShow; ++shown) {
      if (!kiosk.WaitForPrefix("Loading set display for: ", shown, 120s)) break;
      const auto loadStart = Clock::now();
      if (!kiosk.WaitForPrefix(" - Set Load Complete", shown, 120s)) break;
      loadSeconds.push_back(std::chrono::duration<double>(Clock::now() - loadStart).count());
      // Frames while the set is on show: from the end of its load to the start of the next load.
      const int64_t framesBefore = kiosk.Frames();
      const auto showStart = Clock::now();
      if (!kiosk.WaitForPrefix("Loading set display for: ", shown + 1, 120s)) break;
      showSeconds += std::chrono::duration<double>(Clock::now() - showStart).count();
      showFrames += kiosk.Frames() - framesBefore;
    }
    const int64_t peakKilobytes = kiosk.StatusKilobytes("VmHWM");
    kiosk.EndWithEscape();
    if (loadSeconds.empty() || showSeconds <= 0.0) {
      state.SkipWithError("the show did not cycle (see the log in the Kiosk folder)");
      return;
    }
    // The first load also starts the pools' shared caches; report it apart from the later ones.
    state.counters["first_load_s"] = loadSeconds.front();
    double later = 0.0;
    for (size_t i = 1; i < loadSeconds.size(); ++i) later += loadSeconds[i];
    state.counters["later_load_s"] = loadSeconds.size() > 1 ? later / static_cast<double>(loadSeconds.size() - 1) : 0.0;
    state.counters["fps"] = static_cast<double>(showFrames) / showSeconds;
    state.counters["peak_rss_MiB"] = static_cast<double>(peakKilobytes) / 1024.0;
    state.counters["sets_loaded"] = static_cast<double>(loadSeconds.size());
  }
}
BENCHMARK(BM_KioskShow)->Iterations(1)->Unit(benchmark::kSecond);

// 100 set cycles of a one-second shape over small pools: resident memory after the first ten cycles
// and at the end, open files, live texture names, and the number of log files.
void BM_KioskSoak(benchmark::State& state) {
  if (!ReadyToRun(state)) return;
  for (auto _ : state) {
    KioskFolder folder;
    folder.FillPools(4, 8);
    folder.WriteRing(4, "5", 1);
    WriteText(folder.Path() / "Settings.txt", "3\n0\n640\n480\n60\n");
    KioskProcess kiosk(folder.Path());
    if (!kiosk.Started()) {
      state.SkipWithError("qvkiosk did not start");
      return;
    }
    constexpr int kWarmCycles = 10;
    constexpr int kCycles = 100;
    int64_t warmRss = -1, warmFiles = -1, warmTextures = -1;
    int cycles = 0;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      if (!kiosk.WaitForPrefix(" - Set Load Complete", cycle, 60s)) break;
      cycles = cycle;
      if (cycle == kWarmCycles) {
        warmRss = kiosk.StatusKilobytes("VmRSS");
        warmFiles = kiosk.OpenFiles();
        warmTextures = kiosk.LiveTextures();
      }
    }
    const int64_t endRss = kiosk.StatusKilobytes("VmRSS");
    const int64_t endFiles = kiosk.OpenFiles();
    const int64_t endTextures = kiosk.LiveTextures();
    const bool clean = kiosk.EndWithEscape();
    int logFiles = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Path() / "Logs")) ++logFiles;
    if (cycles < kCycles) {
      state.SkipWithError(("only " + std::to_string(cycles) + " set cycles").c_str());
      return;
    }
    state.counters["cycles"] = cycles;
    state.counters["rss_after_10_MiB"] = static_cast<double>(warmRss) / 1024.0;
    state.counters["rss_after_100_MiB"] = static_cast<double>(endRss) / 1024.0;
    state.counters["rss_growth_MiB"] = static_cast<double>(endRss - warmRss) / 1024.0;
    state.counters["open_files_growth"] = static_cast<double>(endFiles - warmFiles);
    state.counters["live_textures_10"] = static_cast<double>(warmTextures);
    state.counters["live_textures_100"] = static_cast<double>(endTextures);
    state.counters["log_files"] = logFiles;
    state.counters["ended_cleanly"] = clean ? 1 : 0;
  }
}
BENCHMARK(BM_KioskSoak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
