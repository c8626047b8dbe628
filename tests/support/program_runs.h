// Helpers for end-to-end runs of the real programs: a virtual X server of the test program's own and
// shell commands (xdotool) whose output the test reads.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include <gtest/gtest.h>

#include "support/graphics_required.h"

namespace testsupport {

// Runs a shell command and returns what it printed, without the last line end.
std::string Shell(const std::string& command);

// A virtual X server (Xvfb) of the given screen size for one test program alone: tests that run
// beside it open windows of their own, which must not cover the program's window or take its keys.
class PrivateDisplay {
 public:
  PrivateDisplay(int width, int height);
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  // ":N"; "" when the server did not start.
  const std::string& Name() const { return name_; }
  // Makes the server the display of the test program and of the programs it starts, until the
  // server goes: then the display before it is put back. Nothing happens when it did not start.
  void MakeCurrent();

 private:
  pid_t pid_ = 0;
  std::string name_;
  bool current_ = false;
  std::optional<std::string> earlierDisplay_;
};

// A fixture whose tests share one private X server of the given size, made the display of the test
// program and of the programs it starts. Tests skip when the server cannot start (fail when
// QV_REQUIRE_GRAPHICS=1), and fail when xdotool, which sends their keys and clicks, is missing.
template <int Width, int Height>
class OnPrivateDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new PrivateDisplay(Width, Height);
    display_->MakeCurrent();
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (display_->Name().empty()) QV_SKIP_NO_GRAPHICS() << "Xvfb did not start (scripts/install-deps.sh)";
    ASSERT_FALSE(Shell("command -v xdotool").empty()) << "xdotool is missing (scripts/install-deps.sh)";
  }

  static inline PrivateDisplay* display_ = nullptr;
};

// One run of a program that sits in a folder of its own and writes its log under "Logs/" there: its
// console goes to "console.txt" in the folder. A run still going when the object goes is killed.
class ProgramRun {
 public:
  // Generous for the sanitizer build and a busy machine; a passing run takes a fraction of it.
  static constexpr std::chrono::seconds kPatience{30};

  ProgramRun(std::string folder, std::string program);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Starts the program from another folder: it must find its files by changing to its own.
  bool Start();
  bool Running();
  // Kills the run if it is still going.
  void Stop();
  // The exit code once the program has ended (-1 when a signal ended it), or none after patience.
  std::optional<int> WaitForExit(std::chrono::milliseconds patience = kPatience);
  void Signal(int signal) const;

  // The messages of the run's log files, in order (the date, time and memory in front taken off).
  std::vector<std::string> Log() const;
  std::string Console() const;
  int LogFileCount() const;
  int Count(const std::string& message) const;
  int CountStarting(const std::string& prefix) const;
  // Waits until the log holds the message (or a message starting with prefix) at least `times` times;
  // false after kPatience or when the program ended first.
  bool WaitFor(const std::string& message, int times = 1);
  bool WaitForPrefix(const std::string& prefix, int times = 1);

 private:
  std::string folder_;
  std::string program_;
  pid_t pid_ = 0;
  int exitStatus_ = 0;
};

}  // namespace testsupport
