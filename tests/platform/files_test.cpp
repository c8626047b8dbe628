// Tests for files and folders, path pieces, and the rules by which text lines are read and written.
#include "platform/files.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/embedded.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  // Write returns the full path of the file it wrote, which is why its result is passed straight
  // to Open.
  std::string Path(const std::string& name) const { return temp_.Path(name); }
  std::string Write(const std::string& name, const std::string& bytes) const { return temp_.Write(name, bytes); }
  // Reads in binary mode, so CR LF pairs written by TextWriter are seen exactly as stored.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // temp_ is declared before folder_, so it is constructed first. The initializer of folder_ calls
  // temp_.Path() and relies on that order.
  testsupport::TempFolder temp_;
  const std::string folder_ = temp_.Path();
};

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // what successive ReadLine calls give, reads past the end included
};

// Every case overwrites the same "lines.txt". The expected list also covers reads past the end,
// which must return "".
TEST_F(FilesTest, TextLinesFollowTheSystemRules) {
  const LineCase cases[] = {
      {"LF ends a line", "one\ntwo\n", {"one", "two", "", ""}},
      {"CR LF ends a line once", "one\r\ntwo\r\n", {"one", "two", ""}},
      {"CR alone is dropped", "a\rb\nc\r", {"ab", "c", ""}},
      {"NUL ends a line", std::string("ab\0cd\n", 6), {"ab", "cd", ""}},
      {"NUL then LF gives an empty line", std::string("ab\0\nz", 5), {"ab", "", "z", ""}},
      {"missing final newline", "first\nlast", {"first", "last", ""}},
      {"empty lines stay empty", "\n\nx\n", {"", "", "x", ""}},
      {"empty file reads empty", "", {"", ""}},
      {"8-bit bytes kept", "caf\xE9\n\xFF", {"caf\xE9", "\xFF", ""}},
  };
  for (const LineCase& test : cases) {
    SCOPED_TRACE(test.name);
    // The reader opens the file that Write has just written; Write returns its path.
    auto reader = platform::TextReader::Open(Write("lines.txt", test.bytes));
    ASSERT_NE(reader, nullptr);
    for (const std::string& expected : test.lines) EXPECT_EQ(reader->ReadLine(), expected);
    // After all the expected reads, the reader reports the end.
    EXPECT_TRUE(reader->AtEnd());
    // The first count lines by the same rules, padded with "" past the end.
    auto lines = platform::ReadTextLines(Path("lines.txt"), static_cast<int>(test.lines.size()));
    EXPECT_EQ(lines, test.lines);
  }
}

// With "a\nb", one byte is still unread after the first line. The last line has no terminator, yet
// reading it still reaches the end.
TEST_F(FilesTest, TextReaderAtEndOnlyAfterTheLastByte) {
  auto reader = platform::TextReader::Open(Write("two.txt", "a\nb"));
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(reader->AtEnd());
  reader->ReadLine();
  EXPECT_FALSE(reader->AtEnd());
  reader->ReadLine();
  EXPECT_TRUE(reader->AtEnd());
}

// A missing file, a folder, an empty path and an unknown embedded name all fail to open.
// ReadTextLines then gives the requested count of empty strings.
TEST_F(FilesTest, MissingOrFolderTextFileOpensAsNullAndReadsEmptyLines) {
  for (const std::string& path : {Path("absent.txt"), folder_, std::string(), std::string("incbin::none.txt")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(platform::TextReader::Open(path), nullptr);
    EXPECT_EQ(platform::ReadTextLines(path, 3), (std::vector<std::string>{"", "", ""}));
  }
  // A count of zero or less gives an empty vector, not padding.
  EXPECT_TRUE(platform::ReadTextLines(Path("absent.txt"), 0).empty());
  EXPECT_TRUE(platform::ReadTextLines(Path("absent.txt"), -2).empty());
}

TEST_F(FilesTest, TextWriterEndsLinesWithCrLfAndReplacesOldContent) {
  // The old content is written first, so Create must truncate rather than append.
  Write("out.txt", "old content that must go");
  {
    auto writer = platform::TextWriter::Create(Path("out.txt"));
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->WriteLine("first"));
    EXPECT_TRUE(writer->WriteLine(""));
    // Flush must push the buffered lines to disk while the writer is still open.
    writer->Flush();
    EXPECT_EQ(Slurp(Path("out.txt")), "first\r\n\r\n");  // visible before the writer closes
    EXPECT_TRUE(writer->WriteLine("caf\xE9"));
  }
  // Destroying the writer at the closing brace must write out the last, unflushed line.
  EXPECT_EQ(Slurp(Path("out.txt")), "first\r\n\r\ncaf\xE9\r\n");
  // Reads back by the reader's rules: each CR LF ends one line, and the fourth read, past the end,
  // is "".
  EXPECT_EQ(platform::ReadTextLines(Path("out.txt"), 4), (std::vector<std::string>{"first", "", "caf\xE9", ""}));
}

// Create refuses a missing parent folder, a folder, an empty path and an embedded path.
TEST_F(FilesTest, TextWriterRefusesPathsItCannotCreate) {
  EXPECT_EQ(platform::TextWriter::Create(Path("no/such/folder/out.txt")), nullptr);
  EXPECT_EQ(platform::TextWriter::Create(folder_), nullptr);
  EXPECT_EQ(platform::TextWriter::Create(""), nullptr);
  EXPECT_EQ(platform::TextWriter::Create("incbin::Data/spark.png"), nullptr);
}

TEST_F(FilesTest, TextWriterAppendsAfterOldContentOrSaysWhyItCannot) {
  Write("log.txt", "kept\r\n");
  {
    auto writer = platform::TextWriter::Append(Path("log.txt"));
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->WriteLine("added"));
    EXPECT_TRUE(writer->Flush());
    // Failure gives an empty string while nothing has gone wrong.
    EXPECT_EQ(writer->Failure(), "");
  }
  EXPECT_EQ(Slurp(Path("log.txt")), "kept\r\nadded\r\n");
  {
    // Append creates a file that does not exist yet.
    auto writer = platform::TextWriter::Append(Path("new.txt"));
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->WriteLine("first"));
  }
  EXPECT_EQ(Slurp(Path("new.txt")), "first\r\n");

  // The first three reasons are the system's error texts. The last two are the writer's own
  // messages for an empty path and an embedded path.
  const struct {
    std::string path;
    const char* reason;
  } refused[] = {
      {Path("no/such/folder/out.txt"), "No such file or directory"},
      {Path("log.txt/out.txt"), "Not a directory"},
      {folder_, "Is a directory"},
      {"", "no file name"},
      {"incbin::Data/spark.png", "embedded files cannot be written"},
  };
  for (const auto& c : refused) {
    std::string reason;
    // The optional second argument receives the reason when Append returns null.
    EXPECT_EQ(platform::TextWriter::Append(c.path, &reason), nullptr) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }

  // A write that cannot reach the disk says so, with the system's reason.
  auto full = platform::TextWriter::Append("/dev/full");
  if (!full) GTEST_SKIP() << "no /dev/full here";
  full->WriteLine("lost");
  // The failed write shows up at Flush at the latest, and Failure keeps the system's message.
  EXPECT_FALSE(full->Flush());
  EXPECT_EQ(full->Failure(), "No space left on device");
}

// A folder, a missing path and an empty path all report size 0. The embedded entry reports the
// size of its table entry.
TEST_F(FilesTest, FileTypeAndSize) {
  Write("seven.bin", "1234567");
  Write("empty.bin", "");
  fs::create_directory(Path("sub"));
  const platform::EmbeddedFile* spark = platform::FindEmbedded("Data/spark.png");
  ASSERT_NE(spark, nullptr);
  struct Case {
    std::string path;
    platform::FileKind kind;
    int64_t size;
  } cases[] = {
      {Path("seven.bin"), platform::FileKind::File, 7},
      {Path("empty.bin"), platform::FileKind::File, 0},
      {Path("sub"), platform::FileKind::Folder, 0},
      {Path("missing.bin"), platform::FileKind::None, 0},
      {"", platform::FileKind::None, 0},
      {"incbin::Data/spark.png", platform::FileKind::File, static_cast<int64_t>(spark->size)},
      {"incbin::Data/absent.png", platform::FileKind::None, 0},
      {"Data/spark.png", platform::FileKind::None, 0},  // without the prefix it is a disk path
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.path);
    EXPECT_EQ(platform::FileType(test.path), test.kind);
    EXPECT_EQ(platform::FileSize(test.path), test.size);
  }
}

// Byte order puts digits (0x31, 0x39) before upper case, then '_' (0x5F), then lower case, then
// the UTF-8 lead byte 0xC3. So "10" comes before "9", and "a" before "a.txt". The folder "c" is
// listed with the files.
TEST_F(FilesTest, ListFolderSortsByByteOrderAndSkipsDotEntries) {
  for (const char* name : {"b", "B", "a.txt", "a", "_x", "Zed", "\xC3\xA9t\xC3\xA9", "10", "9"}) Write(name, "");
  fs::create_directory(Path("c"));
  EXPECT_EQ(platform::ListFolder(folder_),
            (std::vector<std::string>{"10", "9", "B", "Zed", "_x", "a", "a.txt", "b", "c", "\xC3\xA9t\xC3\xA9"}));
  // An empty folder, a plain file and a missing path all list as empty.
  EXPECT_TRUE(platform::ListFolder(Path("c")).empty());
  EXPECT_TRUE(platform::ListFolder(Path("a.txt")).empty());
  EXPECT_TRUE(platform::ListFolder(Path("missing")).empty());
}

// Deleting succeeds only once per file. It refuses a folder, leaving it in place, and refuses an
// embedded path without touching the table entry.
TEST_F(FilesTest, DeleteFileRemovesFilesOnly) {
  Write("gone.txt", "x");
  fs::create_directory(Path("keep"));
  EXPECT_TRUE(platform::DeleteFile(Path("gone.txt")));
  EXPECT_EQ(platform::FileType(Path("gone.txt")), platform::FileKind::None);
  EXPECT_FALSE(platform::DeleteFile(Path("gone.txt")));
  EXPECT_FALSE(platform::DeleteFile(Path("keep")));
  EXPECT_EQ(platform::FileType(Path("keep")), platform::FileKind::Folder);
  EXPECT_FALSE(platform::DeleteFile("incbin::Data/spark.png"));
  EXPECT_NE(platform::FindEmbedded("Data/spark.png"), nullptr);
}

// Creation is not recursive, so "x/y/z" fails without its parents. An existing folder counts as
// success; an existing file with the same name does not.
TEST_F(FilesTest, CreateFolderAndChangeFolder) {
  EXPECT_TRUE(platform::CreateFolder(Path("made")));
  EXPECT_EQ(platform::FileType(Path("made")), platform::FileKind::Folder);
  EXPECT_TRUE(platform::CreateFolder(Path("made")));  // already there counts as done
  Write("plain", "");
  EXPECT_FALSE(platform::CreateFolder(Path("plain")));
  EXPECT_FALSE(platform::CreateFolder(Path("x/y/z")));

  // The current folder is process-wide, so it is saved here and restored at the end for the tests
  // that follow.
  std::string before = platform::CurrentFolder();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(platform::ChangeFolder(Path("made")));
  // The comparison uses the canonical form of the folder, so symbolic links in the temporary path
  // do not cause a mismatch.
  EXPECT_EQ(fs::path(platform::CurrentFolder()), fs::canonical(Path("made")));
  Write("made/inside.txt", "hi\n");
  EXPECT_EQ(platform::ReadTextLines("inside.txt", 1), std::vector<std::string>{"hi"});  // relative to it
  EXPECT_FALSE(platform::ChangeFolder(Path("missing")));
  EXPECT_FALSE(platform::ChangeFolder(""));
  EXPECT_EQ(fs::path(platform::CurrentFolder()), fs::canonical(Path("made")));  // failures do not move
  ASSERT_TRUE(platform::ChangeFolder(before));
  EXPECT_EQ(platform::CurrentFolder(), before);
}

// Both separators count as separators. The extension is taken only after the last dot that follows
// the last separator. A trailing dot gives an empty extension, and StripExtension drops the dot. A
// path ending in a separator has an empty bare name.
TEST(PathPieces, StripFolderExtensionAndExtension) {
  struct Case {
    const char* path;
    const char* bare;
    const char* without_extension;
    const char* extension;
  } cases[] = {
      {"a/b/c.png", "c.png", "a/b/c", "png"},
      {"a\\b\\c.PNG", "c.PNG", "a\\b\\c", "PNG"},
      {"mixed\\dir/pic.jpeg", "pic.jpeg", "mixed\\dir/pic", "jpeg"},
      {"dotted.dir/name", "name", "dotted.dir/name", ""},
      {"dotted.dir\\name", "name", "dotted.dir\\name", ""},
      {"archive.tar.gz", "archive.tar.gz", "archive.tar", "gz"},
      {"plain", "plain", "plain", ""},
      {"trailing.", "trailing.", "trailing", ""},
      {"folder/", "", "folder/", ""},
      {"", "", "", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.path);
    EXPECT_EQ(platform::StripFolder(test.path), test.bare);
    EXPECT_EQ(platform::StripExtension(test.path), test.without_extension);
    EXPECT_EQ(platform::FileExtension(test.path), test.extension);
  }
}

TEST_F(FilesTest, ReadFileBytesKeepsEveryByte) {
  const std::string binary("\x00\x01\xFF\r\n\x00z", 7);
  // The vector starts non-empty, so a successful read must replace its contents rather than append
  // to them.
  std::vector<uint8_t> bytes{9, 9};
  ASSERT_TRUE(platform::ReadFileBytes(Write("bin", binary), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), binary);

  ASSERT_TRUE(platform::ReadFileBytes(Write("empty", ""), bytes));
  EXPECT_TRUE(bytes.empty());

  // Larger than one read chunk, to cover the loop.
  std::string big(200000, '\0');
  // The byte pattern varies from position to position, so lost or misordered chunks change the
  // result. For example, i = 9 gives 279 % 251 = 28.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  ASSERT_TRUE(platform::ReadFileBytes(Write("big", big), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), big);

  // A failed read must leave the vector empty, not holding stale bytes.
  bytes = {1};
  EXPECT_FALSE(platform::ReadFileBytes(Path("missing"), bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(platform::ReadFileBytes(folder_, bytes));
  EXPECT_FALSE(platform::ReadFileBytes("incbin::nothing", bytes));

  const platform::EmbeddedFile* spark = platform::FindEmbedded("Data/spark.png");
  ASSERT_NE(spark, nullptr);
  ASSERT_TRUE(platform::ReadFileBytes("incbin::Data/spark.png", bytes));
  EXPECT_EQ(bytes, std::vector<uint8_t>(spark->data, spark->data + spark->size));
}

TEST_F(FilesTest, FilesTooLargeToReadWholeAreRefusedWithoutReadingThem) {
  // Sparse files: they take no disk space, and read as zeros.
  const struct {
    int64_t size;
    bool readable;
  } cases[] = {{platform::kMaxReadBytes + 1, false}, {int64_t{1} << 36, false}, {1 << 20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Writing "" each time truncates the file left by the previous case before it is resized.
    const std::string path = Write("sparse.bin", "");
    // Extending an empty file this way makes it sparse: it reads as zeros without being written.
    fs::resize_file(path, static_cast<std::uintmax_t>(c.size));
    std::vector<uint8_t> bytes{1, 2};
    EXPECT_EQ(platform::ReadFileBytes(path, bytes), c.readable);
    EXPECT_EQ(bytes.size(), c.readable ? static_cast<size_t>(c.size) : 0u);
    EXPECT_EQ(platform::TextReader::Open(path) != nullptr, c.readable);
  }
}

}  // namespace
