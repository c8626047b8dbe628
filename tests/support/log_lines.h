// The messages of log lines as the console or a log file holds them, for tests that read the log.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Each line's message, without the date, time and memory figure in front of "kB ::: ".
std::vector<std::string> LoggedMessages(const std::string& text);
int CountOf(const std::vector<std::string>& messages, const std::string& message);
// The messages that are among wanted, in the order they were logged (the others left out).
std::vector<std::string> InLogOrder(const std::vector<std::string>& messages, const std::vector<std::string>& wanted);

}  // namespace testsupport
