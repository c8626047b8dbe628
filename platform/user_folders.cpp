// The user's home from the password database, the user-dirs file and mount table parsers, volume
// labels from their links, and disk space through statvfs.
#include "platform/user_folders.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform {
namespace {

// The text's lines, split at LF with CR dropped from their ends.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// What follows a value's closing quote: nothing, or a comment after white space, as the shell that
// the file is written for reads it. Anything else would not be the value alone.
bool OnlyCommentFollows(std::string_view rest) {
  if (rest.empty()) return true;
  if (rest.front() != ' ' && rest.front() != '\t') return false;
  rest = TrimSpace(rest);
  return rest.empty() || rest.front() == '#';
}

// The value between the quotes with its escapes taken off; none when the quotes do not close or
// something other than a comment follows them.
std::optional<std::string> Unquote(std::string_view value) {
  if (value.size() < 2 || value.front() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      out += value[++i];
    } else if (c == '"') {
      return OnlyCommentFollows(value.substr(i + 1)) ? std::optional<std::string>(out) : std::nullopt;
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

// Splits at runs of spaces.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (start < line.size()) {
    while (start < line.size() && line[start] == ' ') ++start;
    size_t end = start;
    while (end < line.size() && line[end] != ' ') ++end;
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end;
  }
  return fields;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The kernel writes space, tab, newline and backslash in paths as a backslash and three octal digits.
std::string DecodeOctalEscapes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) &&
        IsOctal(text[i + 3])) {
      out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "8:1": the whole field, two decimal numbers.
bool ParseDeviceNumber(std::string_view field, unsigned& deviceMajor, unsigned& deviceMinor) {
  const size_t colon = field.find(':');
  if (colon == std::string_view::npos) return false;
  const auto parse = [](std::string_view digits, unsigned& value) {
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    return !digits.empty() && error == std::errc() && stop == end;
  };
  return parse(field.substr(0, colon), deviceMajor) && parse(field.substr(colon + 1), deviceMinor);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path resolved through every link of the part that exists, the rest tidied by its text alone.
std::string ResolvedPath(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal().string() : resolved.string();
}

int64_t Bytes(unsigned long long blocks, unsigned long blockSize) {
  const long double bytes = static_cast<long double>(blocks) * static_cast<long double>(blockSize);
  constexpr int64_t most = std::numeric_limits<int64_t>::max();
  return bytes >= static_cast<long double>(most) ? most : static_cast<int64_t>(bytes);
}

}  // namespace

std::string PasswordDatabaseHome() {
  long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (bufferSize <= 0) bufferSize = 16384;
  std::vector<char> buffer(static_cast<size_t>(bufferSize));
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return "";
  }
  return found->pw_dir;
}

std::map<std::string, std::string> ParseUserDirs(std::string_view text, const std::string& home) {
  constexpr std::string_view kPrefix = "XDG_", kSuffix = "_DIR";
  constexpr std::string_view kHomeWord = "$HOME";
  std::map<std::string, std::string> folders;
  for (std::string_view line : Lines(text)) {
    line = TrimSpace(line);
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = TrimSpace(line.substr(0, equals));
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
      continue;
    const std::optional<std::string> value = Unquote(TrimSpace(line.substr(equals + 1)));
    if (!value) continue;
    std::string path;
    if (value->starts_with(kHomeWord) && (value->size() == kHomeWord.size() || (*value)[kHomeWord.size()] == '/')) {
      if (home.empty()) continue;
      path = home + value->substr(kHomeWord.size());
    } else if (value->starts_with("/")) {
      path = *value;
    } else {
      continue;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    folders[std::string(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()))] = path;
  }
  return folders;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  // "36 35 98:0 /root /mount/point rw,noatime shared:1 - ext4 /dev/sda1 rw": the optional fields run
  // up to the lone "-", after which come the file system and the source.
  std::vector<MountEntry> mounts;
  for (std::string_view line : Lines(text)) {
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.size() < 6) continue;
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    if (separator + 1 >= fields.size()) continue;  // no separator, or nothing after it
    MountEntry entry;
    if (!ParseDeviceNumber(fields[2], entry.deviceMajor, entry.deviceMinor)) continue;
    entry.mountPoint = DecodeOctalEscapes(fields[4]);
    if (entry.mountPoint.empty() || entry.mountPoint.front() != '/') continue;
    entry.fileSystem = fields[separator + 1];
    if (separator + 2 < fields.size()) entry.source = DecodeOctalEscapes(fields[separator + 2]);
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

std::vector<MountEntry> ReadMountTable() {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes("/proc/self/mountinfo", bytes)) return {};
  return ParseMountInfo(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string DecodeLabelName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexDigit(name[i + 2]) >= 0 &&
        HexDigit(name[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3]));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::vector<VolumeLabel> ReadVolumeLabels(const std::string& labelFolder) {
  namespace fs = std::filesystem;
  std::vector<VolumeLabel> labels;
  for (const std::string& name : ListFolder(labelFolder)) {
    const fs::path link = fs::path(labelFolder) / name;
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    if (error) continue;
    VolumeLabel label;
    label.label = DecodeLabelName(name);
    label.device = ResolvedPath(target.is_absolute() ? target : fs::path(labelFolder) / target);
    struct stat info {};
    if (stat(link.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) {
      label.blockDevice = true;
      label.deviceMajor = major(info.st_rdev);
      label.deviceMinor = minor(info.st_rdev);
    }
    labels.push_back(std::move(label));
  }
  return labels;
}

std::string MountLabel(const MountEntry& mount, const std::vector<VolumeLabel>& labels) {
  // Sources such as "tmpfs" or "proc" name no device; only a path can lead to one.
  const std::string source = mount.source.starts_with("/") ? ResolvedPath(mount.source) : std::string();
  for (const VolumeLabel& label : labels) {
    const bool sameNumber =
        label.blockDevice && label.deviceMajor == mount.deviceMajor && label.deviceMinor == mount.deviceMinor;
    if (sameNumber || (!source.empty() && label.device == source)) return label.label;
  }
  return "";
}

std::optional<DiskSpace> QueryDiskSpace(const std::string& path) {
  struct statvfs info {};
  if (path.empty() || statvfs(path.c_str(), &info) != 0) return std::nullopt;
  DiskSpace space;
  const unsigned long blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  space.freeToCaller = Bytes(info.f_bavail, blockSize);
  space.total = Bytes(info.f_blocks, blockSize);
  space.free = Bytes(info.f_bfree, blockSize);
  return space;
}

}  // namespace platform
