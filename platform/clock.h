// The millisecond clock, the wall clock with date text, and the seedable random number generator.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// A monotonic clock in milliseconds, 64-bit so it never wraps; it starts near 0 at its first reading.
// Only differences between readings mean anything.
int64_t MilliSecs();
// Replaces the millisecond clock (tests drive time by hand); an empty function restores the real one.
void SetClockSource(std::function<int64_t()> source);

// Milliseconds since 1970-01-01 UTC by the wall clock: different on every run, so it seeds the random
// generator. The date texts read it too.
int64_t WallClockMilliSecs();
// Replaces the wall clock (tests pin the date); an empty function restores the real one.
void SetWallClockSource(std::function<int64_t()> source);

// The wall clock's local date and time through strftime in the C locale (month names in English
// whatever the user's locale). At most 255 characters; a format whose result is longer, or empty,
// gives "".
std::string CurrentDate(const std::string& format);

// A seeded pseudo-random generator: the same seed gives the same sequence on every machine.
void SeedRnd(int64_t seed);
// An integer from low to high, both included; the bounds may come in either order.
int Rand(int low, int high);
// A float between low and high (low when the two are equal); the bounds may come in either order.
// A bound that is not a finite number gives 0.
float Rnd(float low, float high);

}  // namespace platform
