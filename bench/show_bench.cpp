// The show's own cost: loading a set of 40 photographs into a pool and showing it at 1280 x 720
// through the core's frame loop for 12 seconds, long enough for every card to fly in (frame time
// percentiles, the longest gap, the longest update of the frame loop itself, peak resident memory).
// Then, in the same process and window, a plain-GL control (the same textures as quads, no engine, no
// core) takes turns with the show: a gap that the control shows as well comes from the machine, not
// from the program. Every frame gap over kGapMs is printed with the load average and the time the
// program's threads, and the X server's, spent runnable but waiting for a CPU during it.
// Photographs come from QV_BENCH_PHOTOS, else the desktop backgrounds that Debian's mate-backgrounds
// installs; without either the benchmark skips.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include "bench/machine_figures.h"
#include "core/core_globals.h"
#include "core/core_module.h"
#include "core/frame_timer.h"
#include "core/image_set.h"
#include "core/set_list.h"
#include "core/show.h"
#include "engine/engine.h"
#include "platform/graphics.h"
#include "platform/object_memory.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSetPictures = 40;
// Cards enter 250 ms apart, so 40 of them are all in after 10 s.
constexpr auto kShowTime = std::chrono::seconds(12);
// After the fly-in, the control and the settled show take turns this often, each for this long.
constexpr int kRounds = 3;
constexpr auto kTurnTime = std::chrono::seconds(4);
// A frame this long is a gap: on a quiet machine the longest frames stay well below it.
constexpr double kGapMs = 30.0;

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

// How long each thread of a process has waited for a CPU while runnable, in nanoseconds: the second
// field of /proc/<process>/task/<id>/schedstat. The files stay open between samples, so that a sample
// per frame costs one read per thread.
class ThreadWaits {
 public:
  explicit ThreadWaits(std::string process = "self") : tasks_("/proc/" + process + "/task") {}
  ThreadWaits(const ThreadWaits&) = delete;
  ThreadWaits& operator=(const ThreadWaits&) = delete;
  ~ThreadWaits() {
    for (const auto& [thread, file] : files_) close(file);
  }

  std::map<long, int64_t> Sample() {
    std::map<long, int64_t> waits;
    if (DIR* tasks = opendir(tasks_.c_str())) {
      while (const dirent* entry = readdir(tasks)) {
        const long thread = std::strtol(entry->d_name, nullptr, 10);
        if (thread <= 0) continue;
        auto file = files_.find(thread);
        if (file == files_.end()) {
          const std::string path = tasks_ + "/" + std::string(entry->d_name) + "/schedstat";
          const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
          if (opened < 0) continue;
          file = files_.emplace(thread, opened).first;
        }
        char text[96] = {};
        const ssize_t length = pread(file->second, text, sizeof text - 1, 0);
        long long running = 0, waiting = 0;
        if (length > 0 && std::sscanf(text, "%lld %lld", &running, &waiting) == 2) waits[thread] = waiting;
      }
      closedir(tasks);
    }
    // Threads that ended: their files go.
    for (auto file = files_.begin(); file != files_.end();) {
      if (waits.count(file->first) == 0) {
        close(file->second);
        file = files_.erase(file);
      } else {
        ++file;
      }
    }
    return waits;
  }

 private:
  std::string tasks_;
  std::map<long, int> files_;
};

// The X server that xvfb-run started beside this program (the same parent), or "" when there is none:
// a flip waits for it, so its waits can make a gap as well.
std::string XServerBeside() {
  const std::string parent = std::to_string(getppid());
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string process = entry.path().filename().string();
    if (process.find_first_not_of("0123456789") != std::string::npos) continue;
    std::FILE* stat = std::fopen((entry.path() / "stat").c_str(), "r");
    if (!stat) continue;
    char name[64] = {};
    long parentId = 0;
    const bool read = std::fscanf(stat, "%*d (%63[^)]) %*c %ld", name, &parentId) == 2;
    std::fclose(stat);
    if (read && std::to_string(parentId) == parent && (std::string(name) == "Xvfb" || std::string(name) == "Xorg")) {
      return process;
    }
  }
  return "";
}

// The wait between two samples, summed over threads; a thread that started in between counts whole.
int64_t WaitBetween(const std::map<long, int64_t>& before, const std::map<long, int64_t>& after) {
  int64_t total = 0;
  for (const auto& [thread, wait] : after) {
    const auto earlier = before.find(thread);
    total += wait - (earlier == before.end() ? 0 : earlier->second);
  }
  return total;
}

struct Gap {
  double atS;         // since the show started
  double ms;
  double mainWaitMs;  // the frame loop's own thread
  double allWaitMs;   // every thread of the program (the GL driver's rasteriser threads among them)
  double serverWaitMs;  // the X server's threads; negative when there is none to watch
  double load;        // one-minute load average
};

struct Phase {
  std::string name;
  std::vector<double> frames;   // ms
  std::vector<double> updates;  // ms, the show's UpdateFrame only
  std::vector<Gap> gaps;
  double loadAtStart = 0.0;
};

// Runs frames for `length`: each is `update()`, `draw()` and a flip that does not wait for the
// refresh, so the gaps are the frame's own work and the machine's.
template <typename Update, typename Draw>
Phase RunPhase(const std::string& name, Clock::duration length, Clock::time_point showStart, ThreadWaits& waits,
               ThreadWaits* serverWaits, Update update, Draw draw) {
  const long mainThread = static_cast<long>(syscall(SYS_gettid));
  Phase phase;
  phase.name = name;
  phase.loadAtStart = bench::LoadAverage();
  std::map<long, int64_t> lastWaits = waits.Sample();
  std::map<long, int64_t> lastServerWaits = serverWaits ? serverWaits->Sample() : std::map<long, int64_t>{};
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  while (last - start < length) {
    update();
    const Clock::time_point updated = Clock::now();
    draw();
    platform::Flip(0);
    std::map<long, int64_t> nowWaits = waits.Sample();
    std::map<long, int64_t> nowServerWaits = serverWaits ? serverWaits->Sample() : std::map<long, int64_t>{};
    const Clock::time_point now = Clock::now();
    const double ms = Milliseconds(now - last);
    phase.updates.push_back(Milliseconds(updated - last));
    phase.frames.push_back(ms);
    if (ms > kGapMs) {
      const auto mainNow = nowWaits.find(mainThread), mainBefore = lastWaits.find(mainThread);
      const int64_t mainWait = mainNow == nowWaits.end() ? 0
                               : mainNow->second - (mainBefore == lastWaits.end() ? 0 : mainBefore->second);
      phase.gaps.push_back({std::chrono::duration<double>(last - showStart).count(), ms, mainWait / 1e6,
                            WaitBetween(lastWaits, nowWaits) / 1e6,
                            serverWaits ? WaitBetween(lastServerWaits, nowServerWaits) / 1e6 : -1.0, bench::LoadAverage()});
    }
    lastWaits = std::move(nowWaits);
    lastServerWaits = std::move(nowServerWaits);
    last = now;
  }
  return phase;
}

// The control's frame: the set's textures as a grid of quads in window pixels, in immediate mode.
void DrawControlFrame(const std::vector<GLuint>& names) {
  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, kWidth, kHeight, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  constexpr int kAcross = 8;
  const int rows = static_cast<int>((names.size() + kAcross - 1) / kAcross);
  const float cardWidth = static_cast<float>(kWidth) / kAcross;
  const float cardHeight = static_cast<float>(kHeight) / static_cast<float>(std::max(rows, 1));
  for (size_t i = 0; i < names.size(); ++i) {
    const float x = cardWidth * static_cast<float>(i % kAcross), y = cardHeight * static_cast<float>(i / kAcross);
    glBindTexture(GL_TEXTURE_2D, names[i]);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(x, y);
    glTexCoord2f(1, 0), glVertex2f(x + cardWidth, y);
    glTexCoord2f(1, 1), glVertex2f(x + cardWidth, y + cardHeight);
    glTexCoord2f(0, 1), glVertex2f(x, y + cardHeight);
    glEnd();
  }
  glDisable(GL_TEXTURE_2D);
}

// The GL names of the cards' textures, sampled as the engine samples picture cards (bilinear, repeat),
// so that the control draws them textured and the engine finds them as it left them.
std::vector<GLuint> CardTextures(const TImageSet& set) {
  std::vector<GLuint> names;
  for (const auto& element : set.sprites) {
    TSurface* surface = element->sprite ? GetSurface(element->sprite, 1) : nullptr;
    if (!surface || !surface->brush.tex[0]) continue;
    const GLuint name = surface->brush.tex[0]->FrameName(0);
    if (name == 0) continue;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    names.push_back(name);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return names;
}

// Waits that could not be watched are negative and left out.
double Sum(const std::vector<Gap>& gaps, double Gap::*field) {
  return std::accumulate(gaps.begin(), gaps.end(), 0.0,
                         [field](double total, const Gap& gap) { return total + std::max(gap.*field, 0.0); });
}

void PrintPhases(const std::vector<Phase>& phases, const std::string& server) {
  std::printf("\nX server watched: %s\n", server.empty() ? "none found beside the program" : ("process " + server).c_str());
  std::printf("%-10s %7s %10s %8s %11s %5s %13s %13s %13s %6s\n", "phase", "frames", "median_ms", "p99_ms",
              "longest_ms", "gaps", "gap_wait_main", "gap_wait_all", "gap_wait_X", "load");
  for (const Phase& phase : phases) {
    std::printf("%-10s %7zu %10.2f %8.2f %11.2f %5zu %11.1fms %11.1fms %11.1fms %6.2f\n", phase.name.c_str(),
                phase.frames.size(), Percentile(phase.frames, 0.5), Percentile(phase.frames, 0.99),
                Percentile(phase.frames, 1.0), phase.gaps.size(), Sum(phase.gaps, &Gap::mainWaitMs),
                Sum(phase.gaps, &Gap::allWaitMs), Sum(phase.gaps, &Gap::serverWaitMs), phase.loadAtStart);
  }
  std::printf("frame gaps over %.0f ms, with the time threads spent runnable but waiting for a CPU during each\n"
              "(the frame loop's thread, all the program's threads, the X server's threads):\n", kGapMs);
  for (const Phase& phase : phases) {
    for (const Gap& gap : phase.gaps) {
      char server[32] = "not found";
      if (gap.serverWaitMs >= 0.0) std::snprintf(server, sizeof server, "%.1f ms", gap.serverWaitMs);
      std::printf("  %-10s at %6.2f s  gap %7.1f ms  wait: main %6.1f ms, program %7.1f ms, X server %s  load %5.2f\n",
                  phase.name.c_str(), gap.atS, gap.ms, gap.mainWaitMs, gap.allWaitMs, server, gap.load);
    }
  }
  std::fflush(stdout);
}

void BM_ShowPhotoSet(benchmark::State& state) {
  // As both programs do first; nothing has started a thread yet.
  platform::SetUpProcessMemory();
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
  double loadMs = 0.0, loadLoad = 0.0;
  size_t shown = 0;
  std::vector<Phase> phases;
  ThreadWaits waits;
  const std::string server = XServerBeside();
  std::unique_ptr<ThreadWaits> serverWaits = server.empty() ? nullptr : std::make_unique<ThreadWaits>(server);
  for (auto _ : state) {
    const std::shared_ptr<TImageSet> set = TImageSet::New();
    set->name = "Photos";
    set->picturePath = "Photos";
    set->shapesQue.push_back(intobject::NewValue(1));
    set->viewDuration = 600000;  // stays on its first shape for the whole measurement
    SetList.push_back(set);

    loadLoad = bench::LoadAverage();
    const Clock::time_point loadStart = Clock::now();
    set->LoadSet();
    loadMs = Milliseconds(Clock::now() - loadStart);
    shown = set->sprites.size();

    const auto showUpdate = [] { UpdateFrame(0, 1); };
    const auto showDraw = [] { RenderWorld(); };
    const Clock::time_point showStart = Clock::now();
    phases.push_back(RunPhase("fly-in", kShowTime, showStart, waits, serverWaits.get(), showUpdate, showDraw));

    const std::vector<GLuint> names = CardTextures(*set);
    for (int round = 1; round <= kRounds; ++round) {
      // The control leaves the engine's GL state as it found it.
      glPushAttrib(GL_ALL_ATTRIB_BITS);
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      if (round == 1) {
        // The driver compiles its shaders for the control's state at the first frame: not a gap.
        DrawControlFrame(names);
        glFinish();
      }
      phases.push_back(RunPhase("control" + std::to_string(round), kTurnTime, showStart, waits, serverWaits.get(),
                                [] {}, [&names] { DrawControlFrame(names); }));
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      glPopMatrix();
      glPopAttrib();
      UpdateFrameDelta();  // the show's next frame does not count the control's turn
      phases.push_back(RunPhase("show" + std::to_string(round), kTurnTime, showStart, waits, serverWaits.get(),
                                showUpdate, showDraw));
    }
  }
  PrintPhases(phases, server);

  const Phase& flyIn = phases.front();
  std::vector<double> control, settled;
  size_t controlGaps = 0, settledGaps = 0;
  for (size_t i = 1; i < phases.size(); ++i) {
    const bool isControl = phases[i].name.rfind("control", 0) == 0;
    std::vector<double>& frames = isControl ? control : settled;
    frames.insert(frames.end(), phases[i].frames.begin(), phases[i].frames.end());
    (isControl ? controlGaps : settledGaps) += phases[i].gaps.size();
  }
  state.counters["load_ms"] = loadMs;
  state.counters["load_avg_at_load"] = loadLoad;
  state.counters["shown_pictures"] = static_cast<double>(shown);
  state.counters["frames"] = static_cast<double>(flyIn.frames.size());
  state.counters["frame_median_ms"] = Percentile(flyIn.frames, 0.5);
  state.counters["frame_p99_ms"] = Percentile(flyIn.frames, 0.99);
  state.counters["frame_longest_ms"] = Percentile(flyIn.frames, 1.0);
  state.counters["update_longest_ms"] = Percentile(flyIn.updates, 1.0);
  state.counters["gaps_fly_in"] = static_cast<double>(flyIn.gaps.size());
  // The settled show against the control, over the same turns: medians and gaps over kGapMs.
  state.counters["show_vs_control_median"] = Percentile(settled, 0.5) / std::max(Percentile(control, 0.5), 1e-9);
  state.counters["gaps_show"] = static_cast<double>(settledGaps);
  state.counters["gaps_control"] = static_cast<double>(controlGaps);
  state.counters["load_avg_end"] = bench::LoadAverage();
  state.counters["rss_before_load_mib"] = residentBeforeLoad;
  state.counters["peak_rss_mib"] = PeakResidentMiB();
  StopGraphics();
}
BENCHMARK(BM_ShowPhotoSet)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
