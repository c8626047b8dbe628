// The little-endian stream: the whole file in memory, and bounds-checked reads that throw past the end.
#include "platform/stream.h"

#include <cstring>

#include "platform/files.h"

namespace platform {

// Holds a whole file's bytes in memory and serves little-endian reads from a position that moves
// only past what was read. Open removes the "littleendian::" prefix and reads the file, and
// FromBytes wraps bytes already loaded. Every fixed-width read passes through ReadUnsigned and
// ReadBytes, so a read past the end throws StreamReadError before the position moves. Seek accepts
// any position from 0 to Size.
std::unique_ptr<LittleEndianStream> LittleEndianStream::Open(const std::string& path) {
  std::string plain = path.rfind(kPrefix, 0) == 0 ? path.substr(kPrefix.size()) : path;
  std::vector<uint8_t> bytes;
  if (plain.empty() || !ReadFileBytes(plain, bytes)) return nullptr;
  return FromBytes(std::move(bytes));
}

std::unique_ptr<LittleEndianStream> LittleEndianStream::FromBytes(std::vector<uint8_t> bytes) {
  auto stream = std::unique_ptr<LittleEndianStream>(new LittleEndianStream());
  stream->bytes_ = std::move(bytes);
  return stream;
}

void LittleEndianStream::ReadBytes(void* target, size_t count) {
  // Written as a subtraction so that a huge count cannot wrap the sum around.
  if (count > bytes_.size() - position_) {
    throw StreamReadError("Error reading from stream: " + std::to_string(count) + " bytes wanted at " +
                          std::to_string(position_) + " of " + std::to_string(bytes_.size()));
  }
  // An empty stream's data() may be null, and memcpy must not receive null even for zero bytes.
  if (count > 0) std::memcpy(target, bytes_.data() + position_, count);
  position_ += count;
}

uint64_t LittleEndianStream::ReadUnsigned(size_t width) {
  uint8_t raw[8] = {};
  ReadBytes(raw, width);
  uint64_t value = 0;
  // Builds the value from the last byte down, so the bytes 01 02 give 0x0201.
  for (size_t i = width; i-- > 0;) value = (value << 8) | raw[i];
  return value;
}

uint8_t LittleEndianStream::ReadByte() { return static_cast<uint8_t>(ReadUnsigned(1)); }
// These casts treat the top bit as the sign, so the bytes FF FF read as -1.
int16_t LittleEndianStream::ReadShort() { return static_cast<int16_t>(ReadUnsigned(2)); }
int32_t LittleEndianStream::ReadInt() { return static_cast<int32_t>(ReadUnsigned(4)); }
int64_t LittleEndianStream::ReadLong() { return static_cast<int64_t>(ReadUnsigned(8)); }

// The four bytes are taken as the float's bit pattern and copied rather than converted.
float LittleEndianStream::ReadFloat() {
  uint32_t bits = static_cast<uint32_t>(ReadUnsigned(4));
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string LittleEndianStream::ReadString() {
  size_t end = position_;
  while (end < bytes_.size() && bytes_[end] != 0) ++end;
  // With no 0 byte before the end, this throws and the position stays where it was.
  if (end >= bytes_.size()) {
    throw StreamReadError("Error reading from stream: string without end at " + std::to_string(position_));
  }
  std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), end - position_);
  position_ = end + 1;
  return text;
}

bool LittleEndianStream::Seek(int64_t position) {
  // Size itself is allowed: Eof is then true, and the next read throws.
  if (position < 0 || position > Size()) return false;
  position_ = static_cast<size_t>(position);
  return true;
}

}  // namespace platform
