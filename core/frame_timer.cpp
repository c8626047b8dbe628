// The frame timer over the platform's 64-bit millisecond clock.
#include "core/frame_timer.h"

#include "platform/clock.h"

float FrameDelta = 0.0f;
int64_t LastFrameTime = 0;

int UpdateFrameDelta() {
  const int64_t now = platform::MilliSecs();
  // A clock that steps back (a replaced clock source, a restored LastFrameTime) gives a still frame
  // rather than a negative delta that would run every animation backwards.
  const int64_t elapsed = now > LastFrameTime ? now - LastFrameTime : 0;
  FrameDelta = static_cast<float>(static_cast<double>(elapsed) / 60.0);
  LastFrameTime = now;
  return 0;
}
