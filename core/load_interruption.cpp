// The request to end that stopped a load, kept until the next show.
#include "core/load_interruption.h"

#include "core/log.h"
#include "platform/input.h"
#include "platform/terminate_request.h"

namespace {

bool interrupted = false;

}  // namespace

bool LoadInterrupted() {
  if (interrupted) return true;
  // KeyHit moves the window's pending events into the input state first, the close among them.
  const bool escape = platform::KeyHit(platform::kKeyEscape) > 0;
  if (platform::Input().CloseRequested() || platform::TerminateRequested()) {
    WriteLogLine("Loading stopped: the program was asked to end");
  } else if (escape) {
    WriteLogLine("Loading stopped: Esc was pressed");
  } else {
    return false;
  }
  interrupted = true;
  return true;
}

bool EndRequestedDuringLoad() { return interrupted; }

void ForgetLoadInterruption() { interrupted = false; }
