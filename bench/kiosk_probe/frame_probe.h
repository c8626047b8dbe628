// The counters that the preloaded frame probe keeps in a file shared with the Kiosk benchmarks.
#pragma once

#include <cstdint>

// The environment variable that names the counters' file (made by the benchmark, sizeof bytes).
inline constexpr const char* kProbeFileVariable = "QV_PROBE_FILE";

struct ProbeCounters {
  int64_t frames;        // SDL_GL_SwapWindow calls
  int64_t liveTextures;  // glGenTextures names less the non-zero names given to glDeleteTextures
};
