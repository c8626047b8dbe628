// Tests of the termination request: each signal that asks the program to end is recorded and wakes
// the pipe, instead of ending the process. Each case runs in a child process of its own, because the
// request, once made, stays.
#include "platform/terminate_request.h"

#include <csignal>
#include <cstdlib>

#include <poll.h>

#include <gtest/gtest.h>

namespace {

bool PipeReadable() {
  pollfd wait{platform::TerminateRequestFd(), POLLIN, 0};
  return poll(&wait, 1, 0) == 1 && (wait.revents & POLLIN) != 0;
}

// Exit codes of the child: 0 when everything held, else the first step that failed.
void CatchRaiseAndCheck(int signal) {
  if (!platform::CatchTerminateSignals()) std::_Exit(2);
  if (platform::TerminateRequested() || PipeReadable()) std::_Exit(3);
  std::raise(signal);
  if (!platform::TerminateRequested()) std::_Exit(4);
  if (!PipeReadable()) std::_Exit(5);
  platform::DrainTerminateRequestFd();
  if (PipeReadable() || !platform::TerminateRequested()) std::_Exit(6);
  std::_Exit(0);
}

TEST(TerminateRequest, TerminateInterruptAndHangUpAreRecordedAndWakeThePipe) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const auto& c : cases) EXPECT_EXIT(CatchRaiseAndCheck(c.signal), ::testing::ExitedWithCode(0), "") << c.name;
}

}  // namespace
