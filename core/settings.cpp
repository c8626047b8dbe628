// Reads "Settings.txt" into the core's settings globals and opens the 3D graphics as it asks.
#include "core/settings.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/core_globals.h"
#include "core/display.h"
#include "core/log.h"
#include "core/show.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/text_numbers.h"

namespace {

constexpr int kSettingsLines = 9;
constexpr int64_t kBytesPerMB = 1048576;
// The 32-bit float nearest 0.1: line 9 counts from there, as the file's writers expect.
constexpr float kLeastMemoryMB = 0.1f;

// The first nine lines by the rule every text file of the system is read with: LF or NUL ends a
// line, CR bytes are dropped wherever they stand, and a line past the end is empty.
std::array<std::string, kSettingsLines> SplitLines(std::string_view text) {
  std::array<std::string, kSettingsLines> lines{};
  size_t position = 0;
  for (std::string& line : lines) {
    while (position < text.size()) {
      const char c = text[position++];
      if (c == '\n' || c == '\0') break;
      if (c != '\r') line.push_back(c);
    }
  }
  return lines;
}

// A negative size, refresh, budget or limit means nothing sensible; it counts as an empty line.
int NotBelowZero(int value, const char* what) {
  if (value >= 0) return value;
  WriteLogLine(std::string("Settings: ") + what + " of " + std::to_string(value) + " counts as 0");
  return 0;
}

// The memory limit is a real number of MB: "-128" and "-0.5" are logged as written, not as "-128.000000".
void LogNegativeMemoryLimit(float megabytes) {
  if (!(megabytes < 0.0f)) return;
  std::array<char, 32> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size(), megabytes);
  WriteLogLine("Settings: memory limit of " + std::string(text.data(), written.ptr) + " counts as 0");
}

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

TGraphicsRequest FullScreenRequest() {
  return TGraphicsRequest{DisplayWidth(0), DisplayHeight(0), DisplayDepth(0), 1, DisplayHertz(0)};
}

}  // namespace

TSettingsFile ParseSettings(std::string_view text) {
  const std::array<std::string, kSettingsLines> lines = SplitLines(text);
  TSettingsFile file;
  file.textureQuality = platform::TextToInt(lines[0]);
  file.hidePointer = platform::TextToInt(lines[1]);
  file.width = platform::TextToInt(lines[2]);
  file.height = platform::TextToInt(lines[3]);
  file.refreshHz = platform::TextToInt(lines[4]);
  file.vramMB = platform::TextToInt(lines[5]);
  file.verboseLoading = platform::TextToInt(lines[6]);
  file.picLimit = platform::TextToInt(lines[7]);
  file.memoryMB = platform::TextToFloat(lines[8]);
  return file;
}

int64_t VramScopeBytes(int megabytes) {
  // 64-bit: 4096 MB and more are whole gigabytes, not an overflow to 0 or below.
  return megabytes > 0 ? static_cast<int64_t>(megabytes) * kBytesPerMB : kDefaultVramScope;
}

int64_t MemoryLimitBytes(float megabytes) {
  const double bytes = static_cast<double>(megabytes) * static_cast<double>(kBytesPerMB);
  // Clamped first: a float beyond the 64-bit range must not reach the conversion.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(bytes > 0.0)) return 0;
  if (bytes >= kTwoTo63) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(bytes);
}

std::optional<TSettingsFile> LoadSettingsFile() {
  std::vector<uint8_t> bytes;
  if (!platform::ReadFileBytes(kSettingsFileName, bytes)) return std::nullopt;
  return ParseSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TGraphicsRequest ApplySettings(const std::optional<TSettingsFile>& file) {
  // A missing file is no error and is not reported: every value below then stays as it is, but for
  // the VRAM scope, which always takes the default.
  TSettingsFile values;
  if (file) {
    values = *file;
    // Kept as written even when absurd: picture loading bounds the shift where it makes textures.
    TextureQuality = values.textureQuality;
    VerboseLoading = values.verboseLoading;
    values.width = NotBelowZero(values.width, "width");
    values.height = NotBelowZero(values.height, "height");
    values.refreshHz = NotBelowZero(values.refreshHz, "refresh rate");
    values.vramMB = NotBelowZero(values.vramMB, "VRAM scope");
    values.picLimit = NotBelowZero(values.picLimit, "picture limit");
    LogNegativeMemoryLimit(values.memoryMB);
  }

  if (values.hidePointer != 0) platform::HidePointer();
  if (values.picLimit != 0) PicLimit = values.picLimit;
  if (values.memoryMB >= kLeastMemoryMB) MemLimit = MemoryLimitBytes(values.memoryMB);

  if (values.vramMB == 0) {
    VramScope = kDefaultVramScope;
    WriteLogLine("VRAM Scope defaulted to: " + std::to_string(VramScope));
  } else {
    VramScope = VramScopeBytes(values.vramMB);
    WriteLogLine("VRAM Scope loaded to: " + std::to_string(VramScope));
  }

  if (values.width != 0 && values.height != 0 && values.refreshHz != 0) {
    if (values.width <= platform::kMaxWindowSide && values.height <= platform::kMaxWindowSide)
      return TGraphicsRequest{values.width, values.height, 32, 2, values.refreshHz};
    // Such a window cannot open at all; without this the show would not start.
    WriteLogLine("Settings: a window of " + SizeText(values.width, values.height) +
                 " is larger than the graphics can open (at most " + std::to_string(platform::kMaxWindowSide) +
                 " pixels a side): opening full screen instead");
  }
  // A width and height without a refresh rate are ignored: full screen on the first monitor.
  return FullScreenRequest();
}

void LogPoolLimits() {
  WriteLogLine("Pic Limit: " + std::to_string(PicLimit));
  WriteLogLine("Mem Limit: " + std::to_string(MemLimit));
}

int ReadSettings(int open3D, const std::string& sparkFile) {
  const TGraphicsRequest request = ApplySettings(LoadSettingsFile());
  if (open3D != 0) {
    StartGraphics(request.width, request.height, request.depth, request.mode, request.hertz, sparkFile);
    if (request.mode == 2 && !platform::GraphicsOpen()) {
      // The graphics layer has logged why; a full screen still gives a show. Starting again builds
      // the camera rig and overlays afresh for the new size.
      WriteLogLine("Settings: the window of " + SizeText(request.width, request.height) +
                   " could not be opened: opening full screen instead");
      const TGraphicsRequest fullScreen = FullScreenRequest();
      StartGraphics(fullScreen.width, fullScreen.height, fullScreen.depth, fullScreen.mode, fullScreen.hertz,
                    sparkFile);
    }
  }
  LogPoolLimits();
  return 0;
}
