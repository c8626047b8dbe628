// Fuzz target: a mount table in the kernel's "mountinfo" layout; every entry has an absolute mount
// point and a file system, and no line gives more than one entry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/user_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto mounts = platform::ParseMountInfo(text);
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (mounts.size() > lines) __builtin_trap();
  for (const auto& mount : mounts) {
    if (mount.mountPoint.empty() || mount.mountPoint.front() != '/' || mount.fileSystem.empty()) __builtin_trap();
    if (mount.mountPoint.size() > size || mount.source.size() > size) __builtin_trap();
  }
  return 0;
}
