// SIGTERM, SIGINT and SIGHUP as a recorded request with a self-pipe that wakes a waiting event loop.
#include "platform/terminate_request.h"

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

namespace platform {
namespace {

std::atomic<bool> requested{false};
int pipeEnds[2] = {-1, -1};

void OnTerminateSignal(int) {
  requested.store(true);
  if (pipeEnds[1] >= 0) {
    const char byte = 1;
    // Nothing to do when the pipe is full: a byte is already waiting to wake the loop.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
  }
}

}  // namespace

bool CatchTerminateSignals() {
  // SDL would otherwise catch SIGTERM and SIGINT itself once video starts and queue a quit that
  // nobody reads while the settings window is up. SIGHUP (the terminal or session going) ends the
  // show as SIGTERM does, where its default would end the process mid-frame.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (pipeEnds[0] < 0) {
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) pipeEnds[0] = pipeEnds[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = OnTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  const bool term = sigaction(SIGTERM, &action, nullptr) == 0;
  const bool interrupt = sigaction(SIGINT, &action, nullptr) == 0;
  const bool hangUp = sigaction(SIGHUP, &action, nullptr) == 0;
  return term && interrupt && hangUp;
}

bool TerminateRequested() { return requested.load(); }

int TerminateRequestFd() { return pipeEnds[0]; }

void DrainTerminateRequestFd() {
  if (pipeEnds[0] < 0) return;
  char bytes[64];
  while (read(pipeEnds[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace platform
