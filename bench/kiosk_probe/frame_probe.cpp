// A library preloaded into qvkiosk by the Kiosk benchmarks: it counts flipped frames and live GL
// texture names into a small file that the benchmark maps too, and otherwise passes every call on.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "bench/kiosk_probe/frame_probe.h"

// Intercepts SDL_GL_SwapWindow, glGenTextures and glDeleteTextures: each looks up the next
// definition with dlsym(RTLD_NEXT), calls it, then atomically updates a counter in a ProbeCounters
// block mapped shared from the file named by kProbeFileVariable. The mapping is attempted once, on
// first use; if the variable is unset, the file cannot be opened or mmap fails, calls still pass
// on but nothing is counted.
struct SDL_Window;
using GLsizei = int;
using GLuint = unsigned int;

namespace {

ProbeCounters* Counters() {
  static ProbeCounters* counters = [] () -> ProbeCounters* {
    const char* path = std::getenv(kProbeFileVariable);
    if (path == nullptr) return nullptr;
    const int file = open(path, O_RDWR);
    if (file < 0) return nullptr;
    void* mapped = mmap(nullptr, sizeof(ProbeCounters), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    // The shared mapping outlives the descriptor, so the file need not stay open.
    close(file);
    return mapped == MAP_FAILED ? nullptr : static_cast<ProbeCounters*>(mapped);
  }();
  return counters;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
  // Resolved once, on this function's first call.
  static const auto next = Next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
  next(window);
  if (ProbeCounters* counters = Counters()) {
    reinterpret_cast<std::atomic<int64_t>*>(&counters->frames)->fetch_add(1);
  }
}

extern "C" void glGenTextures(GLsizei count, GLuint* names) {
  static const auto next = Next<void (*)(GLsizei, GLuint*)>("glGenTextures");
  next(count, names);
  // A zero or negative count adds nothing.
  if (ProbeCounters* counters = Counters(); counters && count > 0)
    reinterpret_cast<std::atomic<int64_t>*>(&counters->liveTextures)->fetch_add(count);
}

extern "C" void glDeleteTextures(GLsizei count, const GLuint* names) {
  static const auto next = Next<void (*)(GLsizei, const GLuint*)>("glDeleteTextures");
  int64_t deleted = 0;
  // Zero names are skipped, so names {3, 0, 7} give deleted = 2; null names give 0.
  for (GLsizei i = 0; names != nullptr && i < count; ++i) deleted += names[i] != 0 ? 1 : 0;
  next(count, names);
  if (ProbeCounters* counters = Counters())
    reinterpret_cast<std::atomic<int64_t>*>(&counters->liveTextures)->fetch_sub(deleted);
}
