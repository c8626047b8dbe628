// Counting and collecting pictures over the platform's sorted folder listings.
#include "home/picture_scan.h"

#include "core/folder_loader.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

int64_t DeadlineFrom(int64_t deadline) { return deadline == 0 ? platform::MilliSecs() + kPictureScanMs : deadline; }

bool EntersFolder(const std::string& path, int recurse, int depth) {
  return recurse != 0 && depth < kPictureScanDepth && platform::FileType(path) == platform::FileKind::Folder;
}

}  // namespace

int CountPictures(const std::string& folder, int recurse, int depth, int64_t deadline) {
  deadline = DeadlineFrom(deadline);
  int sum = 0;
  for (const std::string& entry : platform::ListFolder(folder)) {
    if (platform::MilliSecs() >= deadline) return depth == 0 ? -sum : sum;
    const std::string path = folder + "/" + entry;
    if (IsPictureFile(path)) {
      ++sum;
    } else if (EntersFolder(path, recurse, depth)) {
      sum += CountPictures(path, recurse, depth + 1, 0);
    }
  }
  return sum;
}

std::list<std::string>& CollectPictures(const std::string& folder, int recurse, int depth, int64_t deadline,
                                        std::list<std::string>& list) {
  deadline = DeadlineFrom(deadline);
  for (const std::string& entry : platform::ListFolder(folder)) {
    if (platform::MilliSecs() >= deadline) return list;
    const std::string path = folder + "/" + entry;
    if (IsPictureFile(path)) {
      list.push_back(path);
    } else if (EntersFolder(path, recurse, depth)) {
      CollectPictures(path, recurse, depth + 1, deadline, list);
    }
  }
  return list;
}

std::list<std::string> CollectPictures(const std::string& folder, int recurse, int depth, int64_t deadline) {
  std::list<std::string> list;
  CollectPictures(folder, recurse, depth, deadline, list);
  return list;
}
