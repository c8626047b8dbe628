// Tests for the little-endian stream: value decoding, strings, seeking, opening, and reads past the end.
#include "platform/stream.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/embedded.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::LittleEndianStream;
using platform::StreamReadError;

// Gives each test a stream over its own copy of the bytes, so no test sees another's position.
std::unique_ptr<LittleEndianStream> Over(std::vector<uint8_t> bytes) {
  return LittleEndianStream::FromBytes(std::move(bytes));
}

TEST(LittleEndianStream, DecodesValuesLeastSignificantByteFirst) {
  float quarter = -0.25f;
  uint8_t quarter_bytes[4];
  std::memcpy(quarter_bytes, &quarter, 4);  // this machine is little-endian, like the files
  // Thirty-one bytes in all: 1 + 2 + 4 + 4 + 8 + 4 + 4 + 4, read back below in the same order.
  auto stream = Over({0xAB,                                            // byte
                      0x34, 0x12,                                      // short 0x1234
                      0x78, 0x56, 0x34, 0x12,                          // int 0x12345678
                      0xFE, 0xFF, 0xFF, 0xFF,                          // int -2
                      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x81,  // long, top bit set
                      0x00, 0x00, 0x80, 0x3F,                          // float 1.0
                      quarter_bytes[0], quarter_bytes[1], quarter_bytes[2], quarter_bytes[3],
                      'B', 'B', '3', 'D'});
  EXPECT_EQ(stream->ReadByte(), 0xAB);
  EXPECT_EQ(stream->ReadShort(), 0x1234);
  EXPECT_EQ(stream->ReadInt(), 0x12345678);
  EXPECT_EQ(stream->ReadInt(), -2);
  // The top byte 0x81 makes the signed result negative, so it is compared as unsigned to check
  // every bit.
  EXPECT_EQ(static_cast<uint64_t>(stream->ReadLong()), 0x8102030405060708ull);
  EXPECT_EQ(stream->ReadFloat(), 1.0f);
  EXPECT_EQ(stream->ReadFloat(), -0.25f);
  // A four-character tag read as an int, as the model reader does.
  EXPECT_EQ(stream->ReadInt(), 'B' | ('B' << 8) | ('3' << 16) | ('D' << 24));
  // After the tag all 31 bytes are consumed, so the end is reached exactly and Position equals
  // Size.
  EXPECT_TRUE(stream->Eof());
  EXPECT_EQ(stream->Position(), stream->Size());
}

// Each case asks for more bytes than remain; the read must throw before it moves the position.
TEST(LittleEndianStream, ReadsPastTheEndThrowAndLeaveThePosition) {
  struct Case {
    const char* name;
    size_t available;  // bytes left in the stream when the read is tried
    std::function<void(LittleEndianStream&)> read;
  } cases[] = {
      {"byte at the end", 0, [](LittleEndianStream& s) { s.ReadByte(); }},
      {"short with 1 byte", 1, [](LittleEndianStream& s) { s.ReadShort(); }},
      {"int with 3 bytes", 3, [](LittleEndianStream& s) { s.ReadInt(); }},
      {"long with 7 bytes", 7, [](LittleEndianStream& s) { s.ReadLong(); }},
      {"float with 2 bytes", 2, [](LittleEndianStream& s) { s.ReadFloat(); }},
      {"string without its 0", 5, [](LittleEndianStream& s) { s.ReadString(); }},
      {"block one too long", 4,
       [](LittleEndianStream& s) {
         uint8_t target[5];
         s.ReadBytes(target, sizeof target);
       }},
      {"block whose size would wrap", 4,
       [](LittleEndianStream& s) {
         uint8_t target[1];
         // Size plus position would overflow and wrap to a small count if added naively; the
         // stream must still refuse the read and not touch the one-byte target.
         s.ReadBytes(target, std::numeric_limits<size_t>::max());
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Two bytes already read in front, so that "unchanged" is not just position 0.
    std::vector<uint8_t> bytes(2 + test.available, 'x');
    auto stream = Over(bytes);
    stream->ReadShort();
    // The same failing read is repeated below; it can only fail the same way if the first attempt
    // left the position at 2.
    EXPECT_THROW(test.read(*stream), StreamReadError);
    EXPECT_EQ(stream->Position(), 2);
    // The model reader's callers catch it as a plain runtime error.
    EXPECT_THROW(test.read(*stream), std::runtime_error);
  }
}

TEST(LittleEndianStream, StringsEndAtZeroByte) {
  // The zeros sit at indexes 3, 4 and 7, giving "abc", an empty string and the two bytes at 5 and
  // 6; the trailing 'q' has no zero after it.
  auto stream = Over({'a', 'b', 'c', 0, 0, 0xE9, 'z', 0, 'q'});
  EXPECT_EQ(stream->ReadString(), "abc");
  EXPECT_EQ(stream->ReadString(), "");
  EXPECT_EQ(stream->ReadString(), "\xE9z");
  // Position 8 is just past the third zero, so each terminator is consumed along with its string.
  EXPECT_EQ(stream->Position(), 8);
  EXPECT_THROW(stream->ReadString(), StreamReadError);
  EXPECT_EQ(stream->ReadByte(), 'q');  // the failed string consumed nothing
}

TEST(LittleEndianStream, SeekStaysWithinTheStream) {
  auto stream = Over({1, 2, 3, 4});
  EXPECT_EQ(stream->Size(), 4);
  EXPECT_TRUE(stream->Seek(3));
  EXPECT_EQ(stream->ReadByte(), 4);
  EXPECT_TRUE(stream->Eof());
  EXPECT_TRUE(stream->Seek(4));  // the end itself is a valid place
  EXPECT_TRUE(stream->Eof());
  EXPECT_FALSE(stream->Seek(5));
  EXPECT_FALSE(stream->Seek(-1));
  // Both refused seeks left the position where the seek to 4 put it.
  EXPECT_EQ(stream->Position(), 4);
  // Peek and go back, as the model reader reads a tag ahead.
  ASSERT_TRUE(stream->Seek(1));
  // Bytes at indexes 1 and 2 hold 2 and 3; read least significant first they make 0x0302.
  EXPECT_EQ(stream->ReadShort(), 0x0302);
  ASSERT_TRUE(stream->Seek(1));
  EXPECT_EQ(stream->ReadByte(), 2);
  EXPECT_FALSE(stream->Eof());
}

class LittleEndianStreamFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) { return temp_.Write(name, bytes); }
  testsupport::TempFolder temp_;
  // Members initialise in declaration order, so temp_ exists before its Path is taken here.
  const std::string folder_ = temp_.Path();
};

TEST_F(LittleEndianStreamFiles, OpensPlainPrefixedAndEmbeddedPaths) {
  // Built with an explicit length of 4 because the zero bytes would end a plain C string after
  // 0x2A.
  std::string path = Write("model.b3d", std::string("\x2A\x00\x00\x00", 4));
  // The "littleendian::" prefix is stripped and opens the same file as the bare path.
  for (const std::string& name : {path, "littleendian::" + path}) {
    SCOPED_TRACE(name);
    auto stream = LittleEndianStream::Open(name);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Size(), 4);
    EXPECT_EQ(stream->ReadInt(), 42);
  }

  const platform::EmbeddedFile* spark = platform::FindEmbedded("Data/spark.png");
  ASSERT_NE(spark, nullptr);
  // "incbin::" names a file built into the program, and the "littleendian::" prefix stacks on top
  // of it.
  for (const std::string& name : {std::string("incbin::Data/spark.png"), std::string("littleendian::incbin::Data/spark.png")}) {
    SCOPED_TRACE(name);
    auto stream = LittleEndianStream::Open(name);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Size(), static_cast<int64_t>(spark->size));
    EXPECT_EQ(stream->ReadByte(), 0x89);  // PNG signature
    EXPECT_EQ(stream->ReadByte(), 'P');
  }
}

TEST_F(LittleEndianStreamFiles, UnopenablePathsGiveNull) {
  // A missing file, a folder, a prefixed folder, an empty name, a bare prefix and an unknown
  // embedded name all fail to open.
  for (const std::string& name : {(fs::path(folder_) / "missing").string(), folder_, "littleendian::" + folder_,
                                  std::string(), std::string("littleendian::"), std::string("incbin::nope")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LittleEndianStream::Open(name), nullptr);
  }
}

TEST_F(LittleEndianStreamFiles, EmptyFileOpensAtItsEnd) {
  // An empty file opens rather than giving null, but it starts at its end, so the first read
  // throws.
  auto stream = LittleEndianStream::Open(Write("empty", ""));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Size(), 0);
  EXPECT_TRUE(stream->Eof());
  EXPECT_THROW(stream->ReadByte(), StreamReadError);
}

}  // namespace
