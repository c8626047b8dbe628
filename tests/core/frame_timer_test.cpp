// Tests of the frame timer against a hand-driven millisecond clock.
#include "core/frame_timer.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

// The clock returns whatever now_ holds, so each step sets the time by hand. LastFrameTime starts
// at 0, so the first reading of 1000 gives 1000 / 60.
class HandClock : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClockSource([this] { return now_; });
    LastFrameTime = 0;
  }
  void TearDown() override { platform::SetClockSource(nullptr); }
  int64_t now_ = 0;
};

TEST_F(HandClock, DeltaIsElapsedMillisecondsOverSixtyAndNeverNegative) {
  const int64_t wrap32 = int64_t{1} << 31;  // where a 32-bit millisecond clock turns negative
  const struct {
    const char* step;
    int64_t clock;
    float delta;
  } steps[] = {
      {"first reading", 1000, 1000.0f / 60.0f},
      {"120 ms later", 1120, 2.0f},
      {"a 16 ms frame", 1136, 16.0f / 60.0f},
      {"no time passed", 1136, 0.0f},
      {"clock went backwards", 1000, 0.0f},
      {"measured from where it went back to", 1060, 1.0f},
      {"just before 2^31 ms", wrap32 - 10, static_cast<float>((wrap32 - 10 - 1060) / 60.0)},
      {"across 2^31 ms", wrap32 + 110, 2.0f},
      {"forty days without a frame", wrap32 + 110 + 3456000000, 57600000.0f},
  };
  // Each step checks that a clock going backwards gives a delta of 0 while LastFrameTime still
  // takes the new reading. From 1000, the reading 1060 gives 60 / 60 = 1. Across 2^31 the gap is
  // 120 ms, so the delta is 2.
  for (const auto& s : steps) {
    now_ = s.clock;
    EXPECT_EQ(UpdateFrameDelta(), 0);
    EXPECT_FLOAT_EQ(FrameDelta, s.delta) << s.step;
    EXPECT_GE(FrameDelta, 0.0f) << s.step;
    EXPECT_EQ(LastFrameTime, s.clock) << s.step;
  }
}

}  // namespace
