// Initial values of the core's shared settings and counters, and CircleRadius.
#include "core/core_globals.h"

#include <numbers>

// Constant-initialised, so they hold their initial values before any code runs.
int64_t ReservedVram = 0;
int64_t VramScope = 67108864;  // 64 MB
int64_t MemLimit = 2621440;    // 2.5 MB
int PicLimit = 1000;
int TextureQuality = 3;
int VerboseLoading = 0;
int ElementCount = 0;

double CircleRadius(int n) { return static_cast<double>(n) * 2.0 / std::numbers::pi / 2.0; }
