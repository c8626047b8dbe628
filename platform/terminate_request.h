// Termination requests: SIGTERM and SIGINT recorded as a request that the program's loops read,
// instead of SDL turning them into a quit event that only the next show would see.
#pragma once

namespace platform {

// Installs the handlers of SIGTERM and SIGINT and tells SDL to leave both signals alone; call it
// before anything starts SDL. False when a handler could not be installed.
bool CatchTerminateSignals();
// True once either signal has arrived.
bool TerminateRequested();
// A descriptor that becomes readable when a request arrives, for a toolkit's wait to watch; its bytes
// mean nothing and may be drained. -1 before CatchTerminateSignals.
int TerminateRequestFd();
// Drains the descriptor's bytes; the request itself stays recorded.
void DrainTerminateRequestFd();

}  // namespace platform
