// A little-endian binary read stream over a whole file (plain or "incbin::"), for the model reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// Raised by every read that would go past the end of the stream. The position is left unchanged.
class StreamReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LittleEndianStream {
 public:
  inline static const std::string kPrefix = "littleendian::";

  // Opens a path, with or without the "littleendian::" prefix; "incbin::" paths read the embedded
  // copy. Null when the file cannot be read (missing, a folder, unreadable).
  static std::unique_ptr<LittleEndianStream> Open(const std::string& path);
  // A stream over bytes already in memory.
  static std::unique_ptr<LittleEndianStream> FromBytes(std::vector<uint8_t> bytes);

  uint8_t ReadByte();
  int16_t ReadShort();
  int32_t ReadInt();
  int64_t ReadLong();
  float ReadFloat();
  // Bytes up to a 0 byte, which is consumed and not returned; each byte becomes one char. A stream
  // that ends before the 0 byte raises StreamReadError.
  std::string ReadString();
  // Copies exactly `count` bytes or raises StreamReadError.
  void ReadBytes(void* target, size_t count);

  int64_t Position() const { return static_cast<int64_t>(position_); }
  int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }
  // Moves to a position from 0 to Size(); anything else leaves the position alone and returns false.
  bool Seek(int64_t position);
  bool Eof() const { return position_ >= bytes_.size(); }

 private:
  LittleEndianStream() = default;
  // Little-endian value of `width` bytes at the position, then moves past them.
  uint64_t ReadUnsigned(size_t width);

  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace platform
