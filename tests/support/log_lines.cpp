// The messages of log lines as the console or a log file holds them.
#include "support/log_lines.h"

#include <algorithm>
#include <sstream>

namespace testsupport {

std::vector<std::string> LoggedMessages(const std::string& text) {
  std::vector<std::string> messages;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the log file ends lines with CR LF
    const size_t marker = line.find("kB ::: ");
    if (marker != std::string::npos) messages.push_back(line.substr(marker + 7));
  }
  return messages;
}

int CountOf(const std::vector<std::string>& messages, const std::string& message) {
  return static_cast<int>(std::count(messages.begin(), messages.end(), message));
}

std::vector<std::string> InLogOrder(const std::vector<std::string>& messages, const std::vector<std::string>& wanted) {
  std::vector<std::string> kept;
  for (const std::string& message : messages)
    if (std::find(wanted.begin(), wanted.end(), message) != wanted.end()) kept.push_back(message);
  return kept;
}

}  // namespace testsupport
