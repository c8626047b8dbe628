// The log: one line per message to standard output and, when "Logs/" exists, to this run's log file.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

// This run's log file; null when "Logs/" is missing or the file could not be created.
extern std::unique_ptr<platform::TextWriter> LogStream;

// Creates "Logs/<date> <time>.txt" (replacing a file of that name) and logs "Rev Num: 1.00000000".
// Returns 0; without the folder only the console line is written.
int OpenLogFile();
// Closes the log file when it is open. Returns 0.
int CloseLogFile();
// Writes "<kB of object memory>kB ::: <message>" to standard output and, with the date and time in
// front, to the log file, flushed at once. Returns 0.
int WriteLogLine(const std::string& message);

// The current local date and time through strftime (C locale), at most 255 characters.
std::string FormatDate(const std::string& format);

// The 8-bit bytes that the log file holds for a UTF-8 text: each character reduced to its low 8
// bits. A character that would come out as a control byte (NUL, CR, LF and the like; tab excepted)
// becomes "?", so the line stays one line when read back. Bytes that are not valid UTF-8 pass
// through one by one as characters of their own value.
std::string LogFileText(const std::string& text);
