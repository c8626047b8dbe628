// The core's shared settings and counters, and the circle radius that placement and camera share.
#pragma once

#include <cstdint>

// VRAM held back for the show's own textures (buttons, sparks, progress bar), in bytes.
extern int64_t ReservedVram;
// The VRAM that a display set may fill, in bytes; "Settings.txt" gives it in MB.
extern int64_t VramScope;
// Object memory, in bytes, above which pools are evicted; compared with
// platform::AllocatedObjectBytes. 64-bit so that a large setting in MB cannot overflow.
extern int64_t MemLimit;
// Pictures loaded at once above which pools are evicted; 0 turns eviction off.
extern int PicLimit;
// Texture quality level: the largest texture side is 64 shifted left by it.
extern int TextureQuality;
// 1 shows the loading screen's text while pictures load.
extern int VerboseLoading;
// Picture elements that own a card right now.
extern int ElementCount;

// The radius of a circle that gives each of n pictures 2 units of circumference: n / pi.
double CircleRadius(int n);
