// Requests to end that come while pictures load: Esc, the window's close and a terminate request,
// looked for between pictures so that a long load stops, and kept for the front end's loop, which
// would not see them otherwise (a set load flushes the keys when it ends).
#pragma once

// Looks for Esc, the window's close and a terminate request. The first one seen is kept and logged
// ("Loading stopped: Esc was pressed"); true from then on until ForgetLoadInterruption. Consumes the
// Esc hit that it finds.
bool LoadInterrupted();
// True once a request stopped a load; looks for nothing new.
bool EndRequestedDuringLoad();
// Forgets the request: a new show starts without it. Opening the 3D graphics calls it.
void ForgetLoadInterruption();
