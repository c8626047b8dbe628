// The user's folders and the machine's mounted volumes as this system reports them: the home folder
// from the password database, the standard folders from the user's "user-dirs.dirs" file, the mount
// points from the kernel's mount table, their labels from the system's label links, and their sizes
// from statvfs. No environment variable is read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The home folder of the user running the program, from the password database; "" when it has none.
std::string PasswordDatabaseHome();

// The folders a "user-dirs.dirs" text names, by key ("DESKTOP", "DOCUMENTS", "PICTURES" ... without
// the "XDG_" and "_DIR" around them). A value is a quoted path that starts with "$HOME" (read as the
// given home) or "/"; backslash escapes the next character; after the closing quote only white space
// and a comment ("# ...") may follow. Lines that do not have that form are skipped; a key given twice
// keeps its last value. Pure.
std::map<std::string, std::string> ParseUserDirs(std::string_view text, const std::string& home);

// One line of a mount table: where it is mounted, its file system, its source and the number of the
// device that holds it.
struct MountEntry {
  std::string mountPoint;  // octal escapes ("\040" for a space) decoded
  std::string fileSystem;
  std::string source;
  unsigned deviceMajor = 0;
  unsigned deviceMinor = 0;
};
// The mount points of a "/proc/self/mountinfo" text in table order; malformed lines are skipped. Pure.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// This process's mount table; empty when it cannot be read.
std::vector<MountEntry> ReadMountTable();

// Where the system keeps one link per labelled volume, named after the label and leading to the
// volume's device.
inline constexpr const char* kVolumeLabelFolder = "/dev/disk/by-label";

// A label as its link is named, with the system's "\xHH" escapes decoded ("My\x20Disk" -> "My Disk").
// Pure.
std::string DecodeLabelName(std::string_view name);

// One labelled volume: its label and the device its link leads to.
struct VolumeLabel {
  std::string label;
  std::string device;  // the link's target, resolved as far as it exists
  bool blockDevice = false;  // the target is a block device node, numbered as below
  unsigned deviceMajor = 0;
  unsigned deviceMinor = 0;
};
// The links of a label folder, in listing order; entries that are not links are passed over.
std::vector<VolumeLabel> ReadVolumeLabels(const std::string& labelFolder = kVolumeLabelFolder);
// The label of the volume a mount comes from: the first label whose block device has the mount's
// device number, or whose device is where the mount's source path leads (the source may itself be a
// link, such as "/dev/mapper/..." or "/dev/disk/by-uuid/..."); "" when none is.
std::string MountLabel(const MountEntry& mount, const std::vector<VolumeLabel>& labels);

// Disk space of the file system that holds a path, in bytes.
struct DiskSpace {
  int64_t freeToCaller = 0;  // free bytes that an unprivileged user may take
  int64_t total = 0;
  int64_t free = 0;
};
// None when the path cannot be asked about.
std::optional<DiskSpace> QueryDiskSpace(const std::string& path);

}  // namespace platform
