// End-to-end runs of the real qvkiosk program in temporary folders, under the test's X server:
// start-up and shutdown log lines, the preview set, the missing "Tools.set", and keys and touches
// sent through the X server with xdotool.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <FreeImage.h>
#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros would otherwise replace; the clashing macros go at once.
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status

#include "support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous for the sanitizer build and a busy machine; a passing run takes a fraction of it.
constexpr auto kPatience = 30s;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs a shell command and returns what it printed, without the last line end.
std::string Shell(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// A JPEG of noise over a colour ramp: big enough (more than 2048 bytes) to count as a pool picture.
void WriteJpeg(const std::string& path, int width, int height, unsigned seed) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  ASSERT_NE(bitmap, nullptr);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = static_cast<int>((seed >> 16) & 63);
      row[x * 3 + 0] = static_cast<BYTE>((x * 255 / width + noise) & 255);
      row[x * 3 + 1] = static_cast<BYTE>((y * 255 / height + noise) & 255);
      row[x * 3 + 2] = static_cast<BYTE>((seed >> 24) & 255);
    }
  }
  ASSERT_TRUE(FreeImage_Save(FIF_JPEG, bitmap, path.c_str(), JPEG_QUALITYGOOD));
  FreeImage_Unload(bitmap);
}

// Asks the window politely to close, as a window manager's close button does.
bool SendDeleteWindow(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const int sent = XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return sent != 0;
}

// A Kiosk folder: the program and its images, a 640x480 window in "Settings.txt", "Logs/", and
// whatever the test adds; then one run of the program in it.
class KioskRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    ASSERT_FALSE(Shell("command -v xdotool").empty()) << "xdotool is missing (scripts/install-deps.sh)";
    const fs::path program = QVKIOSK_PROGRAM;
    fs::copy_file(program, Path("qvkiosk"));
    fs::copy(program.parent_path() / "Data", Path("Data"));
    fs::create_directory(Path("Logs"));
    Write("Settings.txt", "3\n0\n640\n480\n60\n");
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (immutable_) SetImmutable(immutable_->c_str(), false);
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }
  void Write(const std::string& name, const std::string& text) { folder_.Write(name, text); }

  // A picture pool "Pictures/<name>" of count pictures named <name>1.jpg ...
  void WritePool(const std::string& name, int count) {
    fs::create_directories(Path("Pictures/" + name));
    for (int i = 1; i <= count; ++i)
      WriteJpeg(Path("Pictures/" + name + "/" + name + std::to_string(i) + ".jpg"), 160, 120,
                static_cast<unsigned>(i * 7919 + name.size()));
  }

  // A menu folder "Menus/<name>" of count pictures.
  void WriteMenu(const std::string& name, int count) {
    fs::create_directories(Path("Menus/" + name));
    for (int i = 1; i <= count; ++i)
      WriteJpeg(Path("Menus/" + name + "/card" + std::to_string(i) + ".jpg"), 120, 160, static_cast<unsigned>(i * 31));
  }

  // Two sets over one pool, chained to each other from "Tools.set": shapes 8 (a wall) then 5, long
  // enough that nothing moves on by itself during a test.
  void WriteTwoSets() {
    WritePool("Beach", 6);
    Write("Tools.set", "\n\n\n0\nAlpha, Beta\n0\n");
    Write("Sets/Alpha.set", "Beach\n\n8, 5\n600\nBeta\n0\n");
    Write("Sets/Beta.set", "Beach\n\n8, 5\n600\nAlpha\n0\n");
  }

  // Starts the program from another folder: it must find its files by changing to its own.
  void Start() {
    const std::string console = Path("console.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string program = Path("qvkiosk");
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // The messages of the run's log file, in order (the date, time and memory in front taken off).
  std::vector<std::string> Log() const {
    std::vector<std::string> messages;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Path("Logs"), error)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t marker = line.find("kB ::: ");
        if (marker != std::string::npos) messages.push_back(line.substr(marker + 7));
      }
    }
    return messages;
  }

  int LogFileCount() const {
    std::error_code error;
    return static_cast<int>(std::distance(fs::directory_iterator(Path("Logs"), error), fs::directory_iterator()));
  }

  int Count(const std::string& message) const {
    const std::vector<std::string> log = Log();
    return static_cast<int>(std::count(log.begin(), log.end(), message));
  }
  int CountStarting(const std::string& prefix) const {
    int count = 0;
    for (const std::string& message : Log()) count += message.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  // Waits until the log holds the message at least `times` times; false after kPatience or when the
  // program ended first.
  bool WaitFor(const std::string& message, int times = 1) {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      if (Count(message) >= times) return true;
      if (!Running()) return Count(message) >= times;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  bool WaitForPrefix(const std::string& prefix, int times = 1) {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      if (CountStarting(prefix) >= times) return true;
      if (!Running()) return CountStarting(prefix) >= times;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      exitStatus_ = status;
      return false;
    }
    return true;
  }

  // The exit code once the program has ended, or none when it still runs after kPatience.
  std::optional<int> WaitForExit() {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      if (!Running()) return WIFEXITED(exitStatus_) ? WEXITSTATUS(exitStatus_) : -1;
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // The program's window, found by its title.
  std::string Window() {
    if (window_.empty())
      window_ = Shell("timeout 20 xdotool search --sync --name '^QV Kiosk$' 2>/dev/null | head -1");
    return window_;
  }

  // Keys go through the X server to the focused window (there is no window manager to focus it).
  void Keys(const std::string& keys) {
    const std::string window = Window();
    ASSERT_FALSE(window.empty()) << "no window titled QV Kiosk";
    Shell("xdotool windowfocus --sync " + window + " key --delay 60 " + keys);
  }

  void Click(int x, int y) {
    const std::string window = Window();
    ASSERT_FALSE(window.empty()) << "no window titled QV Kiosk";
    Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
          " sleep 0.1 click 1");
  }

  // Ends the run with Esc and checks that it ended cleanly.
  void EndWithEscape() {
    Keys("Escape");
    const std::optional<int> code = WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after Esc";
    EXPECT_EQ(*code, 0);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back(), "- 3D Ended Cleanly");
  }

  static bool SetImmutable(const char* path, bool on) {
    const int file = open(path, O_RDONLY);
    if (file < 0) return false;
    int flags = 0;
    bool done = ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(file);
    return done;
  }

  testsupport::TempFolder folder_;
  pid_t pid_ = 0;
  int exitStatus_ = 0;
  std::string window_;
  std::optional<std::string> immutable_;
};

// The messages of `log` that are in `wanted`, in log order.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::vector<std::string>& wanted) {
  std::vector<std::string> kept;
  for (const std::string& message : log)
    if (std::find(wanted.begin(), wanted.end(), message) != wanted.end()) kept.push_back(message);
  return kept;
}

TEST_F(KioskRun, StartsFromToolsSetAndEndsCleanlyOnEscape) {
  WriteTwoSets();
  WriteMenu("Fish", 2);
  WriteMenu("Birds", 2);
  Start();
  ASSERT_TRUE(WaitFor("Starting run...")) << "log so far has " << Log().size() << " lines";
  EXPECT_TRUE(Running());
  const std::string geometry = Shell("xdotool getwindowgeometry " + Window());
  EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;

  EndWithEscape();
  const std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Rev Num: 1.00000000");
  EXPECT_EQ(LogFileCount(), 1);
  const std::vector<std::string> order = {
      "VRAM Scope defaulted to: 67108864",
      "- Starting 3D",
      "Pic Limit: 1000",
      "Mem Limit: 2621440",
      "Loading Menus",
      "Loading Menu Menus/Birds",
      "Loading Menu Menus/Fish",
      "Loading Tools...",
      "Added Set: Alpha",
      "Added Set: Beta",
      " - Set Load Complete",
      "Starting run...",
      "killing pools",
      "killing sets",
      "killing sparks",
      "killing OSDs",
      "killing menus",
      "killing cameras",
      "- 3D Ended Cleanly",
  };
  EXPECT_EQ(Only(log, order), order);
  EXPECT_EQ(CountStarting("Loading set display for: "), 1);
  EXPECT_EQ(Count("************* Preview Set *************"), 0);
}

TEST_F(KioskRun, PreviewSetIsShownOnceAndDeleted) {
  WritePool("Beach", 4);
  Write("preview.set", "Beach\n\n8\n600\n\n0\n");
  WriteTwoSets();
  Start();
  ASSERT_TRUE(WaitFor("Starting run..."));
  EXPECT_FALSE(fs::exists(Path("preview.set")));
  EXPECT_EQ(Count("************* Preview Set *************"), 1);
  EXPECT_EQ(Count("Loading set display for: preview"), 1);
  EXPECT_EQ(Count("Loading Menus"), 0);
  EXPECT_EQ(Count("Loading Tools..."), 0);
  EndWithEscape();

  // Without a new preview file the next start takes the normal path.
  fs::remove_all(Path("Logs"));
  fs::create_directory(Path("Logs"));
  window_.clear();
  Start();
  ASSERT_TRUE(WaitFor("Starting run..."));
  EXPECT_EQ(Count("************* Preview Set *************"), 0);
  EXPECT_EQ(Count("Loading Tools..."), 1);
  EndWithEscape();
}

TEST_F(KioskRun, PreviewThatCannotBeDeletedIsLogged) {
  WritePool("Beach", 3);
  Write("preview.set", "Beach\n\n8\n600\n\n0\n");
  const std::string preview = Path("preview.set");
  if (!SetImmutable(preview.c_str(), true)) GTEST_SKIP() << "cannot make a file undeletable here";
  immutable_ = preview;
  Start();
  ASSERT_TRUE(WaitFor("Starting run..."));
  EXPECT_EQ(Count("Could not delete preview.set: it will be shown again at the next start"), 1);
  EXPECT_EQ(Count("Loading set display for: preview"), 1);
  EndWithEscape();
}

TEST_F(KioskRun, NothingToShowKeepsTheWindowUpUntilEscape) {
  const struct {
    const char* what;
    std::optional<std::string> tools;  // none: no "Tools.set"
    std::string message;
  } cases[] = {
      {"missing", std::nullopt, "Tools.set is missing: nothing to show"},
      {"empty", "", "Tools.set names no set that could be read: nothing to show"},
      {"unknown follow-ups", "\n\n\n0\nNowhere, Elsewhere\n0\n",
       "Tools.set names no set that could be read: nothing to show"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Path("Logs"));
    fs::create_directory(Path("Logs"));
    fs::remove(Path("Tools.set"));
    if (c.tools) Write("Tools.set", *c.tools);
    window_.clear();
    Start();
    ASSERT_TRUE(WaitFor("Starting run..."));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Running()) << "the program did not wait for Esc";
    EXPECT_EQ(Count(c.message), 1);
    EXPECT_EQ(CountStarting("Set "), 0) << "fell back to the root set";
    EndWithEscape();
  }
}

TEST_F(KioskRun, UnreadablePreviewIsLoggedOnceAndWaitsForEscape) {
  // Larger than any text file the program will read whole.
  {
    std::ofstream out(Path("preview.set"));
  }
  fs::resize_file(Path("preview.set"), (std::uintmax_t{1} << 30) + 1);
  Start();
  ASSERT_TRUE(WaitFor("Starting run..."));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(Running());
  EXPECT_EQ(Count("preview.set could not be read: nothing to show"), 1);
  EXPECT_FALSE(fs::exists(Path("preview.set")));
  EndWithEscape();
}

TEST_F(KioskRun, WindowManagerCloseEndsLikeEscape) {
  WriteTwoSets();
  Start();
  ASSERT_TRUE(WaitFor("Starting run..."));
  const std::string window = Window();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(SendDeleteWindow(std::stoul(window)));
  const std::optional<int> code = WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running after the close request";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(Log().back(), "- 3D Ended Cleanly");
}

TEST_F(KioskRun, ShiftNMovesToAnotherSet) {
  WriteTwoSets();
  Start();
  ASSERT_TRUE(WaitFor("Starting run..."));
  ASSERT_EQ(CountStarting("Loading set display for: "), 1);
  Keys("shift+n");
  EXPECT_TRUE(WaitForPrefix("Loading set display for: ", 2));
  EndWithEscape();
}

}  // namespace
