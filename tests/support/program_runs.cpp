// A private Xvfb per test program, and shell commands with their output.
#include "support/program_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/log_lines.h"

// Children get this environment, so a DISPLAY set by MakeCurrent reaches the programs that
// ProgramRun starts.
extern char** environ;

namespace testsupport {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Waits until done() holds; false after ProgramRun::kPatience, or when the program ended first and
// done() still does not hold.
bool WaitUntil(ProgramRun& run, const std::function<bool()>& done) {
  // Polls every 50 ms.
  const auto deadline = Clock::now() + ProgramRun::kPatience;
  while (Clock::now() < deadline) {
    if (done()) return true;
    // Checks once more after the program ends, because it may have written the awaited lines just
    // before exiting.
    if (!run.Running()) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

std::string Shell(const std::string& command) {
  std::string output;
  // When popen fails, the result is "".
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

PrivateDisplay::PrivateDisplay(int width, int height) {
  int pipeEnds[2];
  // Without a pipe, pid_ stays 0 and name_ stays "", so Name() is empty and MakeCurrent does
  // nothing.
  if (pipe(pipeEnds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The write end becomes descriptor 3 in the child, the one named by "-displayfd 3".
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Without -noreset the server starts afresh each time its last client goes, and a test that connects
  // at that moment finds a screen half made.
  std::vector<std::string> arguments = {"Xvfb",      "-displayfd", "3",   "-screen", "0",
                                        screen,      "-nolisten",  "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // On failure pid_ is 0, which skips the read loop and leaves the destructor nothing to kill.
  if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
  posix_spawn_file_actions_destroy(&actions);
  // Closes the parent's copy of the write end, so the read sees end of file if the server dies
  // without writing; otherwise the read would block forever.
  close(pipeEnds[1]);
  // The server writes its display number once it accepts clients.
  std::string number;
  char c = 0;
  while (pid_ > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeEnds[0]);
  if (!number.empty()) name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
  // Restores DISPLAY only when MakeCurrent changed it.
  if (current_) {
    if (earlierDisplay_)
      setenv("DISPLAY", earlierDisplay_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Reaps the server and blocks until it has exited.
    waitpid(pid_, nullptr, 0);
  }
}

void PrivateDisplay::MakeCurrent() {
  // A second call returns here, so it cannot record this server's own name as the earlier display.
  if (name_.empty() || current_) return;
  if (const char* display = std::getenv("DISPLAY")) earlierDisplay_ = display;
  setenv("DISPLAY", name_.c_str(), 1);
  current_ = true;
}

}  // namespace testsupport

namespace testsupport {

ProgramRun::ProgramRun(std::string folder, std::string program)
    : folder_(std::move(folder)), program_(std::move(program)) {}

ProgramRun::~ProgramRun() { Stop(); }

void ProgramRun::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Resetting pid_ afterwards makes Running() false and a second Stop() a no-op.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
}

bool ProgramRun::Start() {
  const std::string console = folder_ + "/console.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in order, so stdout must be opened on console.txt (truncated) before stderr
  // is duplicated onto it.
  posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const std::string program = folder_ + "/" + program_;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  // Uses posix_spawn, not spawnp, so the program is taken from its own folder and never looked up
  // on PATH.
  const bool started = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) pid_ = 0;
  return started;
}

bool ProgramRun::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // With WNOHANG this returns 0 while the child runs. Once the child has ended, its status is kept
  // for WaitForExit and pid_ is cleared.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = 0;
    exitStatus_ = status;
    return false;
  }
  return true;
}

std::optional<int> ProgramRun::WaitForExit(std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    // A program that exits with code 3 gives 3; one ended by a signal gives -1.
    if (!Running()) return WIFEXITED(exitStatus_) ? WEXITSTATUS(exitStatus_) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

void ProgramRun::Signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

std::vector<std::string> ProgramRun::Log() const {
  std::vector<std::string> messages;
  std::error_code error;
  // With the error_code overload, a missing Logs folder yields no messages instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(folder_ + "/Logs", error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<std::string> file = LoggedMessages(text.str());
    messages.insert(messages.end(), file.begin(), file.end());
  }
  return messages;
}

std::string ProgramRun::Console() const {
  std::ifstream in(folder_ + "/console.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int ProgramRun::LogFileCount() const {
  std::error_code error;
  // Gives 0 when the Logs folder is missing.
  return static_cast<int>(std::distance(fs::directory_iterator(folder_ + "/Logs", error), fs::directory_iterator()));
}

int ProgramRun::Count(const std::string& message) const { return CountOf(Log(), message); }

int ProgramRun::CountStarting(const std::string& prefix) const {
  const std::vector<std::string> log = Log();
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&prefix](const std::string& m) { return m.rfind(prefix, 0) == 0; }));
}

bool ProgramRun::WaitFor(const std::string& message, int times) {
  // Each poll reads every log file afresh.
  return WaitUntil(*this, [&] { return Count(message) >= times; });
}

bool ProgramRun::WaitForPrefix(const std::string& prefix, int times) {
  return WaitUntil(*this, [&] { return CountStarting(prefix) >= times; });
}

}  // namespace testsupport
