// The frame timer: how long the last frame took, in units of 60 ms, for every animation of the core.
#pragma once

#include <cstdint>

// Time of the last frame in units of 60 ms (a 16 ms frame gives 0.2667); never negative. A rate
// multiplied by it is a change per 60 ms, and a millisecond timer is counted down by FrameDelta x 60.
extern float FrameDelta;
// platform::MilliSecs at the last UpdateFrameDelta.
extern int64_t LastFrameTime;

// Measures from LastFrameTime to now into FrameDelta, then moves LastFrameTime to now. Returns 0.
int UpdateFrameDelta();
