// "Settings.txt", the one configuration file of both programs: its nine positional lines, how they
// fill the core's settings globals, and the reader that applies them and opens the 3D graphics.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The nine lines of a settings file as the conversions read them, before anything is applied.
struct TSettingsFile {
  int textureQuality = 0;  // line 1: the largest texture side is 64 shifted left by it
  int hidePointer = 0;     // line 2: non-zero hides the mouse pointer
  int width = 0;           // line 3: window width in pixels
  int height = 0;          // line 4: window height in pixels
  int refreshHz = 0;       // line 5: window refresh rate
  int vramMB = 0;          // line 6: VRAM scope in MB; 0 gives the 64 MB default
  int verboseLoading = 0;  // line 7: loading screen text
  int picLimit = 0;        // line 8: picture limit of the pools; 0 keeps the current one
  float memoryMB = 0.0f;   // line 9: object memory limit of the pools in MB; below 0.1 keeps it
};

// How the 3D graphics open: the arguments of StartGraphics before the spark file.
struct TGraphicsRequest {
  int width = 0;
  int height = 0;
  int depth = 0;
  int mode = 0;  // 1 full screen, 2 a window
  int hertz = 0;
};

// The name both programs read, in their own folder.
inline constexpr const char* kSettingsFileName = "Settings.txt";
// The VRAM scope without a line 6: 64 MB.
inline constexpr int64_t kDefaultVramScope = 67108864;

// Reads the nine lines of a settings file's bytes by the text file rules (LF ends a line, CR is
// dropped, NUL ends a line, a missing line is empty; lines past the ninth are ignored). Pure.
TSettingsFile ParseSettings(std::string_view text);

// Line 6 in bytes, counted in 64 bits: MB x 1,048,576, and the 64 MB default for 0 or less.
int64_t VramScopeBytes(int megabytes);
// Line 9 in bytes: MB x 1,048,576 truncated toward zero, kept within 0 and the largest 64-bit value
// before it is converted. The caller applies it only from 0.1 MB up.
int64_t MemoryLimitBytes(float megabytes);

// "Settings.txt" of the current folder, parsed; none when it cannot be read.
std::optional<TSettingsFile> LoadSettingsFile();

// Fills the core's settings globals from a read file, or as a missing file leaves them (VRAM scope
// defaulted, everything else kept), hides the pointer when line 2 asks, and logs the VRAM scope.
// Returns how the 3D graphics are to open: a window when width, height and refresh are all above 0
// and neither side is above platform::kMaxWindowSide, else full screen on the first monitor (a window
// too large to open says so in the log).
TGraphicsRequest ApplySettings(const std::optional<TSettingsFile>& file);

// Logs "Pic Limit: " and "Mem Limit: " with the values in force.
void LogPoolLimits();


// The reader both programs share: loads and applies "Settings.txt", opens the 3D graphics when open3D
// is non-zero (with sparkFile as the spark image; "" takes the embedded one; a window that fails to
// open is logged and full screen is started instead), then logs the limits.
// The Home passes open3D 0 at start-up and 1 at each start of the show; the Kiosk always 1 with its
// spark image on disk. Returns 0.
int ReadSettings(int open3D, const std::string& sparkFile = "");
