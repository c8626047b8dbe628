// Helpers for end-to-end runs of the real programs: a virtual X server of the test program's own and
// shell commands (xdotool) whose output the test reads.
#pragma once

#include <string>

#include <sys/types.h>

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

 private:
  pid_t pid_ = 0;
  std::string name_;
};

}  // namespace testsupport
