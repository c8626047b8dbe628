// The program's own folder: both programs read and write their files beside the program.
#pragma once

#include <string>

namespace platform {

// The folder that holds the running program, with "/" separators; "" when it cannot be told.
std::string ProgramFolder();
// Makes the program's own folder the current folder, so that "Settings.txt", "Logs/" and the rest
// are found beside the program wherever it was started from. False when it cannot.
bool ChangeToProgramFolder();

}  // namespace platform
