// The folder requester on an X server of the test's own without a window manager, driven by xdotool
// as a user would: a path typed key by key stays as typed, Return, Esc and a paste answer it, and
// the list of subfolders follows the field and can be entered.
#include "home/folder_requester.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/fl_draw.H>

#include "support/program_runs.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testsupport::Shell;

constexpr const char* kTitle = "Choose the folder for the test";
using Entries = std::vector<std::string>;

// A shell word that holds the text as it is.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// xdotool commands for the requester's window, once it is on screen: the text typed key by key, or
// keys pressed.
std::string Type(const std::string& text) { return "xdotool type --delay 40 " + Quoted(text); }
std::string Press(const std::string& keys) { return "xdotool key --delay 50 " + keys; }

// The tree: "x/a b/c/" holds the folders "d" and "dx" and a file; "x/" a hidden folder.
class FolderRequester : public testsupport::OnPrivateDisplay<800, 600> {
 protected:
  void SetUp() override {
    OnPrivateDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* folder : {"x/a b/c/d", "x/a b/c/dx", "x/a b/other", "x/.hidden"})
      fs::create_directories(folder_.Path(folder));
    folder_.Write("x/a b/c/d.png", "a file, not a folder");
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }

  // Waits, answering the requester's events, until the condition holds; false after the deadline.
  static bool PumpUntil(const std::function<bool()>& condition, std::chrono::seconds patience = 20s) {
    const auto deadline = Clock::now() + patience;
    while (!condition()) {
      if (Clock::now() >= deadline) return false;
      Fl::wait(0.05);
    }
    return true;
  }

  // Runs the xdotool commands, one after another, on the requester's window while its events are
  // answered here; returns once they are done.
  static void Drive(const std::vector<std::string>& commands) {
    std::string script = std::string("id=$(timeout 20 xdotool search --sync --onlyvisible --name '^") + kTitle +
                         "$' | head -1) && xdotool windowfocus --sync \"$id\"";
    for (const std::string& command : commands) script += " && " + command;
    std::future<std::string> driver = std::async(std::launch::async, [script] { return Shell(script); });
    PumpUntil([&driver] { return driver.wait_for(0ms) == std::future_status::ready; }, 60s);
    driver.wait();
  }

  // The middle of the list's line (from 1) in the requester's window.
  static int LineY(Fl_Hold_Browser& list, int line) {
    fl_font(list.textfont(), list.textsize());
    const int height = fl_height();
    return list.y() + Fl::box_dy(list.box()) + (line - 1) * height + height / 2;
  }
  // A click on the requester's button of that label.
  static std::string ClickButton(const std::string& label) {
    TFolderRequester requester(kTitle, "/");
    Fl_Double_Window& window = requester.Window();
    for (int i = 0; i < window.children(); ++i) {
      const Fl_Widget* button = window.child(i);
      if (button->label() && label == button->label())
        return "xdotool mousemove --window \"$id\" " + std::to_string(button->x() + button->w() / 2) + " " +
               std::to_string(button->y() + button->h() / 2) + " click 1";
    }
    ADD_FAILURE() << "no button " << label;
    return "false";
  }
  static void Click(TFolderRequester& requester, int line, int clicks) {
    Fl_Hold_Browser& list = requester.List();
    Drive({"xdotool mousemove --window \"$id\" " + std::to_string(list.x() + 40) + " " +
           std::to_string(LineY(list, line)) + " click --repeat " + std::to_string(clicks) + " --delay 80 1"});
  }

  testsupport::TempFolder folder_;
};

TEST_F(FolderRequester, APathTypedKeyByKeyStaysAsTypedWhileTheListFollowsItAndReturnTakesIt) {
  const std::string typed = Path("x/a b/c/d");
  TFolderRequester requester(kTitle, folder_.Path());
  requester.Show();
  EXPECT_EQ(requester.FieldText(), folder_.Path() + "/");
  EXPECT_EQ(requester.ListedEntries(), (Entries{"../", "x/"}));

  // Each "/" typed lists another folder; none of them may touch the text around the cursor.
  Drive({Type(typed)});
  EXPECT_TRUE(PumpUntil([&] { return requester.FieldText() == typed; }, 5s))
      << "the field holds \"" << requester.FieldText() << "\"";
  EXPECT_EQ(requester.ListedFolder(), Path("x/a b/c/"));
  EXPECT_EQ(requester.ListedEntries(), (Entries{"../", "d/", "dx/"}));

  Drive({Press("Return")});
  ASSERT_TRUE(PumpUntil([&] { return !requester.Shown(); })) << "Return did not close the requester";
  EXPECT_EQ(requester.Result(), typed);
}

TEST_F(FolderRequester, ReturnEscAndAPasteAnswerTheRequester) {
  const struct {
    const char* what;
    std::string start;
    std::string paste;  // put on the clipboard first; "" for none
    std::vector<std::string> commands;
    std::string result;
  } cases[] = {
      {"Return takes the start folder", Path("x"), "", {Press("Return")}, Path("x")},
      {"Esc cancels", Path("x"), "", {Type(Path("x/a b")), Press("Escape")}, ""},
      {"Cancel cancels", Path("x"), "", {Type(Path("x/a b")), ClickButton("Cancel")}, ""},
      {"a trailing slash is dropped", Path("x"), "", {Type(Path("x/a b/")), Press("Return")}, Path("x/a b")},
      {"the root stays", Path("x"), "", {Type("/"), Press("Return")}, "/"},
      {"a relative path starts at the start folder", Path("x"), "", {Type("a b/c"), Press("Return")},
       Path("x/a b/c")},
      {"a missing folder is given as typed", Path("x"), "", {Type(Path("x/gone/deeper")), Press("Return")},
       Path("x/gone/deeper")},
      {"an emptied field cancels", Path("x"), "", {Press("ctrl+a BackSpace Return")}, ""},
      {"a paste replaces the start folder", Path("x"), Path("x/a b/c/dx"), {Press("ctrl+v Return")},
       Path("x/a b/c/dx")},
      {"a missing start folder lists nothing but takes a path", Path("missing"), "",
       {Type(Path("x/a b")), Press("Return")}, Path("x/a b")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.paste.empty()) Fl::copy(c.paste.c_str(), static_cast<int>(c.paste.size()), 1);
    TFolderRequester requester(kTitle, c.start);
    requester.Show();
    Drive(c.commands);
    ASSERT_TRUE(PumpUntil([&] { return !requester.Shown(); })) << "still open with \"" << requester.FieldText() << "\"";
    EXPECT_EQ(requester.Result(), c.result);
  }
}

TEST_F(FolderRequester, AFolderIsEnteredByADoubleClickLeftByItsUpEntryAndTakenByAClick) {
  TFolderRequester requester(kTitle, Path("x"));
  requester.Show();
  // Neither the hidden folder nor the files are listed.
  ASSERT_EQ(requester.ListedEntries(), (Entries{"../", "a b/"}));

  Click(requester, 2, 2);
  ASSERT_TRUE(PumpUntil([&] { return requester.ListedFolder() == Path("x/a b/"); }, 5s));
  EXPECT_EQ(requester.FieldText(), Path("x/a b/"));
  EXPECT_EQ(requester.ListedEntries(), (Entries{"../", "c/", "other/"}));

  Click(requester, 1, 2);
  ASSERT_TRUE(PumpUntil([&] { return requester.ListedFolder() == Path("x/"); }, 5s));
  EXPECT_EQ(requester.FieldText(), Path("x/"));

  Click(requester, 2, 1);
  ASSERT_TRUE(PumpUntil([&] { return requester.FieldText() == Path("x/a b"); }, 5s));
  EXPECT_EQ(requester.ListedFolder(), Path("x/"));
  Drive({Press("Return")});
  ASSERT_TRUE(PumpUntil([&] { return !requester.Shown(); }));
  EXPECT_EQ(requester.Result(), Path("x/a b"));
}

// The requester as the Home asks for it. Without a window manager it is ours, even where GTK is
// installed: its answer has no trailing "/", and while it is open it counts as open, so that a
// terminate request does not wait for it.
TEST_F(FolderRequester, WithoutAWindowManagerRequestFolderIsOursAndGivesTheFolderWithoutATrailingSlash) {
  const std::string typed = Path("x/a b/c/dx/");
  const std::string script = std::string("id=$(timeout 20 xdotool search --sync --onlyvisible --name '^") + kTitle +
                             "$' | head -1) && xdotool windowfocus --sync \"$id\" && " + Type(typed) + " && " +
                             Press("Return");
  std::future<std::string> driver = std::async(std::launch::async, [script] { return Shell(script); });
  struct Seen {
    bool open = false;
    std::string modal;
  } seen;
  Fl::add_timeout(
      0.2,
      [](void* data) {
        auto* seen = static_cast<Seen*>(data);
        seen->open = FolderRequesterOpen();
        if (Fl::modal() && Fl::modal()->label()) seen->modal = Fl::modal()->label();
      },
      &seen);
  // Should the keys go astray, the requester is cancelled rather than waited for.
  const auto cancel = [](void*) {
    if (Fl_Window* requester = Fl::modal()) requester->do_callback();
  };
  Fl::add_timeout(60, cancel);
  EXPECT_EQ(RequestFolder(kTitle, Path("x")), typed.substr(0, typed.size() - 1));
  Fl::remove_timeout(cancel);
  driver.wait();
  EXPECT_TRUE(seen.open);
  EXPECT_EQ(seen.modal, kTitle) << "not our requester";
  EXPECT_FALSE(FolderRequesterOpen());
}

}  // namespace
