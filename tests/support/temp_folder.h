// A fresh temporary folder for one test, with helpers to name and write files in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Made empty under the system's temporary folder, with a unique name; removed with everything in it
// when the object goes. Fails the current test when it cannot be made (Path() is then "").
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string Path(const std::string& name) const;  // name may hold "/" between folders
  // Writes the bytes to the named file, replacing it, and returns its path.
  std::string Write(const std::string& name, std::string_view bytes) const;
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::string path_;
};

}  // namespace testsupport
