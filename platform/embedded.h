// Embedded files: the bytes of every file under assets/, compiled into the program and addressed as
// "incbin::" + the path relative to assets/ (e.g. "incbin::Data/spark.png").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::string_view kEmbeddedPrefix = "incbin::";

struct EmbeddedFile {
  std::string path;  // relative to assets/, "/" between folders
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// True when the path starts with "incbin::".
bool IsEmbeddedPath(std::string_view path);

// The embedded file of a path given with or without "incbin::"; "\" and "/" both separate folders and
// names compare exactly (case-sensitive). Null when there is no such file.
const EmbeddedFile* FindEmbedded(std::string_view path);

// Adds (or replaces) an embedded file at run time. The bytes are not copied: they must outlive every
// use, which static arrays do. Assets compiled in from assets/ need no registration.
void RegisterEmbedded(std::string_view path, const uint8_t* data, size_t size);

// Every embedded path, sorted by byte order.
std::vector<std::string> EmbeddedPaths();

// One entry of the table that the build generates from assets/ (cmake/embed_assets.cmake).
struct GeneratedAsset {
  const char* path;
  const uint8_t* data;
  size_t size;
};
extern const GeneratedAsset kGeneratedAssets[];  // kGeneratedAssetCount entries
extern const size_t kGeneratedAssetCount;

}  // namespace platform
