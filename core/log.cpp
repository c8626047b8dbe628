// The log line, the log file's name and first line, and the reports of a log that cannot be written.
#include "core/log.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/object_memory.h"

std::unique_ptr<platform::TextWriter> LogStream;

namespace {

// The name of the open log file, for the report of a failed write.
std::string LogFileName;
// Set once a write to the open file failed and was reported: a full disk fails every line.
bool WriteFailureReported = false;

std::string ObjectKilobytes() { return std::to_string(platform::AllocatedObjectBytes() / 1024); }

// Standard error, not the log: these lines are about the log itself.
void ReportLogTrouble(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

}  // namespace

std::string LogLineText(const std::string& text) {
  std::string bytes = text;
  for (char& c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t') c = '?';
  }
  return bytes;
}

std::string FormatDate(const std::string& format) { return platform::CurrentDate(format); }

int WriteLogLine(const std::string& message) {
  const std::string text = LogLineText(message);
  const std::string console = ObjectKilobytes() + "kB ::: " + text + "\n";
  std::fwrite(console.data(), 1, console.size(), stdout);
  if (LogStream) {
    // The memory is read again, as building the console line may have moved it. Date and time come
    // from one reading of the clock, so a line written at midnight cannot pair yesterday's date with
    // today's time.
    const std::string line = FormatDate("%d %b %Y %H:%M:%S") + " " + ObjectKilobytes() + "kB ::: " + text;
    const bool written = LogStream->WriteLine(line) && LogStream->Flush();
    if (!written && !WriteFailureReported) {
      WriteFailureReported = true;
      ReportLogTrouble("Cannot write the log file " + LogFileName + ": " + LogStream->Failure() +
                       "; log lines still go to standard output");
    }
  }
  return 0;
}

int OpenLogFile() {
  std::string stamp = FormatDate("%Y-%m-%d %H:%M:%S");  // one reading, as in WriteLogLine
  for (char& c : stamp) {
    if (c == ':') c = '-';
  }
  LogFileName = "Logs/" + stamp + ".txt";
  LogStream.reset();
  WriteFailureReported = false;
  std::string reason;
  LogStream = platform::TextWriter::Append(LogFileName, &reason);
  if (!LogStream) {
    ReportLogTrouble("Cannot open the log file " + LogFileName + ": " + reason +
                     "; log lines go to standard output only");
  }
  WriteLogLine("Rev Num: 1.00000000");
  return 0;
}

int CloseLogFile() {
  LogStream.reset();
  return 0;
}
