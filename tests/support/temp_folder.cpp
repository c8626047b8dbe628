// The temporary test folder: mkdtemp for a unique name, std::filesystem to clear it away.
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace testsupport {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // mkdtemp overwrites the trailing XXXXXX in place, so pattern ends up holding the created
  // folder's path.
  std::string pattern = (fs::temp_directory_path() / "qv_test_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    // path_ stays "", so Path() is empty and the destructor removes nothing.
    return;
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

std::string TempFolder::Path(const std::string& name) const { return (fs::path(path_) / name).string(); }

std::string TempFolder::Write(const std::string& name, std::string_view bytes) const {
  const std::string path = Path(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // EXPECT rather than ASSERT records the failure but still returns the path.
  EXPECT_TRUE(out.good()) << "cannot write " << path;
  return path;
}

std::string TempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  // Views the same bytes as chars, without a copy.
  return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace testsupport
