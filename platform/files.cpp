// Files and folders over POSIX and std::filesystem, and the system's rules for 8-bit text lines.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/embedded.h"

namespace platform {

namespace {

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// Position of the extension's dot, or npos when the last path piece has none.
size_t ExtensionDot(const std::string& path) {
  // Finds the last dot and rejects it when a separator follows it, so "a.b/c" has no extension,
  // while "a/b/c.png" gives the dot before "png".
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::string::npos;
  size_t separator = LastSeparator(path);
  if (separator != std::string::npos && separator > dot) return std::string::npos;
  return dot;
}

}  // namespace

// "incbin::" paths are answered from the embedded table without touching the disk; stat follows
// symbolic links, so a link reports the kind of its target.
FileKind FileType(const std::string& path) {
  if (IsEmbeddedPath(path)) return FindEmbedded(path) ? FileKind::File : FileKind::None;
  if (path.empty()) return FileKind::None;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return FileKind::None;
  if (S_ISDIR(info.st_mode)) return FileKind::Folder;
  if (S_ISREG(info.st_mode)) return FileKind::File;
  return FileKind::None;  // devices, pipes and sockets are not files a picture show reads
}

// 0 stands for missing, a folder or anything else that is not a regular file, so callers cannot
// tell these apart from an empty file by size alone.
int64_t FileSize(const std::string& path) {
  if (IsEmbeddedPath(path)) {
    const EmbeddedFile* file = FindEmbedded(path);
    return file ? static_cast<int64_t>(file->size) : 0;
  }
  if (path.empty()) return 0;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<int64_t>(info.st_size);
}

// A single stat call supplies kind, size and identity together; device and inode are only filled
// in for a folder or a regular file, so every other outcome leaves the all-zero status.
FileStatus ReadFileStatus(const std::string& path) {
  FileStatus status;
  struct stat info {};
  if (path.empty() || IsEmbeddedPath(path) || stat(path.c_str(), &info) != 0) return status;
  if (S_ISDIR(info.st_mode)) {
    status.kind = FileKind::Folder;
  } else if (S_ISREG(info.st_mode)) {
    status.kind = FileKind::File;
    status.size = static_cast<int64_t>(info.st_size);
  } else {
    return status;  // as FileType: devices, pipes and sockets are none of ours
  }
  status.device = static_cast<uint64_t>(info.st_dev);
  status.inode = static_cast<uint64_t>(info.st_ino);
  return status;
}

// The error_code forms never throw: an error at the start gives no names, and one partway through
// stops the walk and keeps the names gathered so far.
std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  if (FileType(path) != FileKind::Folder) return names;
  std::error_code error;
  std::filesystem::directory_iterator entry(path, error), end;
  for (; !error && entry != end; entry.increment(error)) names.push_back(entry->path().filename().string());
  // std::string compares chars as unsigned, so this is byte order whatever the locale says.
  std::sort(names.begin(), names.end());
  return names;
}

// FileType reports embedded paths as File, so the separate IsEmbeddedPath test is what stops
// unlink from being tried on them.
bool DeleteFile(const std::string& path) {
  if (FileType(path) != FileKind::File || IsEmbeddedPath(path)) return false;
  return unlink(path.c_str()) == 0;
}

// A folder that already exists counts as success, but a file of that name gives false because
// FileType must report Folder; 0777 is further narrowed by the process umask.
bool CreateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (mkdir(path.c_str(), 0777) == 0) return true;
  return errno == EEXIST && FileType(path) == FileKind::Folder;
}

// An error getting the current path gives an empty string rather than throwing.
std::string CurrentFolder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string() : folder.generic_string();
}

// chdir changes the folder that every later relative path in the process is resolved against.
bool ChangeFolder(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string StripFolder(const std::string& path) {
  size_t separator = LastSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string StripExtension(const std::string& path) {
  size_t dot = ExtensionDot(path);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string FileExtension(const std::string& path) {
  size_t dot = ExtensionDot(path);
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// Disk reads size the buffer to `most`, then shrink it to what fread returned; a 10-byte file read
// with most = 16 yields 10 bytes, and a read error yields none.
bool ReadFileHead(const std::string& path, size_t most, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (IsEmbeddedPath(path)) {
    const EmbeddedFile* file = FindEmbedded(path);
    if (!file) return false;
    bytes.assign(file->data, file->data + std::min(file->size, most));
    return true;
  }
  if (FileType(path) != FileKind::File) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes.resize(most);
  const size_t got = std::fread(bytes.data(), 1, most, file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  bytes.resize(failed ? 0 : got);
  return !failed;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string* reason) {
  bytes.clear();
  const auto refuse = [reason](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  if (IsEmbeddedPath(path)) {
    const EmbeddedFile* file = FindEmbedded(path);
    if (!file) return refuse("it is not embedded in the program");
    // The size check avoids pointer arithmetic on a null `data`, which RegisterEmbedded allows
    // with size 0.
    if (file->size > 0) bytes.assign(file->data, file->data + file->size);
    return true;
  }
  if (path.empty()) return refuse("no file name");
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return refuse(errno == ENOENT ? "it does not exist" : std::strerror(errno));
  // fopen succeeds on a folder under Linux, and reads then fail; refuse anything but a regular file.
  if (S_ISDIR(info.st_mode)) return refuse("it is a folder");
  if (!S_ISREG(info.st_mode)) return refuse("it is not a regular file");
  const int64_t size = info.st_size;
  // With kMaxReadBytes at 1 << 30 this reads "it is larger than 1024 MB"; the same text also
  // serves the check made while reading.
  const std::string tooLarge = "it is larger than " + std::to_string(kMaxReadBytes / 1048576) + " MB";
  if (size > kMaxReadBytes) return refuse(tooLarge);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return refuse(std::strerror(errno));
  bytes.reserve(static_cast<size_t>(size));
  uint8_t chunk[65536];
  size_t got = 0;
  // Bounded again while reading, for a file that grows after it was measured.
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() + got <= static_cast<size_t>(kMaxReadBytes)) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  const bool readError = std::ferror(file) != 0;
  const std::string readFailure = readError ? std::strerror(errno) : "";
  std::fclose(file);
  // A nonzero `got` here means the limit stopped the loop, so any partial bytes are dropped and
  // the size reason is given.
  if (readError || got > 0) {
    bytes.clear();
    return refuse(readError ? readFailure : tooLarge);
  }
  return true;
}

// The whole file is read into memory up front, so each later ReadLine works only on the reader's
// own copy and never touches the disk.
std::unique_ptr<TextReader> TextReader::Open(const std::string& path, std::string* reason) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, reason)) return nullptr;
  auto reader = std::unique_ptr<TextReader>(new TextReader());
  reader->bytes_ = std::move(bytes);
  return reader;
}

// Each call consumes through the ending byte: "ab\r\ncd" gives "ab", then "cd", then "" for every
// later call; a NUL is consumed like a LF.
std::string TextReader::ReadLine() {
  std::string line;
  while (position_ < bytes_.size()) {
    uint8_t byte = bytes_[position_++];
    if (byte == '\n' || byte == 0) break;
    if (byte == '\r') continue;
    line.push_back(static_cast<char>(byte));
  }
  return line;
}

std::vector<std::string> ReadTextLines(const std::string& path, int count) {
  std::vector<std::string> lines;
  if (count <= 0) return lines;
  lines.reserve(static_cast<size_t>(count));
  std::unique_ptr<TextReader> reader = TextReader::Open(path);
  // When the file cannot be opened, each of the `count` lines is an empty string, so the result
  // always holds `count` entries.
  for (int i = 0; i < count; ++i) lines.push_back(reader ? reader->ReadLine() : std::string());
  return lines;
}

// "wb" truncates an existing file; a folder is refused beforehand, and no reason is reported on
// failure.
std::unique_ptr<TextWriter> TextWriter::Create(const std::string& path) {
  if (path.empty() || IsEmbeddedPath(path) || FileType(path) == FileKind::Folder) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return nullptr;
  auto writer = std::unique_ptr<TextWriter>(new TextWriter());
  writer->file_ = file;
  return writer;
}

// "ab" sends every write to the end of the file, whatever else has written to it in between.
std::unique_ptr<TextWriter> TextWriter::Append(const std::string& path, std::string* reason) {
  const auto refuse = [reason](const std::string& why) {
    if (reason) *reason = why;
    return nullptr;
  };
  if (path.empty()) return refuse("no file name");
  if (IsEmbeddedPath(path)) return refuse("embedded files cannot be written");
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return refuse(std::strerror(errno));
  auto writer = std::unique_ptr<TextWriter>(new TextWriter());
  writer->file_ = file;
  return writer;
}

// Closing here flushes what is still buffered, but an error from that final fclose is not
// reported.
TextWriter::~TextWriter() {
  if (file_) std::fclose(file_);
}

// Records strerror(errno) and always returns false, so callers can write `return Failed()` or `ok
// || Failed()`.
bool TextWriter::Failed() {
  failure_ = std::strerror(errno);
  return false;
}

// An empty line writes only "\r\n"; the text and the ending are separate writes, so a failed
// ending can leave the text in the file without its line end.
bool TextWriter::WriteLine(const std::string& bytes) {
  if (!file_) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return Failed();
  return std::fwrite("\r\n", 1, 2, file_) == 2 || Failed();
}

bool TextWriter::Flush() {
  if (!file_) return false;
  return std::fflush(file_) == 0 || Failed();
}

}  // namespace platform
