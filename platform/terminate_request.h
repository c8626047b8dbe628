// Termination requests: SIGTERM, SIGINT and SIGHUP recorded as a request that the program's loops
// read, instead of SDL turning them into a quit event that only the next show would see, or SIGHUP's
// default ending the process with its log cut short.
#pragma once

namespace platform {

// Installs the handlers of SIGTERM, SIGINT and SIGHUP and tells SDL to leave the signals alone; call
// it before anything starts SDL. False when a handler could not be installed.
bool CatchTerminateSignals();
// True once any of them has arrived.
bool TerminateRequested();
// A descriptor that becomes readable when a request arrives, for a toolkit's wait to watch; its bytes
// mean nothing and may be drained. -1 before CatchTerminateSignals.
int TerminateRequestFd();
// Drains the descriptor's bytes; the request itself stays recorded.
void DrainTerminateRequestFd();

}  // namespace platform
