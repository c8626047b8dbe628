// The log line, the log file's name and first line, and the 8-bit text of the file.
#include "core/log.h"

#include <cstdint>
#include <cstdio>

#include "platform/clock.h"
#include "platform/object_memory.h"

std::unique_ptr<platform::TextWriter> LogStream;

namespace {

std::string ObjectKilobytes() { return std::to_string(platform::AllocatedObjectBytes() / 1024); }

// Decodes one UTF-8 character at text[position]; returns its length, or 0 when the bytes there are
// not a well-formed character (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeUtf8(const std::string& text, size_t position, uint32_t& character) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(position);
  size_t length;
  uint32_t minimum;
  if (lead < 0x80) {
    character = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, character = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, character = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, character = lead & 0x07;
  } else {
    return 0;
  }
  if (position + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = byte(position + i);
    if ((next & 0xC0) != 0x80) return 0;
    character = (character << 6) | (next & 0x3F);
  }
  if (character < minimum || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return 0;
  return length;
}

char FileByte(uint32_t character) {
  const uint8_t low = static_cast<uint8_t>(character & 0xFF);
  if (low < 0x20 && low != '\t') return '?';
  return static_cast<char>(low);
}

}  // namespace

std::string LogFileText(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size());
  size_t position = 0;
  while (position < text.size()) {
    uint32_t character = 0;
    size_t length = DecodeUtf8(text, position, character);
    if (length == 0) {
      character = static_cast<uint8_t>(text[position]);
      length = 1;
    }
    bytes.push_back(FileByte(character));
    position += length;
  }
  return bytes;
}

std::string FormatDate(const std::string& format) { return platform::CurrentDate(format); }

int WriteLogLine(const std::string& message) {
  const std::string console = ObjectKilobytes() + "kB ::: " + message + "\n";
  std::fwrite(console.data(), 1, console.size(), stdout);
  if (LogStream) {
    // The memory is read again, as building the console line may have moved it. Date and time come
    // from one reading of the clock, so a line written at midnight cannot pair yesterday's date with
    // today's time.
    const std::string line = FormatDate("%d %b %Y %H:%M:%S") + " " + ObjectKilobytes() + "kB ::: " + message;
    LogStream->WriteLine(LogFileText(line));
    LogStream->Flush();
  }
  return 0;
}

int OpenLogFile() {
  std::string stamp = FormatDate("%Y-%m-%d %H:%M:%S");  // one reading, as in WriteLogLine
  for (char& c : stamp) {
    if (c == ':') c = '-';
  }
  const std::string name = "Logs/" + stamp + ".txt";
  LogStream.reset();  // a second open within the same second truncates the same file
  LogStream = platform::TextWriter::Create(name);
  WriteLogLine("Rev Num: 1.00000000");
  return 0;
}

int CloseLogFile() {
  LogStream.reset();
  return 0;
}
