// The user-folder module's driver for a home folder the test makes: the standard folders with and
// without a "user-dirs.dirs" file, the kinds that have no folder, and the volume questions (volumes
// named by a stand-in for the system's label folder).
#include "home/user_folders.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/user_folders.h"
#include "support/temp_folder.h"

namespace {

// Each test gets a fresh "home/viewer" folder with an empty ".config" inside the temporary folder,
// and the global VolumeDriver is swapped for one rooted there, so every module call below reads
// that home.
class UserFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = folder_.Path("home/viewer");
    std::filesystem::create_directories(home_ + "/.config");
    // The current driver is saved before it is replaced, so TearDown can put it back after tests
    // that set the driver to another one or to nullptr.
    saved_ = VolumeDriver;
    VolumeDriver = TLinuxVolume::Create(home_);
  }
  void TearDown() override { VolumeDriver = saved_; }

  testsupport::TempFolder folder_;
  std::string home_;
  std::shared_ptr<TVolume> saved_;
};

// With no user-dirs.dirs, each folder is the home plus the usual name, and GetCustomDir kinds 2, 3
// and 4 give Pictures, Music and Videos.
TEST_F(UserFolders, FoldersFallBackToTheUsualOnesWithoutAUserDirsFile) {
  EXPECT_EQ(GetUserHomeDir(), home_);
  EXPECT_EQ(GetUserDesktopDir(), home_ + "/Desktop");
  EXPECT_EQ(GetUserDocumentsDir(), home_ + "/Documents");
  EXPECT_EQ(GetUserAppDir(), home_ + "/.local/share");
  EXPECT_EQ(GetCustomDir(2), home_ + "/Pictures");
  EXPECT_EQ(GetCustomDir(3), home_ + "/Music");
  EXPECT_EQ(GetCustomDir(4), home_ + "/Videos");
}

// "$HOME" is replaced by the driver's home, a CRLF line end still parses, and escaped quotes are
// unescaped. A relative value or "$HOME" glued to a name falls back to the usual folder.
TEST_F(UserFolders, TheUserDirsFileNamesTheFoldersWithHomeReadAsTheDriversHome) {
  folder_.Write("home/viewer/.config/user-dirs.dirs",
                "# written by the desktop\n"
                "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                "XDG_DOCUMENTS_DIR=\"$HOME\"\r\n"
                "XDG_PICTURES_DIR=\"/srv/photos/my \\\"best\\\"\"\n"
                "XDG_MUSIC_DIR=\"Music\"\n"       // relative: not taken, the usual folder instead
                "XDG_VIDEOS_DIR=\"$HOMEvideos\"\n");  // not $HOME followed by a folder
  EXPECT_EQ(GetUserDesktopDir(), home_ + "/Schreibtisch");
  // "$HOME" on its own gives the home itself, with no trailing slash.
  EXPECT_EQ(GetUserDocumentsDir(), home_);
  EXPECT_EQ(GetCustomDir(2), "/srv/photos/my \"best\"");
  EXPECT_EQ(GetCustomDir(3), home_ + "/Music");
  EXPECT_EQ(GetCustomDir(4), home_ + "/Videos");
}

TEST_F(UserFolders, KindsWithoutAFolderAndADriverWithoutAHomeGiveEmptyText) {
  // Kinds -1, 0, 1, 5 and 40 have no folder, whatever the driver.
  for (const int kind : {-1, 0, 1, 5, 40}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(GetCustomDir(kind), "");
  }
  // A driver with an empty home empties the derived folders too, rather than giving "/Desktop" and
  // the like.
  VolumeDriver = TLinuxVolume::Create("");
  EXPECT_EQ(GetUserHomeDir(), "");
  EXPECT_EQ(GetUserDesktopDir(), "");
  EXPECT_EQ(GetCustomDir(2), "");
  VolumeDriver = nullptr;
  EXPECT_EQ(GetUserHomeDir(), "");
  EXPECT_EQ(GetVolumeInfo(home_), nullptr);
}

// Create() with no argument takes the home from the real environment, so only its shape can be
// checked.
TEST_F(UserFolders, TheDefaultDriverAnswersWithTheUsersHome) {
  const std::shared_ptr<TLinuxVolume> driver = TLinuxVolume::Create();
  EXPECT_FALSE(driver->GetUserHomeDir().empty());
  EXPECT_EQ(driver->GetUserHomeDir().front(), '/');
}

TEST_F(UserFolders, VolumesReportTheirSpaceAndUnreadablePathsAreNotAvailable) {
  // The device reported for a path is the path as it was asked for, not the mount point.
  const std::shared_ptr<TVolume> volume = GetVolumeInfo(home_);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->available, 1);
  EXPECT_EQ(volume->volumeDevice, home_);
  EXPECT_FALSE(volume->volumeType.empty());
  EXPECT_GT(volume->volumeSize, 0);
  EXPECT_LE(volume->volumeFree, volume->volumeSize);
  EXPECT_EQ(GetVolumeSize(home_), volume->volumeSize);
  EXPECT_LE(GetVolumeFreeSpace(home_), GetVolumeSize(home_));

  // A path that does not exist still yields an object, which is used without a null check. It is
  // marked unavailable and can't be refreshed into use.
  const std::shared_ptr<TVolume> missing = GetVolumeInfo(folder_.Path("no such folder"));
  EXPECT_EQ(missing->available, 0);
  EXPECT_EQ(missing->Refresh(), 0);
  EXPECT_EQ(GetVolumeSize(folder_.Path("no such folder")), 0);

  const auto volumes = ListVolumes();
  ASSERT_FALSE(volumes.empty());
  // The listing holds the root mount, is sorted by device, and any available volume has a size
  // above zero.
  EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(), [](const auto& v) { return v->volumeDevice == "/"; }));
  EXPECT_TRUE(std::is_sorted(volumes.begin(), volumes.end(),
                             [](const auto& a, const auto& b) { return a->volumeDevice < b->volumeDevice; }));
  for (const auto& listed : volumes) EXPECT_TRUE(listed->available == 0 || listed->volumeSize > 0);
}

TEST_F(UserFolders, VolumesAreNamedByTheirLabelElseByWhatTheyAreMountedFrom) {
  const std::string labels = folder_.Path("by-label");
  std::filesystem::create_directories(labels);
  // The second argument is the folder searched for labels; it starts empty.
  VolumeDriver = TLinuxVolume::Create(home_, labels);
  // The mount a path shows is the last one made on it.
  std::map<std::string, platform::MountEntry> visible;
  // Each later table entry overwrites an earlier one for the same mount point.
  for (const platform::MountEntry& mount : platform::ReadMountTable()) visible[mount.mountPoint] = mount;

  // No label at all: every volume keeps its source.
  for (const auto& volume : ListVolumes()) {
    SCOPED_TRACE(volume->volumeDevice);
    ASSERT_TRUE(visible.count(volume->volumeDevice));
    EXPECT_EQ(volume->volumeName, visible[volume->volumeDevice].source);
    EXPECT_EQ(volume->volumeType, visible[volume->volumeDevice].fileSystem);
  }
  const std::string source = GetVolumeInfo(home_)->volumeName;
  // A label link needs a device path to point at; a mount whose source is not an absolute path has
  // none.
  if (!source.starts_with("/")) GTEST_SKIP() << "the temporary folder's mount names no device: " << source;

  // A label link to the device of the mount that holds the home: that volume now has the label.
  std::filesystem::create_symlink(source, labels + "/Quill\\x20Photos");
  // The link's "\x20" is read back as a space.
  EXPECT_EQ(GetVolumeInfo(home_)->volumeName, "Quill Photos");
  int labelled = 0;
  for (const auto& volume : ListVolumes()) {
    SCOPED_TRACE(volume->volumeDevice);
    // Every volume mounted from the labelled source takes the label. Other volumes are checked
    // only when their name is not the label.
    if (visible[volume->volumeDevice].source == source) {
      EXPECT_EQ(volume->volumeName, "Quill Photos");
      ++labelled;
    } else if (volume->volumeName != "Quill Photos") {
      EXPECT_EQ(volume->volumeName, visible[volume->volumeDevice].source);
    }
  }
  EXPECT_GE(labelled, 1);
}

}  // namespace
