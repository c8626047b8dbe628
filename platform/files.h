// Files and folders: file kind and size, folder listing, deletion, current folder, path pieces,
// and plain 8-bit text lines read and written the way every text file of the system is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class FileKind { None = 0, File = 1, Folder = 2 };

FileKind FileType(const std::string& path);  // "incbin::" paths report File when embedded
int64_t FileSize(const std::string& path);   // bytes; 0 when missing or a folder
// What one look at the disk tells of a path, links followed: its kind, its size and its identity,
// the device and inode that every name of one file or folder shares. For walks that must meet each
// file or folder once however many links lead to it. Disk paths only: "incbin::" and missing paths
// report FileKind::None with all 0.
struct FileStatus {
  FileKind kind = FileKind::None;
  int64_t size = 0;  // bytes of a file; 0 for a folder
  uint64_t device = 0;
  uint64_t inode = 0;
};
FileStatus ReadFileStatus(const std::string& path);
// Entry names of a folder (not "." or ".."), sorted by byte order; empty when it is not a folder.
std::vector<std::string> ListFolder(const std::string& path);
bool DeleteFile(const std::string& path);    // files only; false for folders, missing and embedded files
bool CreateFolder(const std::string& path);  // one level; true when the folder exists afterwards
std::string CurrentFolder();                 // "/" separators, no trailing "/"
bool ChangeFolder(const std::string& path);
// "a/b/c.png" -> "c.png" (both "/" and "\" separate folders).
std::string StripFolder(const std::string& path);
// "a/b/c.png" -> "a/b/c"; a dot inside a folder name is not an extension.
std::string StripExtension(const std::string& path);
// "a/b/c.PNG" -> "PNG"; "" when there is none.
std::string FileExtension(const std::string& path);

// Whole file as bytes (also "incbin::" paths). False when it cannot be read, and for a file above
// kMaxReadBytes: nothing the programs read comes near it, and reading such a file whole would only
// exhaust memory. On failure `reason`, when given, says why for a log line ("it does not exist",
// "it is a folder", "Permission denied").
inline constexpr int64_t kMaxReadBytes = int64_t{1} << 30;
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string* reason = nullptr);
// At most the first `most` bytes of a file (also "incbin::" paths), for reading a header without the
// whole file. False when it cannot be read.
bool ReadFileHead(const std::string& path, size_t most, std::vector<uint8_t>& bytes);

// Text lines: a line ends at LF, CR bytes are dropped, a NUL byte or the end of the file also ends a
// line, and reading past the end gives "" (never fails). Bytes are kept as they are (8-bit text).
class TextReader {
 public:
  // Null when the file cannot be opened ("incbin::" paths are read from the embedded copy), with why
  // in `reason` when one is given, as ReadFileBytes says it.
  static std::unique_ptr<TextReader> Open(const std::string& path, std::string* reason = nullptr);
  std::string ReadLine();
  bool AtEnd() const { return position_ >= bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

// Reads the first `count` lines of a file by the rules above; a missing file gives `count` empty lines.
std::vector<std::string> ReadTextLines(const std::string& path, int count);

// A text file written in lines that end in CR LF.
class TextWriter {
 public:
  // Created, replacing any old file of that name; null when it cannot be created.
  static std::unique_ptr<TextWriter> Create(const std::string& path);
  // Opened for lines after what the file already holds, created when missing; null when it cannot be
  // opened, with the system's reason ("No such file or directory") in `reason` when one is given.
  static std::unique_ptr<TextWriter> Append(const std::string& path, std::string* reason = nullptr);
  ~TextWriter();
  bool WriteLine(const std::string& bytes);  // writes bytes + "\r\n"; false when that failed
  bool Flush();                              // false when what was written could not reach the file
  // The system's reason for the last failed write or flush ("No space left on device"); "" until one.
  const std::string& Failure() const { return failure_; }

 private:
  bool Failed();
  std::FILE* file_ = nullptr;
  std::string failure_;
};

}  // namespace platform
