// End-to-end runs of the real qvhome program in a temporary folder, under the test's X server: the
// settings window, a folder chosen in the requester by pasting its path or typing it key by key, a
// typed folder that is not there, the show started, left with Esc, started again and left by closing
// its window, and the program ended by a signal.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/log_lines.h"
#include "support/picture_fixtures.h"
#include "support/program_runs.h"
#include "support/temp_folder.h"
#include "support/x_window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testsupport::ProgramRun;
using testsupport::Shell;

constexpr int kScreenWidth = 1024, kScreenHeight = 768;
// The show's window, as "Settings.txt" asks for it.
constexpr int kShowWidth = 640, kShowHeight = 480;
// Points in the settings window's client area: the gadgets sit 25 pixels below their table places,
// under the menu bar.
constexpr int kMenuBar = 25;
constexpr int kBrowseX = 315 + 50, kBrowseY = kMenuBar + 10 + 12;
constexpr int kStartX = 310 + 50, kStartY = kMenuBar + 115 + 12;

// The window that has the keyboard focus: a window's id, or 0 for none and 1 for the pointer's window.
unsigned long FocusedWindow() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  XCloseDisplay(display);
  return focus;
}

// Every Unix socket of the machine by inode: the name it is bound to ("" for none; an abstract name
// starts with a NUL) and the inode of its peer (0 for none), as the kernel's socket diagnostics give
// them. A server's end of a connection carries the name of the socket the server listens on.
struct UnixSocket {
  std::string name;
  uint32_t peer = 0;
};
std::map<uint32_t, UnixSocket> UnixSockets() {
  std::map<uint32_t, UnixSocket> sockets;
  const int link = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (link < 0) return sockets;
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = AF_UNIX;
  ask.request.udiag_states = ~0u;
  ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER;
  if (send(link, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask)) {
    alignas(nlmsghdr) char buffer[32768];
    for (bool done = false; !done;) {
      const ssize_t got = recv(link, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      int left = static_cast<int>(got);
      for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
           header = NLMSG_NEXT(header, left)) {
        if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
          done = true;
          break;
        }
        const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
        UnixSocket& entry = sockets[message->udiag_ino];
        int attributesLeft = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *message));
        for (auto* attribute = reinterpret_cast<const rtattr*>(message + 1); RTA_OK(attribute, attributesLeft);
             attribute = RTA_NEXT(attribute, attributesLeft)) {
          const auto* data = static_cast<const char*>(RTA_DATA(attribute));
          if (attribute->rta_type == UNIX_DIAG_NAME) entry.name.assign(data, RTA_PAYLOAD(attribute));
          if (attribute->rta_type == UNIX_DIAG_PEER) std::memcpy(&entry.peer, data, sizeof entry.peer);
        }
      }
    }
  }
  close(link);
  return sockets;
}

// The process running the program at path, or 0.
pid_t ProcessOf(const std::string& path) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (fs::read_symlink(entry.path() / "exe", error) == path) return static_cast<pid_t>(std::stoi(name));
  }
  return 0;
}

// How many connections the process holds to the X server of this test program's display.
int XConnectionsOf(pid_t process) {
  const char* display = std::getenv("DISPLAY");
  if (!process || !display || display[0] != ':') return -1;
  const std::string server = "/tmp/.X11-unix/X" + std::string(display + 1);
  const std::map<uint32_t, UnixSocket> sockets = UnixSockets();
  int connections = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (target.rfind("socket:[", 0) != 0) continue;
    const auto own = sockets.find(static_cast<uint32_t>(std::stoul(target.substr(8))));
    if (own == sockets.end() || own->second.peer == 0) continue;
    const auto peer = sockets.find(own->second.peer);
    if (peer == sockets.end()) continue;
    const std::string& name = peer->second.name;
    // Bound to the path or to the same name in the abstract namespace.
    if (name == server || (name.size() == server.size() + 1 && name[0] == '\0' && name.substr(1) == server))
      ++connections;
  }
  return connections;
}

// A file that starts as a JPEG and goes on with bytes that are none (no 0xFF, so no marker follows):
// above 2048 bytes, so the window counts it, and no decoder makes a picture of it.
std::string DamagedJpeg(unsigned seed) {
  std::string bytes = {'\xFF', '\xD8', '\xFF', '\xE0', 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  for (unsigned i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>((i * 7 + seed * 13) % 251));
  return bytes;
}

// Holds the CLIPBOARD selection with a text and hands it to whoever asks, until it goes: a paste is
// the requester's other way in besides typing, and arrives whole.
class ClipboardOwner {
 public:
  explicit ClipboardOwner(std::string text) : text_(std::move(text)) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    plain_ = XInternAtom(display_, "text/plain;charset=utf-8", False);
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    XSync(display_, False);
    owned_ = XGetSelectionOwner(display_, clipboard_) == window_;
    // From here on the connection belongs to the thread alone.
    server_ = std::thread([this] { Serve(); });
  }
  ~ClipboardOwner() {
    stop_ = true;
    if (server_.joinable()) server_.join();
    if (display_) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
  }
  bool Owned() const { return owned_; }
  int Requests() const { return requests_; }

 private:
  void Serve() {
    const int connection = ConnectionNumber(display_);
    while (!stop_) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionRequest) Answer(event.xselectionrequest);
      }
      pollfd wait{connection, POLLIN, 0};
      poll(&wait, 1, 50);
    }
  }

  void Answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Old clients name no property: the target then serves as one.
    reply.property = request.property != 0 ? request.property : request.target;
    if (request.target == targets_) {
      const Atom offered[] = {targets_, utf8_, plain_, XA_STRING};
      XChangeProperty(display_, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 4);
    } else if (request.target == utf8_ || request.target == plain_ || request.target == XA_STRING) {
      XChangeProperty(display_, request.requestor, reply.property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
      ++requests_;
    } else {
      reply.property = 0;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
  }

  std::string text_;
  Display* display_ = nullptr;
  Window window_ = 0;
  Atom clipboard_ = 0, targets_ = 0, utf8_ = 0, plain_ = 0;
  bool owned_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread server_;
};

// A Home folder: the program, a 640x480 window in "Settings.txt", "Logs/", and a picture folder
// with a space in its name beside them; then runs of the program in it.
class HomeRun : public testsupport::OnPrivateDisplay<kScreenWidth, kScreenHeight> {
 protected:
  void SetUp() override {
    OnPrivateDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::copy_file(QVHOME_PROGRAM, folder_.Path("qvhome"));
    fs::create_directory(folder_.Path("Logs"));
    folder_.Write("Settings.txt", "3\n0\n640\n480\n60\n");
    fs::create_directory(Pictures());
    for (int i = 0; i < kPictures; ++i)
      folder_.Write("holiday pictures/photo " + std::to_string(i) + ".png",
                    testsupport::NoisePng(40, 40, static_cast<unsigned>(i)));
  }

  std::string Pictures() const { return folder_.Path("holiday pictures"); }

  // The windows titled "QV Home" on screen.
  static std::vector<testsupport::ShownWindow> HomeWindows() {
    std::vector<testsupport::ShownWindow> windows = testsupport::ShownWindows();
    std::erase_if(windows, [](const auto& window) { return window.title != "QV Home"; });
    return windows;
  }
  // Waits until the one "QV Home" window on screen is the one of that width; "" when it does not come.
  std::string WaitForWindow(int width) {
    const auto deadline = Clock::now() + ProgramRun::kPatience;
    while (Clock::now() < deadline && run_.Running()) {
      const std::vector<testsupport::ShownWindow> windows = HomeWindows();
      if (windows.size() == 1 && windows[0].width == width) return std::to_string(windows[0].id);
      std::this_thread::sleep_for(100ms);
    }
    return "";
  }
  std::string WaitForSettingsWindow() { return WaitForWindow(420); }
  static bool RequesterShown() {
    const std::vector<testsupport::ShownWindow> windows = testsupport::ShownWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](const auto& window) { return window.title.rfind("Choose the folder", 0) == 0; });
  }
  std::string WaitForShowWindow() { return WaitForWindow(kShowWidth); }
  // The windows on screen, for a failure's message.
  static std::string Describe() {
    std::string text = "windows on screen:";
    for (const auto& window : testsupport::ShownWindows())
      text += " \"" + window.title + "\" " + std::to_string(window.width) + "x" + std::to_string(window.height);
    return text;
  }

  void Click(const std::string& window, int x, int y) {
    Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
          " sleep 0.2 click 1");
  }
  void Keys(const std::string& window, const std::string& keys) {
    Shell("xdotool windowfocus --sync " + window + " key --delay 100 " + keys);
  }

  // Browse, the picture folder's path pasted into the requester, and Return to take it.
  void ChooseFolder(const std::string& settingsWindow) {
    ClipboardOwner clipboard(Pictures());
    ASSERT_TRUE(clipboard.Owned());
    Click(settingsWindow, kBrowseX, kBrowseY);
    const std::string chooser =
        Shell("timeout 20 xdotool search --sync --onlyvisible --name '^Choose the folder' 2>/dev/null | head -1");
    ASSERT_FALSE(chooser.empty()) << "no folder requester";
    Keys(chooser, "ctrl+v");
    const auto deadline = Clock::now() + 10s;
    while (clipboard.Requests() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
    ASSERT_GT(clipboard.Requests(), 0) << "the requester did not paste";
    std::this_thread::sleep_for(300ms);
    Keys(chooser, "Return");
  }

  // Browse, the path typed into the requester key by key as a person would, and Return. The names
  // hold no "'".
  void TypeFolder(const std::string& settingsWindow, const std::string& path) {
    Click(settingsWindow, kBrowseX, kBrowseY);
    const std::string chooser =
        Shell("timeout 20 xdotool search --sync --onlyvisible --name '^Choose the folder' 2>/dev/null | head -1");
    ASSERT_FALSE(chooser.empty()) << "no folder requester";
    Shell("xdotool windowfocus --sync " + chooser + " type --delay 100 '" + path + "'");
    Keys(chooser, "Return");
  }

  // The notices on screen.
  static std::vector<testsupport::ShownWindow> Notices() {
    std::vector<testsupport::ShownWindow> windows = testsupport::ShownWindows();
    std::erase_if(windows, [](const auto& window) { return window.title != "QV Home Notice"; });
    return windows;
  }

  // Esc until the show has ended: a set load flushes the keyboard and may take a press with it.
  void LeaveShowWithEscape(const std::string& showWindow, int shows) {
    for (int press = 0; press < 3 && run_.Count("- 3D Ended Cleanly") < shows; ++press) {
      Keys(showWindow, "Escape");
      const auto deadline = Clock::now() + 10s;
      while (run_.Count("- 3D Ended Cleanly") < shows && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
    }
  }

  static constexpr int kPictures = 12;
  testsupport::TempFolder folder_;
  ProgramRun run_{folder_.Path(), "qvhome"};
};

TEST_F(HomeRun, AFolderIsChosenShownTwiceAndTheProgramEndsOnATerminateSignal) {
  ASSERT_TRUE(run_.Start());
  const std::string firstSettings = WaitForSettingsWindow();
  ASSERT_FALSE(firstSettings.empty()) << "no settings window; " << Describe();
  EXPECT_EQ(run_.Count("Starting run..."), 0);
  // Esc is no way to close the settings window.
  Keys(firstSettings, "Escape");
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(run_.Running()) << "Esc ended the program";
  ASSERT_EQ(WaitForSettingsWindow(), firstSettings);

  ChooseFolder(firstSettings);
  std::this_thread::sleep_for(500ms);
  Click(firstSettings, kStartX, kStartY);
  ASSERT_TRUE(run_.WaitFor("Starting run...")) << "the show did not start";
  const std::string firstShow = WaitForShowWindow();
  ASSERT_FALSE(firstShow.empty()) << Describe();
  const std::vector<std::string> started = {
      "Rev Num: 1.00000000",
      // The settings are read at start-up and again at Start, which opens 3D.
      "VRAM Scope defaulted to: 67108864",
      "Pic Limit: 1000",
      "VRAM Scope defaulted to: 67108864",
      "- Starting 3D",
      "Pic Limit: 1000",
      "Creating sets from " + Pictures(),
      "Generated 1 sets",
      "Loading set display for: Generated Set #1",
      " - Set Load Complete",
      "Starting run...",
  };
  EXPECT_EQ(testsupport::InLogOrder(run_.Log(), started), started);
  EXPECT_EQ(run_.Count("Total Elements: 0"), 1);
  EXPECT_EQ(run_.CountStarting("+ Init From Set Loading Time: "), 1);
  const std::string console = run_.Console();
  EXPECT_NE(console.find("\n" + std::to_string(kPictures) + " elements\n"), std::string::npos) << console;
  EXPECT_NE(console.find("\n100 elements per set with max 100\n"), std::string::npos);
  EXPECT_NE(console.find("duration 60\n"), std::string::npos);

  LeaveShowWithEscape(firstShow, 1);
  ASSERT_EQ(run_.Count("- 3D Ended Cleanly"), 1) << "Esc did not end the show";
  const std::string secondSettings = WaitForSettingsWindow();
  ASSERT_FALSE(secondSettings.empty()) << "the settings window did not come back; " << Describe();
  EXPECT_NE(secondSettings, firstSettings);
  EXPECT_NE(secondSettings, firstShow);

  // The folder and choices are kept: Start again at once.
  Click(secondSettings, kStartX, kStartY);
  ASSERT_TRUE(run_.WaitFor("Starting run...", 2)) << "the second show did not start";
  const std::string secondShow = WaitForShowWindow();
  ASSERT_FALSE(secondShow.empty()) << Describe();
  // Its id may be the first show's: each show connects to the server anew and gets the same ids. It is
  // a new window all the same, as the settings window was the only one on screen in between.
  EXPECT_EQ(run_.Count("Creating sets from " + Pictures()), 2);
  ASSERT_TRUE(testsupport::SendDeleteWindow(std::stoul(secondShow)));
  ASSERT_TRUE(run_.WaitFor("- 3D Ended Cleanly", 2)) << "closing the show's window did not end it";
  const std::string thirdSettings = WaitForSettingsWindow();
  ASSERT_FALSE(thirdSettings.empty()) << Describe();

  run_.Signal(SIGTERM);
  const std::optional<int> code = run_.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running after SIGTERM";
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(run_.Log().back(), "- 3D Ended Cleanly");
  EXPECT_EQ(run_.LogFileCount(), 1);
}

TEST_F(HomeRun, TheWindowHasTheKeyboardWhenItComesBackSoTheRequesterTakesAPasteAndReturnStartsAgain) {
  ASSERT_TRUE(run_.Start());
  const std::string firstSettings = WaitForSettingsWindow();
  ASSERT_FALSE(firstSettings.empty()) << Describe();
  ChooseFolder(firstSettings);
  std::this_thread::sleep_for(500ms);
  Click(firstSettings, kStartX, kStartY);
  ASSERT_TRUE(run_.WaitFor("Starting run...")) << "the show did not start";
  ASSERT_FALSE(WaitForShowWindow().empty()) << Describe();

  // From here on no key is sent to a window of the test's choosing: with no window manager, keys go
  // where the server's focus is, which the show's window took for itself.
  for (int press = 0; press < 3 && run_.Count("- 3D Ended Cleanly") < 1; ++press) {
    Shell("xdotool key Escape");
    const auto deadline = Clock::now() + 10s;
    while (run_.Count("- 3D Ended Cleanly") < 1 && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(run_.Count("- 3D Ended Cleanly"), 1) << "Esc did not end the show";
  const std::string settings = WaitForSettingsWindow();
  ASSERT_FALSE(settings.empty()) << "the settings window did not come back; " << Describe();
  EXPECT_EQ(std::to_string(FocusedWindow()), settings);

  {
    ClipboardOwner clipboard(Pictures());
    ASSERT_TRUE(clipboard.Owned());
    Click(settings, kBrowseX, kBrowseY);
    ASSERT_FALSE(
        Shell("timeout 20 xdotool search --sync --onlyvisible --name '^Choose the folder' 2>/dev/null | head -1")
            .empty())
        << "no folder requester";
    Shell("xdotool key ctrl+v");
    const auto deadline = Clock::now() + 10s;
    while (clipboard.Requests() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
    EXPECT_GT(clipboard.Requests(), 0) << "the requester took no paste";
    Shell("xdotool key Escape");
    const auto shut = Clock::now() + 10s;
    while (RequesterShown() && Clock::now() < shut) std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(RequesterShown()) << "Esc did not close the requester";
  }
  Shell("xdotool key Return");
  EXPECT_TRUE(run_.WaitFor("Starting run...", 2)) << "Return did not start the second show";
}

TEST_F(HomeRun, TheShowsDisplayConnectionIsOpenOnlyWhileAShowRuns) {
  // The show's connection, unread while the window waits, would fill with every click on the screen.
  ASSERT_TRUE(run_.Start());
  const std::string settings = WaitForSettingsWindow();
  ASSERT_FALSE(settings.empty()) << Describe();
  const pid_t home = ProcessOf(folder_.Path("qvhome"));
  ASSERT_NE(home, 0);
  EXPECT_EQ(XConnectionsOf(home), 1) << "the settings window's alone";

  ChooseFolder(settings);
  std::this_thread::sleep_for(500ms);
  Click(settings, kStartX, kStartY);
  ASSERT_TRUE(run_.WaitFor("Starting run...")) << "the show did not start";
  const std::string show = WaitForShowWindow();
  ASSERT_FALSE(show.empty()) << Describe();
  EXPECT_GT(XConnectionsOf(home), 1) << "the show's window has connections of its own";

  for (int shows = 1; shows <= 2; ++shows) {
    SCOPED_TRACE("after show " + std::to_string(shows));
    if (shows == 2) {
      Click(WaitForSettingsWindow(), kStartX, kStartY);
      ASSERT_TRUE(run_.WaitFor("Starting run...", 2)) << "the second show did not start";
    }
    LeaveShowWithEscape(WaitForShowWindow(), shows);
    ASSERT_EQ(run_.Count("- 3D Ended Cleanly"), shows) << "Esc did not end the show";
    ASSERT_FALSE(WaitForSettingsWindow().empty()) << Describe();
    EXPECT_EQ(XConnectionsOf(home), 1);
  }
}

// Eight damaged JPEGs: counted, so Start runs, but none can be shown. The show ends by itself, the
// log says why, and the window comes back with a notice; once it is closed the window still answers.
TEST_F(HomeRun, AFolderOfDamagedPicturesEndsTheShowByItselfAndTheWindowGivesNotice) {
  fs::remove_all(Pictures());
  fs::create_directory(Pictures());
  for (unsigned i = 0; i < 8; ++i) folder_.Write("holiday pictures/damaged " + std::to_string(i) + ".jpg", DamagedJpeg(i));
  ASSERT_TRUE(run_.Start());
  const std::string settings = WaitForSettingsWindow();
  ASSERT_FALSE(settings.empty()) << Describe();
  ChooseFolder(settings);
  std::this_thread::sleep_for(500ms);
  Click(settings, kStartX, kStartY);
  ASSERT_TRUE(run_.WaitFor("None of the pictures of " + Pictures() + " could be shown: back to the settings window"))
      << "the show did not end by itself";
  ASSERT_TRUE(run_.WaitFor("- 3D Ended Cleanly"));
  const std::vector<std::string> order = {
      "Generated 1 sets",
      "Loading set display for: Generated Set #1",
      "Starting run...",
      "Nothing moves set Generated Set #1 on: neither it nor any set it leads to has anything to show (Generated Set #1)",
      "None of the pictures of " + Pictures() + " could be shown: back to the settings window",
      "- 3D Ended Cleanly",
  };
  EXPECT_EQ(testsupport::InLogOrder(run_.Log(), order), order);
  EXPECT_EQ(run_.CountStarting("Failed to load FreeImage with file "), 8);
  EXPECT_EQ(run_.CountStarting(" - Reason: "), 8);
  EXPECT_EQ(run_.Count("Loading set display for: Generated Set #1"), 1);

  std::vector<testsupport::ShownWindow> shown;
  for (auto deadline = Clock::now() + ProgramRun::kPatience; shown.empty() && Clock::now() < deadline;) {
    std::this_thread::sleep_for(100ms);
    shown = Notices();
  }
  ASSERT_EQ(shown.size(), 1u) << "no notice; " << Describe();
  const std::string back = WaitForSettingsWindow();
  ASSERT_FALSE(back.empty()) << "the settings window is not back; " << Describe();

  Keys(std::to_string(shown[0].id), "Return");
  for (auto deadline = Clock::now() + 10s; !Notices().empty() && Clock::now() < deadline;) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(Notices().empty()) << "the notice did not close";
  // The window answers: Browse opens the requester, and Esc closes it again.
  Click(back, kBrowseX, kBrowseY);
  const std::string chooser =
      Shell("timeout 20 xdotool search --sync --onlyvisible --name '^Choose the folder' 2>/dev/null | head -1");
  ASSERT_FALSE(chooser.empty()) << "the window no longer answers";
  Keys(chooser, "Escape");
  ASSERT_TRUE(run_.Running());

  run_.Signal(SIGTERM);
  const std::optional<int> code = run_.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running after SIGTERM";
  EXPECT_EQ(*code, 0);
}

TEST_F(HomeRun, ATerminateSignalDuringTheShowEndsItCleanlyAndThenTheProgram) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_.Path("Logs"));
    fs::create_directory(folder_.Path("Logs"));
    ASSERT_TRUE(run_.Start());
    const std::string settings = WaitForSettingsWindow();
    ASSERT_FALSE(settings.empty());
    ChooseFolder(settings);
    std::this_thread::sleep_for(500ms);
    Click(settings, kStartX, kStartY);
    ASSERT_TRUE(run_.WaitFor("Starting run..."));
    run_.Signal(c.signal);
    const std::optional<int> code = run_.WaitForExit();
    ASSERT_TRUE(code.has_value()) << "still running after the signal";
    EXPECT_EQ(*code, 0);
    const std::vector<std::string> log = run_.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "- 3D Ended Cleanly");
  }
}

TEST_F(HomeRun, ATerminateSignalWhileTheRequesterIsOpenEndsTheProgram) {
  ASSERT_TRUE(run_.Start());
  const std::string settings = WaitForSettingsWindow();
  ASSERT_FALSE(settings.empty());
  Click(settings, kBrowseX, kBrowseY);
  const std::string chooser =
      Shell("timeout 20 xdotool search --sync --onlyvisible --name '^Choose the folder' 2>/dev/null | head -1");
  ASSERT_FALSE(chooser.empty()) << "no folder requester";
  run_.Signal(SIGTERM);
  const std::optional<int> code = run_.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "the open requester held the request";
  EXPECT_EQ(*code, 0);
}

// Four levels typed key by key, a space in one name, beside a folder whose name starts the same: each
// "/" typed enters a folder in the requester, and the path must still come out as typed. Browse's
// count names the folder in the log (its one small file is left out), and Start shows its pictures.
TEST_F(HomeRun, AFolderTypedKeyByKeyIsTheOneCountedAndShown) {
  constexpr int kTyped = 10;
  for (const char* folder : {"x/a b/c/d", "x/a b/c/dx"}) fs::create_directories(folder_.Path(folder));
  for (int i = 0; i < kTyped; ++i)
    folder_.Write("x/a b/c/d/typed " + std::to_string(i) + ".png", testsupport::NoisePng(40, 40, 100u + i));
  folder_.Write("x/a b/c/d/small.png", "too small to count");
  folder_.Write("x/a b/c/dx/other.png", testsupport::NoisePng(40, 40, 99u));
  const std::string typed = folder_.Path("x/a b/c/d");
  ASSERT_TRUE(run_.Start());
  const std::string settings = WaitForSettingsWindow();
  ASSERT_FALSE(settings.empty()) << Describe();

  TypeFolder(settings, typed);
  ASSERT_TRUE(run_.WaitForPrefix("Skipped 1 picture file in " + typed + " for their size"))
      << "Browse did not count the typed folder; the log ends \"" << run_.Log().back() << "\"";
  std::this_thread::sleep_for(500ms);
  Click(settings, kStartX, kStartY);
  ASSERT_TRUE(run_.WaitFor("Starting run...")) << "the show did not start";
  EXPECT_EQ(run_.Count("Creating sets from " + typed), 1);
  const std::string console = run_.Console();
  EXPECT_NE(console.find("\n" + std::to_string(kTyped) + " elements\n"), std::string::npos) << console;

  run_.Signal(SIGTERM);
  const std::optional<int> code = run_.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running after SIGTERM";
  EXPECT_EQ(*code, 0);
}

// A typed folder that is not there: a notice that names it, and the window goes on as before.
TEST_F(HomeRun, AFolderTypedThatIsNotThereGivesANoticeNamingIt) {
  fs::create_directories(folder_.Path("x/a b/c"));
  const std::string typed = folder_.Path("x/a b/c/missing");
  ASSERT_TRUE(run_.Start());
  const std::string settings = WaitForSettingsWindow();
  ASSERT_FALSE(settings.empty()) << Describe();

  TypeFolder(settings, typed);
  std::vector<testsupport::ShownWindow> shown;
  for (auto deadline = Clock::now() + ProgramRun::kPatience; shown.empty() && Clock::now() < deadline;) {
    std::this_thread::sleep_for(100ms);
    shown = Notices();
  }
  ASSERT_EQ(shown.size(), 1u) << "no notice; " << Describe();
  // The notice's text is drawn, not readable here: the log holds what it told.
  EXPECT_EQ(run_.Count("Notice: The folder \"" + typed + "\" does not exist."), 1) << "log: " << run_.Log().back();

  Keys(std::to_string(shown[0].id), "Return");
  for (auto deadline = Clock::now() + 10s; !Notices().empty() && Clock::now() < deadline;)
    std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(Notices().empty()) << "the notice did not close";
  EXPECT_EQ(WaitForSettingsWindow(), settings);

  run_.Signal(SIGTERM);
  const std::optional<int> code = run_.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running after SIGTERM";
  EXPECT_EQ(*code, 0);
}

}  // namespace
