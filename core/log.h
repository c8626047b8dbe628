// The log: one line per message to standard output and, when "Logs/" exists, to this run's log file.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

// This run's log file; null when it could not be opened.
extern std::unique_ptr<platform::TextWriter> LogStream;

// Opens "Logs/<date> <time>.txt" for appending (a run restarted within the same second adds to the
// log of the run before it instead of wiping it) and logs "Rev Num: 1.00000000". Returns 0. When the
// file cannot be opened, one line on standard error says why, and only the console line is written.
int OpenLogFile();
// Closes the log file when it is open. Returns 0.
int CloseLogFile();
// Writes "<kB of object memory>kB ::: <message>" to standard output and, with the date and time in
// front, to the log file, flushed at once. The first line that cannot be written to the file is
// reported once on standard error, with the reason; the show goes on. Returns 0.
int WriteLogLine(const std::string& message);

// The current local date and time through strftime (C locale), at most 255 characters.
std::string FormatDate(const std::string& format);

// A message as a log line holds it, on the console and in the file: the bytes unchanged (a file
// name's UTF-8 stays readable and can be matched back to its file), except that control bytes (NUL,
// CR, LF and the like; tab excepted) become "?", so that a message always stays one line.
std::string LogLineText(const std::string& text);
