// End-to-end runs of the real qvkiosk program in temporary folders, under the test's X server:
// start-up and shutdown log lines, the preview set, the missing "Tools.set", keys and touches sent
// through the X server with xdotool, signals, an oversized window and a display that goes away.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "support/log_lines.h"
#include "support/program_runs.h"
#include "support/temp_folder.h"
#include "support/x_window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testsupport::CaptureWindow;
using testsupport::SendDeleteWindow;
using testsupport::Shell;

// The window that "Settings.txt" asks for.
constexpr int kWidth = 640, kHeight = 480;

struct Pixel {
  int x, y;
};

// Where a point of the overlay layout (x, y at depth z before the overlay camera, which sees 90
// degrees across) falls in the window. The buttons and menus are laid out in units of the screen fit
// factors: 2 x the longer side / the shorter, and 2 x width / height.
constexpr float kScreenFit = 2.0f * kWidth / kHeight;
constexpr float kScreenFitX = 2.0f * kWidth / kHeight;
Pixel OverlayPixel(float x, float y, float z) {
  const float half = kWidth / 2.0f;
  return {static_cast<int>(half + half * x / z), static_cast<int>(kHeight / 2.0f - half * y / z)};
}
constexpr auto kPatience = testsupport::ProgramRun::kPatience;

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

// The share of pixels whose colour moved by more than a small tolerance in any channel.
double ChangedShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.empty() || a.size() != b.size()) return 1.0;
  size_t changed = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift <= 16; shift += 8) {
      const int difference = static_cast<int>((a[i] >> shift) & 255) - static_cast<int>((b[i] >> shift) & 255);
      if (difference > 24 || difference < -24) {
        ++changed;
        break;
      }
    }
  }
  return static_cast<double>(changed) / static_cast<double>(a.size());
}

// The share of pixels that are not near black: the cards on show.
double LitShare(const std::vector<uint32_t>& pixels) {
  if (pixels.empty()) return 0.0;
  size_t lit = 0;
  for (uint32_t pixel : pixels) lit += ((pixel >> 16) & 255) > 40 || ((pixel >> 8) & 255) > 40 || (pixel & 255) > 40 ? 1 : 0;
  return static_cast<double>(lit) / static_cast<double>(pixels.size());
}

// Destroys the window behind the program's back, as a window manager gone wrong or xdotool's
// windowclose does: every later draw into it is an X error.
bool DestroyXWindow(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XDestroyWindow(display, window);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

// A Kiosk folder: the program and its images, a 640x480 window in "Settings.txt", "Logs/", and
// whatever the test adds; then one run of the program in it.
class KioskRun : public testsupport::OnPrivateDisplay<kWidth, kHeight> {
 protected:
  void SetUp() override {
    OnPrivateDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path program = QVKIOSK_PROGRAM;
    fs::copy_file(program, Path("qvkiosk"));
    fs::copy(program.parent_path() / "Data", Path("Data"));
    fs::create_directory(Path("Logs"));
    Write("Settings.txt", "3\n0\n640\n480\n60\n");
  }

  void TearDown() override {
    run_.Stop();
    if (immutable_) SetImmutable(immutable_->c_str(), false);
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }
  void Write(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(Path(name)).parent_path());
    folder_.Write(name, text);
  }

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

  // The same two sets, first showing the corner cube seen from the front: a fixed view, so once the
  // cards have arrived nothing on screen moves and a change on screen is the test's doing.
  void WriteStillSets(const std::string& shapes) {
    WritePool("Beach", 8);
    Write("Tools.set", "\n\n\n0\nAlpha, Beta\n0\n");
    Write("Sets/Alpha.set", "Beach\n\n" + shapes + "\n600\nBeta\n0\n");
    Write("Sets/Beta.set", "Beach\n\n" + shapes + "\n600\nAlpha\n0\n");
  }

  void Start() { ASSERT_TRUE(run_.Start()); }
  std::vector<std::string> Log() const { return run_.Log(); }
  int LogFileCount() const { return run_.LogFileCount(); }
  int Count(const std::string& message) const { return run_.Count(message); }
  int CountStarting(const std::string& prefix) const { return run_.CountStarting(prefix); }
  bool WaitFor(const std::string& message, int times = 1) { return run_.WaitFor(message, times); }
  bool WaitForPrefix(const std::string& prefix, int times = 1) { return run_.WaitForPrefix(prefix, times); }
  bool Running() { return run_.Running(); }
  std::optional<int> WaitForExit(std::chrono::seconds patience = kPatience) { return run_.WaitForExit(patience); }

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

  void Click(Pixel at) { Click(at.x, at.y); }
  void Click(int x, int y) {
    const std::string window = Window();
    ASSERT_FALSE(window.empty()) << "no window titled QV Kiosk";
    Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
          " sleep 0.1 click 1");
  }

  std::vector<uint32_t> Capture() { return CaptureWindow(std::stoul(Window()), kWidth, kHeight); }

  // Waits until two captures half a second apart hardly differ: the cards have arrived and the
  // camera rests. False after kPatience.
  bool WaitUntilStill() {
    const auto deadline = Clock::now() + kPatience;
    std::vector<uint32_t> before = Capture();
    while (Clock::now() < deadline) {
      std::this_thread::sleep_for(500ms);
      std::vector<uint32_t> now = Capture();
      if (ChangedShare(before, now) < 0.01 && LitShare(now) > 0.03) return true;
      before = std::move(now);
    }
    return false;
  }

  // Ends the run with Esc and checks that it ended cleanly.
  void EndWithEscape() {
    // A set that starts loading flushes the keyboard, taking an Esc hit that the run loop has not
    // seen yet with it; a person would press again, and so does the test.
    std::optional<int> code;
    for (int press = 0; press < 3 && !code; ++press) {
      Keys("Escape");
      code = WaitForExit(10s);
    }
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
  testsupport::ProgramRun run_{folder_.Path(), "qvkiosk"};
  std::string window_;
  std::optional<std::string> immutable_;
};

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
  EXPECT_EQ(testsupport::InLogOrder(log, order), order);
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
    // Each unknown follow-up is named with why, once.
    EXPECT_EQ(Count("Follow-up set Nowhere of set Tools is left out: Sets/Nowhere.set cannot be read (it does not exist)"),
              c.tools && c.tools->find("Nowhere") != std::string::npos ? 1 : 0);
    EndWithEscape();
  }
}

TEST_F(KioskRun, PreviewWithNothingToShowIsLoggedOnceAndWaitsForEscape) {
  const struct {
    const char* what;
    std::uintmax_t size;  // of a file of NUL bytes
    std::string message;
    int loads;  // of the preview set
  } cases[] = {
      // Larger than any text file the program will read whole.
      {"unreadable", (std::uintmax_t{1} << 30) + 1, "preview.set could not be read: nothing to show", 0},
      // It leads only to itself: held, with the line that says so.
      {"empty", 0, "Nothing moves set preview on: neither it nor any set it leads to has anything to show (preview)", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Path("Logs"));
    fs::create_directory(Path("Logs"));
    {
      std::ofstream out(Path("preview.set"));
    }
    fs::resize_file(Path("preview.set"), c.size);
    window_.clear();
    Start();
    ASSERT_TRUE(WaitFor("Starting run..."));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Running());
    EXPECT_EQ(Count(c.message), 1);
    // Not loaded again and again, each time logging its load.
    EXPECT_EQ(Count("Loading set display for: preview"), c.loads);
    EXPECT_FALSE(fs::exists(Path("preview.set")));
    EndWithEscape();
  }
}

// Sets without pictures that name each other: each is loaded once, the show then stays on one of
// them with one line that says why, and the log stops growing while the window waits for Esc. The
// menus stay within reach meanwhile: the Show Menus button comes back.
TEST_F(KioskRun, EmptySetsNamingEachOtherAreHeldWithOneLineUntilEscape) {
  Write("Tools.set", "\n\n\n0\nA\n0\n");
  Write("Sets/A.set", "\n\n\n0\nB\n0\n");
  Write("Sets/B.set", "\n\n\n0\nA\n0\n");
  WriteMenu("Birds", 2);
  WriteMenu("Fish", 2);
  Start();
  ASSERT_TRUE(WaitFor("Starting run..."));
  ASSERT_TRUE(WaitForPrefix("Nothing moves set ")) << "no line says why nothing moves";
  const size_t held = Log().size();
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(Running());
  EXPECT_EQ(Log().size(), held) << "the log still grows";
  EXPECT_EQ(Count("Nothing moves set B on: neither it nor any set it leads to has anything to show (A, B)"), 1);
  EXPECT_EQ(Count("Loading set display for: A"), 1);
  EXPECT_EQ(Count("Loading set display for: B"), 1);
  EXPECT_EQ(CountStarting("Set "), 0) << "fell back to the root set";

  // The top card of the second menu of the column, as in the touch test below.
  const Pixel showButton = OverlayPixel(1.5f - 4.0f * kScreenFitX, 6.75f, 4.0f * kScreenFit);
  const Pixel menuCard = OverlayPixel(1.25f - 5.0f * kScreenFitX, 8.75f - 2.25f, 5.0f * kScreenFit);
  Click(showButton);
  std::this_thread::sleep_for(3s);  // the column slides in
  Click(menuCard);
  std::this_thread::sleep_for(500ms);
  int menuTouches = 0;
  for (const std::string& message : Log())
    menuTouches += message.rfind("Touched", 0) == 0 && message.find("card") != std::string::npos ? 1 : 0;
  EXPECT_EQ(menuTouches, 1) << "the menus cannot be reached while the set is held";
  EXPECT_EQ(CountStarting("Loading set display for: "), 2) << "the hold let go";
  EndWithEscape();
}

TEST_F(KioskRun, ClosingOrDestroyingTheWindowEndsLikeEscape) {
  const struct {
    const char* how;
    bool (*close)(unsigned long window);
  } cases[] = {{"the window manager's close", SendDeleteWindow}, {"the window destroyed", DestroyXWindow}};
  WriteTwoSets();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    fs::remove_all(Path("Logs"));
    fs::create_directory(Path("Logs"));
    window_.clear();
    Start();
    ASSERT_TRUE(WaitFor("Starting run..."));
    const std::string window = Window();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(c.close(std::stoul(window)));
    const std::optional<int> code = WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after the window went";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(Log().back(), "- 3D Ended Cleanly");
  }
}

TEST_F(KioskRun, TerminateInterruptAndHangUpSignalsEndLikeEscape) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  WriteTwoSets();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("Logs"));
    fs::create_directory(Path("Logs"));
    window_.clear();
    Start();
    ASSERT_TRUE(WaitFor("Starting run..."));
    run_.Signal(c.signal);
    const std::optional<int> code = WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after the signal";
    EXPECT_EQ(*code, 0);
    const std::vector<std::string> order = {"Starting run...", "killing pools", "killing cameras",
                                            "- 3D Ended Cleanly"};
    EXPECT_EQ(testsupport::InLogOrder(Log(), order), order);
    EXPECT_EQ(Log().back(), "- 3D Ended Cleanly");
  }
}

TEST_F(KioskRun, AWindowTooLargeToOpenGivesFullScreenAndSaysWhy) {
  WriteTwoSets();
  Write("Settings.txt", "3\n0\n30000\n30000\n60\n");
  Start();
  ASSERT_TRUE(WaitFor("Starting run...")) << "the show did not start";
  EXPECT_EQ(Count("Settings: a window of 30000 x 30000 is larger than the graphics can open (at most 16384 pixels "
                  "a side): opening full screen instead"),
            1);
  const std::string geometry = Shell("xdotool getwindowgeometry " + Window());
  EXPECT_NE(geometry.find("Geometry: " + std::to_string(kWidth) + "x" + std::to_string(kHeight)), std::string::npos)
      << geometry;
  EndWithEscape();
}

TEST_F(KioskRun, ALostDisplayEndsTheRunWithALastLogLine) {
  WriteTwoSets();
  // A server of the run's own: the suite's serves the other tests after this one.
  std::optional<testsupport::PrivateDisplay> server;
  server.emplace(kWidth, kHeight);
  ASSERT_FALSE(server->Name().empty()) << "a second Xvfb did not start";
  const std::string shared = std::getenv("DISPLAY");
  setenv("DISPLAY", server->Name().c_str(), 1);
  Start();
  setenv("DISPLAY", shared.c_str(), 1);
  ASSERT_TRUE(WaitFor("Starting run..."));

  server.reset();  // the X server ends, and with it the program's connection
  const std::optional<int> code = WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running without its display";
  EXPECT_EQ(*code, 1);
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().back(), "The connection to the display was lost: the show ends");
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

TEST_F(KioskRun, ShapeKeysAndNStepThroughTheShapesUntilTheSetIsTakenDown) {
  WriteStillSets("13, 8");
  Start();
  ASSERT_TRUE(WaitFor("Starting run..."));
  ASSERT_TRUE(WaitUntilStill());
  const std::vector<uint32_t> still = Capture();
  Keys("5");  // shape 5, the close circle, in front of the queue
  std::this_thread::sleep_for(1500ms);
  EXPECT_GT(ChangedShare(still, Capture()), 0.1) << "the cards did not leave the cube";
  // N takes the queue's last shape, the wall; a set change would be logged at once.
  Keys("n");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(CountStarting("Loading set display for: "), 1);
  // The queue is used up now: the next N takes the set down and the show moves on.
  Keys("n");
  EXPECT_TRUE(WaitForPrefix("Loading set display for: ", 2));
  EndWithEscape();
}

TEST_F(KioskRun, TouchesReachTheCardsAndTheMenusThatTheButtonsSlideIn) {
  WriteStillSets("13");
  WriteMenu("Birds", 2);
  WriteMenu("Fish", 2);
  Start();
  ASSERT_TRUE(WaitFor("Starting run..."));
  ASSERT_TRUE(WaitUntilStill());  // the Show Menus button has faded in too

  // The cube fills the middle of the window; try points there until one lands on a card.
  for (int y = kHeight * 3 / 8; y <= kHeight * 5 / 8 && CountStarting("Touched ") == 0; y += kHeight / 16) {
    for (int x = kWidth * 3 / 8; x <= kWidth * 5 / 8 && CountStarting("Touched ") == 0; x += kWidth / 16) {
      Click(x, y);
      std::this_thread::sleep_for(300ms);
    }
  }
  const std::vector<std::string> log = Log();
  const auto touched =
      std::find_if(log.begin(), log.end(), [](const std::string& m) { return m.rfind("Touched ", 0) == 0; });
  ASSERT_NE(touched, log.end()) << "no click reached a card";
  EXPECT_NE(touched->find("Beach"), std::string::npos) << *touched;

  const Pixel showButton = OverlayPixel(1.5f - 4.0f * kScreenFitX, 6.75f, 4.0f * kScreenFit);
  const Pixel hideButton = OverlayPixel(3.0f - 4.0f * kScreenFitX, 6.75f, 4.0f * kScreenFit);
  // The top card of the second menu of the column, where the column shows: the first one lies under
  // the buttons.
  const Pixel menuCard = OverlayPixel(1.25f - 5.0f * kScreenFitX, 8.75f - 2.25f, 5.0f * kScreenFit);
  const auto menuTouches = [this] {
    int count = 0;
    for (const std::string& message : Log())
      count += message.rfind("Touched", 0) == 0 && message.find("card") != std::string::npos ? 1 : 0;
    return count;
  };

  // The menus start out of sight: where they show there is no menu card.
  Click(menuCard);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(menuTouches(), 0);

  Click(showButton);
  std::this_thread::sleep_for(3s);  // the column slides in
  Click(menuCard);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(menuTouches(), 1) << "the menus did not come in";

  Click(hideButton);
  std::this_thread::sleep_for(3s);  // the open menu closes and the column slides out
  Click(menuCard);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(menuTouches(), 1) << "the menus did not go";
  EndWithEscape();
}

// Set loads that a long set line or a request to end during the load used to keep going without end.

TEST_F(KioskRun, ALineNamingAPoolTwoHundredThousandTimesLoadsItOnce) {
  WritePool("Nature", 3);
  std::string line = "Nature";
  for (int i = 1; i < 200000; ++i) line += ", Nature";
  Write("Tools.set", "\n\n\n0\nBig\n0\n");
  Write("Sets/Big.set", line + "\n\n8\n600\n\n1\n");
  Start();
  ASSERT_TRUE(WaitFor("Starting run..."));
  EXPECT_EQ(Count("Pool Nature is named 199999 more times in set Big: used once"), 1);
  EXPECT_EQ(Count("Loading pool: Nature     bg: 0"), 1);
  EXPECT_EQ(Count(" - Set Load Complete"), 1);
  EndWithEscape();
}

TEST_F(KioskRun, EscOrATerminateRequestDuringALongLoadStopsItAndEndsCleanly) {
  // Enough pictures that the load is still going when the request comes: each one draws a frame of
  // the loading screen.
  WritePool("Long", 1);
  const std::string first = Path("Pictures/Long/Long1.jpg");
  for (int i = 2; i <= 1500; ++i) fs::copy_file(first, Path("Pictures/Long/Long" + std::to_string(i) + ".jpg"));
  Write("Tools.set", "\n\n\n0\nSlow\n0\n");
  Write("Sets/Slow.set", "Long\n\n8\n600\n\n1\n");
  const struct {
    const char* what;
    bool escape;
    const char* logged;
  } cases[] = {{"SIGTERM", false, "Loading stopped: the program was asked to end"},
               {"Esc", true, "Loading stopped: Esc was pressed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Path("Logs"));
    fs::create_directory(Path("Logs"));
    window_.clear();
    Start();
    ASSERT_TRUE(WaitFor("Loading pool: Long     bg: 0"));
    if (c.escape) {
      Keys("Escape");
    } else {
      run_.Signal(SIGTERM);
    }
    const std::optional<int> code = WaitForExit(10s);
    ASSERT_TRUE(code.has_value()) << "still running after the request";
    EXPECT_EQ(*code, 0);
    const std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "- 3D Ended Cleanly");
    EXPECT_EQ(Count(c.logged), 1);
    // The run ends straight after the load it stopped, without showing another set.
    const std::vector<std::string> order = {"Loading set display for: Slow", c.logged, " - Set Load Complete",
                                            "Starting run...", "killing pools", "- 3D Ended Cleanly"};
    EXPECT_EQ(testsupport::InLogOrder(log, order), order);
    EXPECT_EQ(CountStarting("Loading set display for: "), 1);
  }
}

}  // namespace
