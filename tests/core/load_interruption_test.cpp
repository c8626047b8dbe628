// Tests of the request to end seen during a load: Esc, the window's close and a terminate request,
// each kept and logged once until a new show forgets it.
#include "core/load_interruption.h"

#include <csignal>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/terminate_request.h"
#include "support/log_lines.h"
#include "support/made_up_input.h"

namespace {

using testsupport::LoggedMessages;

using testsupport::CloseWindow;
using testsupport::PressKey;
using testsupport::Quit;

// Runs LoadInterrupted count times and returns what it logged.
std::vector<std::string> Polled(int count, std::vector<bool>& results) {
  testing::internal::CaptureStdout();
  for (int i = 0; i < count; ++i) results.push_back(LoadInterrupted());
  return LoggedMessages(testing::internal::GetCapturedStdout());
}

TEST(LoadInterruption, EscOrACloseIsKeptAndLoggedOnceUntilForgotten) {
  const struct {
    const char* what;
    void (*request)();
    const char* logged;
  } cases[] = {
      {"Esc", [] { PressKey(SDL_SCANCODE_ESCAPE); }, "Loading stopped: Esc was pressed"},
      {"the window's close", CloseWindow, "Loading stopped: the program was asked to end"},
      {"SDL's quit", Quit, "Loading stopped: the program was asked to end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetLoadInterruption();
    platform::Input().Reset();
    // Other keys leave the load alone.
    PressKey(SDL_SCANCODE_N);
    std::vector<bool> results;
    EXPECT_TRUE(Polled(2, results).empty());
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_FALSE(EndRequestedDuringLoad());

    c.request();
    results.clear();
    EXPECT_EQ(Polled(3, results), std::vector<std::string>{c.logged});
    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(EndRequestedDuringLoad());
    // The Esc hit went into the record: the keys may be flushed, the record stays.
    EXPECT_EQ(platform::Input().KeyHit(platform::kKeyEscape), 0);
    EXPECT_EQ(platform::Input().KeyHit('N'), 1) << "other keys are left for the front end";
    platform::FlushKeys();
    EXPECT_TRUE(EndRequestedDuringLoad());

    ForgetLoadInterruption();
    platform::Input().Reset();
    EXPECT_FALSE(EndRequestedDuringLoad());
    results.clear();
    EXPECT_TRUE(Polled(1, results).empty());
    EXPECT_EQ(results, std::vector<bool>{false});
  }
}

// Last in this file: a terminate request cannot be taken back, and every later load would stop.
TEST(LoadInterruption, ATerminateRequestStopsTheLoad) {
  ForgetLoadInterruption();
  platform::Input().Reset();
  ASSERT_TRUE(platform::CatchTerminateSignals());
  ASSERT_FALSE(platform::TerminateRequested());
  std::vector<bool> results;
  EXPECT_TRUE(Polled(1, results).empty());
  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_TRUE(platform::TerminateRequested());
  results.clear();
  EXPECT_EQ(Polled(2, results), std::vector<std::string>{"Loading stopped: the program was asked to end"});
  EXPECT_EQ(results, (std::vector<bool>{true, true}));
  EXPECT_TRUE(EndRequestedDuringLoad());
}

}  // namespace
