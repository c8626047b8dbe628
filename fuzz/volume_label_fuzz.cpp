// Fuzz target: the name of a volume's label link, as any disk's label makes it; decoding never grows
// it, and a name without an escape is its own label.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/user_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string label = platform::DecodeLabelName(name);
  if (label.size() > name.size()) __builtin_trap();
  if (name.find('\\') == std::string_view::npos && label != name) __builtin_trap();
  return 0;
}
