// Counting and collecting pictures over the platform's sorted folder listings, each folder and file
// once however many links lead to it.
#include "home/picture_scan.h"

#include <set>
#include <utility>

#include "core/folder_loader.h"
#include "core/log.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

using Identity = std::pair<uint64_t, uint64_t>;  // device and inode

// What one count or collection shares between its folders. A link back up the tree (a folder's
// "self -> .", a sub-folder's "up -> ..", two folders linking to each other) would otherwise walk the
// same pictures again, down to the depth limit, and a show would put one photograph beside itself.
struct Scan {
  std::set<Identity> folders;  // entered
  std::set<Identity> files;    // met, counted or not
  int skippedForSize = 0;      // files with a picture's extension but too small or too large
};

enum class Entry { Other, Picture, Folder };

int64_t DeadlineFrom(int64_t deadline) { return deadline == 0 ? platform::MilliSecs() + kPictureScanMs : deadline; }

void EnterTopFolder(Scan& scan, const std::string& folder) {
  const platform::FileStatus status = platform::ReadFileStatus(folder);
  if (status.kind == platform::FileKind::Folder) scan.folders.insert({status.device, status.inode});
}

// What an entry is to the scan, from at most one look at the disk, which also tells its size: a second
// look per picture (IsPictureFile) would slow counting a large tree. The first name that reaches a file
// or folder takes it; later names pass it by.
Entry Classify(Scan& scan, const std::string& path, int recurse, int depth) {
  const bool pictureName = HasPictureExtension(path);
  const bool mayEnter = recurse != 0 && depth < kPictureScanDepth;
  if (!pictureName && !mayEnter) return Entry::Other;
  const platform::FileStatus status = platform::ReadFileStatus(path);
  const Identity identity{status.device, status.inode};
  if (status.kind == platform::FileKind::File && pictureName) {
    if (!scan.files.insert(identity).second) return Entry::Other;
    if (status.size > kPictureBytesAbove && status.size < kPictureBytesBelow) return Entry::Picture;
    ++scan.skippedForSize;
    return Entry::Other;
  }
  if (status.kind == platform::FileKind::Folder && mayEnter && scan.folders.insert(identity).second) {
    return Entry::Folder;
  }
  return Entry::Other;
}

int CountFolder(Scan& scan, const std::string& folder, int recurse, int depth, int64_t deadline) {
  deadline = DeadlineFrom(deadline);
  int sum = 0;
  for (const std::string& entry : platform::ListFolder(folder)) {
    if (platform::MilliSecs() >= deadline) return depth == 0 ? -sum : sum;
    const std::string path = folder + "/" + entry;
    switch (Classify(scan, path, recurse, depth)) {
      case Entry::Picture: ++sum; break;
      case Entry::Folder: sum += CountFolder(scan, path, recurse, depth + 1, 0); break;
      case Entry::Other: break;
    }
  }
  return sum;
}

void CollectFolder(Scan& scan, const std::string& folder, int recurse, int depth, int64_t deadline,
                   std::list<std::string>& list) {
  for (const std::string& entry : platform::ListFolder(folder)) {
    if (platform::MilliSecs() >= deadline) return;
    const std::string path = folder + "/" + entry;
    switch (Classify(scan, path, recurse, depth)) {
      case Entry::Picture: list.push_back(path); break;
      case Entry::Folder: CollectFolder(scan, path, recurse, depth + 1, deadline, list); break;
      case Entry::Other: break;
    }
  }
}

// Without this line a folder of large camera photographs would count as empty and give no reason.
void LogSkippedForSize(const Scan& scan, const std::string& folder) {
  if (scan.skippedForSize == 0) return;
  WriteLogLine("Skipped " + std::to_string(scan.skippedForSize) + " picture file" +
               (scan.skippedForSize == 1 ? "" : "s") + " in " + folder +
               " for their size: a picture file must be over 2048 bytes and under 10 MB");
}

}  // namespace

int CountPictures(const std::string& folder, int recurse, int depth, int64_t deadline) {
  Scan scan;
  EnterTopFolder(scan, folder);
  const int count = CountFolder(scan, folder, recurse, depth, deadline);
  LogSkippedForSize(scan, folder);
  return count;
}

std::list<std::string>& CollectPictures(const std::string& folder, int recurse, int depth, int64_t deadline,
                                        std::list<std::string>& list) {
  Scan scan;
  EnterTopFolder(scan, folder);
  CollectFolder(scan, folder, recurse, depth, DeadlineFrom(deadline), list);
  LogSkippedForSize(scan, folder);
  return list;
}

std::list<std::string> CollectPictures(const std::string& folder, int recurse, int depth, int64_t deadline) {
  std::list<std::string> list;
  CollectPictures(folder, recurse, depth, deadline, list);
  return list;
}
