// Fuzz target: a "user-dirs.dirs" text read for a home folder; every folder it gives is an absolute
// path without a trailing "/", whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/user_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& home : {std::string("/home/viewer"), std::string()}) {
    for (const auto& [key, folder] : platform::ParseUserDirs(text, home)) {
      if (key.empty() || folder.empty() || folder.front() != '/') __builtin_trap();
      if (folder.size() > 1 && folder.back() == '/') __builtin_trap();
      if (folder.size() > size + home.size()) __builtin_trap();
    }
  }
  return 0;
}
