// Finds the running program's folder and changes to it.
#include "platform/program_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace platform {

std::string ProgramFolder() {
  std::error_code error;
  // The kernel's link names the program file itself, whatever symbolic links started it.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return "";
  return program.parent_path().generic_string();
}

bool ChangeToProgramFolder() {
  const std::string folder = ProgramFolder();
  return !folder.empty() && ChangeFolder(folder);
}

}  // namespace platform
