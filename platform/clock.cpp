// Clock, date text and random numbers over the C++ clocks, strftime and a small xoshiro generator.
#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <locale.h>
#include <time.h>
#include <utility>

namespace platform {
namespace {

// Empty until SetClockSource stores a function, so MilliSecs falls back to the steady clock; the
// function-local static is built on first use.
std::function<int64_t()>& ClockOverride() {
  static std::function<int64_t()> source;
  return source;
}

std::function<int64_t()>& WallClockOverride() {
  static std::function<int64_t()> source;
  return source;
}

int64_t SteadyMilliSecs() {
  using namespace std::chrono;
  // Fixed at the first call, which is why the first reading is near 0 and later ones count from
  // it.
  static const steady_clock::time_point origin = steady_clock::now();
  return duration_cast<milliseconds>(steady_clock::now() - origin).count();
}

// xoshiro256**: small, fast, and the same sequence everywhere, unlike the distributions of <random>.
struct Generator {
  uint64_t state[4];
};

// Adds a fixed step to x before mixing, so repeated calls on the same x yield a run of distinct
// outputs.
uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Generator MakeGenerator(int64_t seed) {
  Generator generator;
  uint64_t x = static_cast<uint64_t>(seed);
  // Each of the four state words is a separate SplitMix64 output from one running x, so one 64-bit
  // seed fills all 256 bits.
  for (uint64_t& word : generator.state) word = SplitMix64(x);
  return generator;
}

Generator& TheGenerator() {
  // Seed 0 until SeedRnd replaces it, so a run that never seeds draws the same sequence each time.
  static Generator generator = MakeGenerator(0);
  return generator;
}

uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t NextRandom() {
  uint64_t* s = TheGenerator().state;
  // The output comes from s[1] as it was before this call stirs the state.
  const uint64_t result = RotateLeft(s[1] * 5, 7) * 9;
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = RotateLeft(s[3], 45);
  return result;
}

locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

int64_t MilliSecs() {
  if (ClockOverride()) return ClockOverride()();
  return SteadyMilliSecs();
}

void SetClockSource(std::function<int64_t()> source) { ClockOverride() = std::move(source); }

int64_t WallClockMilliSecs() {
  if (WallClockOverride()) return WallClockOverride()();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SetWallClockSource(std::function<int64_t()> source) { WallClockOverride() = std::move(source); }

std::string CurrentDate(const std::string& format) {
  int64_t ms = WallClockMilliSecs();
  // Rounds toward minus infinity, not toward zero: -1500 ms gives -1 - 1 = -2 seconds, 1500 gives
  // 1.
  int64_t seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
  std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&when, &local)) return "";
  char buffer[256];
  size_t length = 0;
  // newlocale returns 0 when it fails; the plain strftime then formats in the process's current
  // locale.
  if (CLocale() != static_cast<locale_t>(0)) {
    length = strftime_l(buffer, sizeof buffer, format.c_str(), &local, CLocale());
  } else {
    length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
  }
  // strftime returns 0 when the text does not fit in 256 bytes, so an overlong result becomes "".
  return std::string(buffer, length);
}

void SeedRnd(int64_t seed) { TheGenerator() = MakeGenerator(seed); }

int Rand(int low, int high) {
  if (low > high) std::swap(low, high);
  // Subtracting in 64 bits avoids int overflow: -2^31 to 2^31-1 gives span 2^32.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;  // at most 2^32
  // Draws above the last whole multiple of span are redrawn, so every value is equally likely.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t draw;
  do {
    draw = NextRandom();
  } while (draw >= limit);
  return static_cast<int>(static_cast<int64_t>(low) + static_cast<int64_t>(draw % span));
}

float Rnd(float low, float high) {
  // An infinite bound has no uniform draw: -inf to inf would give NaN, 0 to inf inf.
  if (!std::isfinite(low) || !std::isfinite(high)) return 0.0f;
  if (low > high) std::swap(low, high);
  // The top 53 bits times 2^-53 give evenly spaced doubles from 0 up to just below 1.
  const double unit = static_cast<double>(NextRandom() >> 11) * 0x1.0p-53;  // [0, 1)
  float value = static_cast<float>(low + (static_cast<double>(high) - low) * unit);
  // Rounding to float can land just above high, so the result is held to high.
  return value > high ? high : value;
}

}  // namespace platform
