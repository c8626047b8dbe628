// Tests of the log line, the log file's name, first line and text, appending, and a log that cannot be written.
#include "core/log.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/object_memory.h"
#include "support/log_lines.h"

namespace {

namespace fs = std::filesystem;

// 2009-05-14 13:45:10.250 UTC.
constexpr int64_t kMay14th2009 = 1242308710250;

// Reads the whole file as raw bytes, so a CR LF or a NUL comes back exactly as written.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits at CR LF; every line must end in one.
std::vector<std::string> CrLfLines(const std::string& bytes) {
  // An empty input gives no lines. A tail without CR LF is reported as a failure and dropped.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated last line: " << bytes.substr(start);
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Runs each test in a fresh temporary folder (the log goes to "Logs/" of the current folder) with
// the wall clock pinned in UTC, and goes back afterwards.
class LogFolder : public ::testing::Test {
 protected:
  // TZ is set before tzset so the pinned clock formats as 13:45:10 on any machine. The folder name
  // holds the pid and the test name, so runs and tests never share a folder, and it is removed
  // first in case an earlier crashed run left it behind.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    platform::SetWallClockSource([] { return kMay14th2009; });
    home_ = fs::current_path();
    folder_ = fs::temp_directory_path() / ("qv_log_test_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(folder_);
  }
  // The log is closed before the folder is removed, and the pinned clock source is cleared, so
  // later tests start from the same state.
  void TearDown() override {
    CloseLogFile();
    platform::SetWallClockSource(nullptr);
    fs::current_path(home_);
    fs::remove_all(folder_);
  }

  fs::path home_, folder_;
  // This is the name the pinned clock gives, relative to the temporary folder: the date, then the
  // time with dashes in place of colons.
  const std::string expectedName_ = "Logs/2009-05-14 13-45-10.txt";
};

// Both patterns capture the kilobytes, which may be negative, in group 1 and the message in group
// 2. File lines start with "DD Mon YYYY HH:MM:SS " and are matched after the CR LF split, while
// console lines have no date and end in LF.
const std::regex kFileLine(R"(\d\d [A-Z][a-z][a-z] \d{4} \d\d:\d\d:\d\d (-?\d+)kB ::: (.*))");
const std::regex kConsoleLine(R"((-?\d+)kB ::: (.*)\n)");

TEST_F(LogFolder, FileIsNamedByDateAndTimeAndStartsWithTheRevisionLine) {
  fs::create_directory("Logs");
  OpenLogFile();
  ASSERT_NE(LogStream, nullptr);
  WriteLogLine("killing sets");
  CloseLogFile();

  std::vector<fs::path> files(fs::directory_iterator("Logs"), fs::directory_iterator());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), "2009-05-14 13-45-10.txt");

  // The two lines are the revision line written by OpenLogFile and then the one message.
  const std::vector<std::string> lines = CrLfLines(ReadBytes(expectedName_));
  ASSERT_EQ(lines.size(), 2u);
  const struct {
    const std::string& line;
    const char* message;
  } expected[] = {{lines[0], "Rev Num: 1.00000000"}, {lines[1], "killing sets"}};
  for (const auto& e : expected) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(e.line, match, kFileLine)) << e.line;
    EXPECT_EQ(match[2].str(), e.message);
    // "14 May 2009 13:45:10 " is 21 characters long, the date and time of the pinned clock
    // followed by one space.
    EXPECT_EQ(e.line.substr(0, 21), "14 May 2009 13:45:10 ");
  }
}

TEST_F(LogFolder, ConsoleLineGivesObjectMemoryInKilobytes) {
  ::testing::internal::CaptureStdout();
  // The figure is sampled at some moment during WriteLogLine, so it must lie between the readings
  // taken before and after the call, within 1 kB either way for rounding.
  const int64_t before = platform::AllocatedObjectBytes() / 1024;
  WriteLogLine("Touched sunset.jpg");
  const int64_t after = platform::AllocatedObjectBytes() / 1024;
  const std::string console = ::testing::internal::GetCapturedStdout();
  std::smatch match;
  ASSERT_TRUE(std::regex_match(console, match, kConsoleLine)) << console;
  EXPECT_EQ(match[2].str(), "Touched sunset.jpg");
  const int64_t kilobytes = std::stoll(match[1].str());
  EXPECT_GE(kilobytes, std::min(before, after) - 1);
  EXPECT_LE(kilobytes, std::max(before, after) + 1);
}

TEST_F(LogFolder, EachLineReachesTheFileBeforeTheNextOne) {
  fs::create_directory("Logs");
  OpenLogFile();
  // A nonzero size right after the open shows that the revision line is already on disk.
  const size_t afterOpen = ReadBytes(expectedName_).size();
  EXPECT_GT(afterOpen, 0u);
  WriteLogLine("failed to create element");
  // The file is read while the log is still open, so the growth shows each line is flushed as it
  // is written.
  const std::string bytes = ReadBytes(expectedName_);  // still open
  EXPECT_GT(bytes.size(), afterOpen);
  EXPECT_NE(bytes.find("kB ::: failed to create element\r\n"), std::string::npos);
}

// With no Logs folder, OpenLogFile creates nothing, not even the folder, and leaves LogStream
// null. The console still gets the revision line.
TEST_F(LogFolder, WithoutLogsFolderOnlyTheConsoleIsWritten) {
  ::testing::internal::CaptureStdout();
  OpenLogFile();
  WriteLogLine("killing pools");
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(LogStream, nullptr);
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_TRUE(std::regex_match(console, std::regex(R"(-?\d+kB ::: Rev Num: 1\.00000000\n-?\d+kB ::: killing pools\n)")))
      << console;
}

// Both opens fall in the same pinned second and so name the same file. The second open appends its
// own revision line instead of emptying the file.
TEST_F(LogFolder, ASecondStartInTheSameSecondAddsToTheFile) {
  // A run that dies within its first second and is restarted at once keeps its log.
  fs::create_directory("Logs");
  OpenLogFile();
  WriteLogLine("first run");
  CloseLogFile();
  OpenLogFile();
  WriteLogLine("second run");
  CloseLogFile();
  std::vector<fs::path> files(fs::directory_iterator("Logs"), fs::directory_iterator());
  ASSERT_EQ(files.size(), 1u);
  std::vector<std::string> messages;
  for (const std::string& line : CrLfLines(ReadBytes(expectedName_))) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kFileLine)) << line;
    messages.push_back(match[2].str());
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"Rev Num: 1.00000000", "first run", "Rev Num: 1.00000000", "second run"}));
}

// The first two cases fail at open, with no folder and with a file in the folder's place. The last
// fails at write, because /dev/full opens but refuses every write with "No space left on device".
TEST_F(LogFolder, ALogThatCannotBeWrittenIsReportedOnceOnStandardError) {
  const struct {
    const char* title;
    std::function<void()> prepare;
    const char* reason;
  } cases[] = {
      {"no Logs folder", [] {}, "Cannot open the log file Logs/2009-05-14 13-45-10.txt: No such file or directory"},
      {"Logs is a file", [] { std::ofstream("Logs") << "not a folder"; }, "Cannot open the log file Logs/2009-05-14 13-45-10.txt: Not a directory"},
      {"full disk",
       [this] {
         fs::create_directory("Logs");
         fs::create_symlink("/dev/full", expectedName_);
       },
       "Cannot write the log file Logs/2009-05-14 13-45-10.txt: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // This clears whatever the previous case left, whether a folder, a file or a symlink.
    fs::remove_all("Logs");
    c.prepare();
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    OpenLogFile();
    WriteLogLine("Loading Tools...");
    WriteLogLine("Starting run...");
    const std::string console = ::testing::internal::GetCapturedStdout();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The log is closed only after both captures end, so anything the close prints is not in the
    // count below. rfind(reason, 0) == 0 checks that the reason is a prefix of the error line.
    CloseLogFile();
    // One line, with the reason, however many lines fail after it; the console keeps every line.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.rfind(c.reason, 0), 0u) << errors;
    EXPECT_TRUE(std::regex_match(
        console, std::regex(R"(-?\d+kB ::: Rev Num: 1\.00000000\n-?\d+kB ::: Loading Tools\.\.\.\n-?\d+kB ::: Starting run\.\.\.\n)")))
        << console;
  }
}

// WriteLogLine after CloseLogFile still runs and leaves the file as the close left it.
TEST_F(LogFolder, NothingReachesTheFileAfterItIsClosed) {
  fs::create_directory("Logs");
  OpenLogFile();
  CloseLogFile();
  EXPECT_EQ(LogStream, nullptr);
  WriteLogLine("after the end");
  EXPECT_EQ(ReadBytes(expectedName_).find("after the end"), std::string::npos);
}

// Each name is checked in both the file and the console. Control bytes turn into '?', and
// multi-byte sequences pass through whole.
TEST_F(LogFolder, FileNamesKeepTheirUtf8AndALineBreakCannotSplitALine) {
  const struct {
    std::string name;
    std::string logged;
  } cases[] = {
      {"Caf\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97.jpg", "Caf\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97.jpg"},  // Café 漢字.jpg
      {"two\nlines.jpg", "two?lines.jpg"},
      {"ret\rurn\xC4\x8A.png", "ret?urn\xC4\x8A.png"},  // U+010A, whose low byte is a line feed
  };
  fs::create_directory("Logs");
  OpenLogFile();
  ::testing::internal::CaptureStdout();
  for (const auto& c : cases) WriteLogLine("Touched " + c.name);
  const std::string console = ::testing::internal::GetCapturedStdout();
  CloseLogFile();
  const std::vector<std::string> lines = CrLfLines(ReadBytes(expectedName_));
  const std::vector<std::string> consoleLines = testsupport::LoggedMessages(console);
  // The file also holds the revision line, while the console capture starts after OpenLogFile and
  // so holds only the case lines.
  ASSERT_EQ(lines.size(), 1 + std::size(cases));
  ASSERT_EQ(consoleLines.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The comparison starts at "kB ::: " so that the timestamp and the kilobyte figure do not
    // matter.
    EXPECT_EQ(lines[1 + i].substr(lines[1 + i].find("kB ::: ")), "kB ::: Touched " + cases[i].logged);
    EXPECT_EQ(consoleLines[i], "Touched " + cases[i].logged);
  }
}

// If a date and its time came from two different readings, one could fall on each side of
// midnight. Only the two consistent pairs are accepted, so a mixed stamp such as "2009-05-14
// 00-00-00" fails.
TEST_F(LogFolder, DateAndTimeComeFromOneReadingAtMidnight) {
  fs::create_directory("Logs");
  // Every reading of the wall clock is 1 ms later, starting 1 ms before midnight.
  int64_t now = 1242345599999;  // 2009-05-14 23:59:59.999 UTC
  // Each reading returns the current value and then adds 1 ms, so the second reading within one
  // call is already midnight.
  platform::SetWallClockSource([&now] { return now++; });
  for (int line = 0; line < 3; ++line) {
    // Resetting before each call makes every call start from the same reading, 1 ms before
    // midnight.
    now = 1242345599999;
    if (line == 0) {
      OpenLogFile();
    } else {
      WriteLogLine("tick");
    }
  }
  CloseLogFile();
  std::vector<fs::path> files(fs::directory_iterator("Logs"), fs::directory_iterator());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_TRUE(name == "2009-05-14 23-59-59.txt" || name == "2009-05-15 00-00-00.txt") << name;
  const std::vector<std::string> lines = CrLfLines(ReadBytes(files[0]));
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    const std::string stamp = line.substr(0, 20);
    EXPECT_TRUE(stamp == "14 May 2009 23:59:59" || stamp == "15 May 2009 00:00:00") << line;
  }
}

// Control bytes other than tab become '?'. Every byte from 0x80 up passes unchanged, whether or
// not it forms valid UTF-8.
TEST(LogLineText, KeepsEveryByteButControlBytes) {
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"ascii", "killing sets", "killing sets"},
      {"latin-1 letter in UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"euro sign U+20AC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"U+010A, low byte LF", "\xC4\x8A", "\xC4\x8A"},
      {"U+1F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"own line feed", "a\nb", "a?b"},
      {"own carriage return", "a\rb", "a?b"},
      {"own NUL", std::string("a\0b", 3), "a?b"},
      {"escape", "a\x1B[2Jb", "a?[2Jb"},
      {"tab kept", "a\tb", "a\tb"},
      {"stray continuation byte", "\x80", "\x80"},
      {"invalid lead byte", "x\xFFy", "x\xFFy"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LogLineText(c.text), c.expected) << c.name;
}

}  // namespace
