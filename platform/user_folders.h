// The user's folders and the machine's mounted volumes as this system reports them: the home folder
// from the password database, the standard folders from the user's "user-dirs.dirs" file, the mount
// points from the kernel's mount table, and their sizes from statvfs. No environment variable is read.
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

// One line of a mount table: where it is mounted, its file system and its source.
struct MountEntry {
  std::string mountPoint;  // octal escapes ("\040" for a space) decoded
  std::string fileSystem;
  std::string source;
};
// The mount points of a "/proc/self/mountinfo" text in table order; malformed lines are skipped. Pure.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// This process's mount table; empty when it cannot be read.
std::vector<MountEntry> ReadMountTable();

// Disk space of the file system that holds a path, in bytes.
struct DiskSpace {
  int64_t freeToCaller = 0;  // free bytes that an unprivileged user may take
  int64_t total = 0;
  int64_t free = 0;
};
// None when the path cannot be asked about.
std::optional<DiskSpace> QueryDiskSpace(const std::string& path);

}  // namespace platform
