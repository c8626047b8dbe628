// Fuzzes the reading of "Settings.txt": any bytes give nine values and never fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TSettingsFile file = ParseSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  // Whatever the lines hold, the limits derived from them stay in range.
  const int64_t vramBytes = VramScopeBytes(file.vramMB);
  const int64_t memoryBytes = MemoryLimitBytes(file.memoryMB);
  if (vramBytes < 0 || memoryBytes < 0) __builtin_trap();
  return 0;
}
