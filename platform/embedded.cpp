// The table of embedded files: the build's generated asset table plus files registered at run time.
#include "platform/embedded.h"

#include <algorithm>
#include <map>
#include <memory>

namespace platform {

namespace {

std::string NormalisePath(std::string_view path) {
  if (IsEmbeddedPath(path)) path.remove_prefix(kEmbeddedPrefix.size());
  std::string normal(path);
  std::replace(normal.begin(), normal.end(), '\\', '/');
  while (normal.rfind("./", 0) == 0) normal.erase(0, 2);
  return normal;
}

// Built on first use, so that no static initialisation order matters.
std::map<std::string, std::unique_ptr<EmbeddedFile>>& Table() {
  static std::map<std::string, std::unique_ptr<EmbeddedFile>> table = [] {
    std::map<std::string, std::unique_ptr<EmbeddedFile>> generated;
    for (size_t i = 0; i < kGeneratedAssetCount; ++i) {
      auto file = std::make_unique<EmbeddedFile>();
      file->path = kGeneratedAssets[i].path;
      file->data = kGeneratedAssets[i].data;
      file->size = kGeneratedAssets[i].size;
      generated[file->path] = std::move(file);
    }
    return generated;
  }();
  return table;
}

}  // namespace

bool IsEmbeddedPath(std::string_view path) { return path.substr(0, kEmbeddedPrefix.size()) == kEmbeddedPrefix; }

const EmbeddedFile* FindEmbedded(std::string_view path) {
  auto& table = Table();
  auto found = table.find(NormalisePath(path));
  return found == table.end() ? nullptr : found->second.get();
}

void RegisterEmbedded(std::string_view path, const uint8_t* data, size_t size) {
  std::string key = NormalisePath(path);
  if (key.empty()) return;
  // Replaced in place, so that a pointer handed out earlier stays valid.
  auto& slot = Table()[key];
  if (!slot) slot = std::make_unique<EmbeddedFile>();
  slot->path = key;
  slot->data = data;
  slot->size = data ? size : 0;
}

std::vector<std::string> EmbeddedPaths() {
  std::vector<std::string> paths;
  for (const auto& entry : Table()) paths.push_back(entry.first);
  return paths;
}

}  // namespace platform
