// The readers of a "user-dirs.dirs" text, of the kernel's mount table and of the label links that
// name volumes.
#include "platform/user_folders.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using Folders = std::map<std::string, std::string>;

// Each case's whole result map is compared, so a line the parser should skip would show up as an
// extra entry. The key is the text between "XDG_" and "_DIR": XDG_PICTURES_DIR gives "PICTURES".
// "$HOME" becomes the home passed in, so "$HOME/Bilder" with home "/h" gives "/h/Bilder".
TEST(UserDirs, QuotedHomeAndAbsolutePathsAreTakenAndAnythingElseSkipped) {
  const struct {
    const char* what;
    std::string text;
    Folders folders;
  } cases[] = {
      {"usual file",
       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       {{"DESKTOP", "/h/Desktop"}, {"PICTURES", "/h/Bilder"}}},
      {"home itself, trailing slashes, CR LF", "XDG_MUSIC_DIR=\"$HOME\"\r\nXDG_VIDEOS_DIR=\"/v//\"\r\n",
       {{"MUSIC", "/h"}, {"VIDEOS", "/v"}}},
      {"spaces around and escapes", "  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Docs\\\"\\\\x\"  \n",
       {{"DOCUMENTS", "/h/My \"Docs\"\\x"}}},
      {"a comment after the closing quote, but not inside the quotes",
       "XDG_MUSIC_DIR=\"$HOME/Tunes\" # mine\nXDG_VIDEOS_DIR=\"/v\"\t#\nXDG_DESKTOP_DIR=\"/d # not a comment\"\n",
       {{"MUSIC", "/h/Tunes"}, {"VIDEOS", "/v"}, {"DESKTOP", "/d # not a comment"}}},
      {"last one wins", "XDG_DESKTOP_DIR=\"/a\"\nXDG_DESKTOP_DIR=\"/b\"\n", {{"DESKTOP", "/b"}}},
      {"relative, unquoted, unclosed, text after the quote, a comment without a space before it",
       "XDG_A_DIR=\"a\"\nXDG_B_DIR=/b\nXDG_C_DIR=\"/c\nXDG_D_DIR=\"/d\" x\nXDG_E_DIR=\"/e\"# x\n",
       {}},
      {"not a folder key", "XDG_DIR=\"/a\"\nHOME_DIR=\"/b\"\nXDG_X=\"/c\"\n=\"/d\"\n", {}},
      {"$HOME not followed by a folder", "XDG_A_DIR=\"$HOMEx\"\nXDG_B_DIR=\"$HOME/\"\n", {{"B", "/h"}}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A later line with the same key overwrites an earlier one, as the "last one wins" case shows.
    // A value that is only "$HOME" or "$HOME/" comes out as the bare home, with no trailing slash.
    EXPECT_EQ(platform::ParseUserDirs(c.text, "/h"), c.folders);
  }
  // Without a home, folders under it cannot be told.
  EXPECT_EQ(platform::ParseUserDirs("XDG_A_DIR=\"$HOME/a\"\nXDG_B_DIR=\"/b\"\n", ""), (Folders{{"B", "/b"}}));
}

TEST(MountInfo, MountPointsFileSystemsSourcesAndDeviceNumbersWithEscapesDecoded) {
  const std::string text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:5 / /proc rw - proc proc rw\n"
      "24 22 8:2 / /media/My\\040Disk rw shared:2 master:3 - vfat /dev/sdb\\0401 rw\n"
      "25 22 0:6 / /no/fields rw -\n"            // nothing after the separator
      "26 22 0:7 / relative rw - tmpfs tmpfs\n"  // not a path
      "27 22 0:8 / /short\n"
      "28 22 0:9 / /no/separator rw shared:4 tmpfs\n"
      "\n"
      "29 22 0:10 / /bad\\04escape rw - tmpfs\r\n"
      "30 22 x:11 / /bad/device rw - tmpfs tmpfs rw\n"  // a device number must be two numbers
      "31 22 0:12: / /bad/device rw - tmpfs tmpfs rw\n";
  const std::vector<platform::MountEntry> mounts = platform::ParseMountInfo(text);
  // Only four of the eleven lines are kept, in table order: 22, 23, 24 and 29. The others are
  // dropped for having nothing after the separator, a relative mount point, too few fields, no "-"
  // separator, no text at all, or a device number that is not two numbers.
  ASSERT_EQ(mounts.size(), 4u);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].fileSystem, "ext4");
  EXPECT_EQ(mounts[0].source, "/dev/sda1");
  // The third field "8:1" is split at its colon into the major and minor numbers.
  EXPECT_EQ(mounts[0].deviceMajor, 8u);
  EXPECT_EQ(mounts[0].deviceMinor, 1u);
  EXPECT_EQ(mounts[1].mountPoint, "/proc");
  EXPECT_EQ(mounts[1].deviceMinor, 5u);
  EXPECT_EQ(mounts[2].mountPoint, "/media/My Disk");
  EXPECT_EQ(mounts[2].fileSystem, "vfat");
  // "\040" is the table's octal escape for a space, and it is decoded in the source as well as in
  // the mount point.
  EXPECT_EQ(mounts[2].source, "/dev/sdb 1");
  // A broken escape stays as it is; a missing source is empty.
  EXPECT_EQ(mounts[3].mountPoint, "/bad\\04escape");
  EXPECT_EQ(mounts[3].source, "");
}

// Unlike the others, this test reads the running machine's real table and file system. The
// expected sizes nest: the space free to the caller is at most the free space, which is at most
// the total.
TEST(MountInfo, ThisProcessHasARootMount) {
  const std::vector<platform::MountEntry> mounts = platform::ReadMountTable();
  EXPECT_TRUE(std::any_of(mounts.begin(), mounts.end(), [](const auto& m) { return m.mountPoint == "/"; }));
  const std::optional<platform::DiskSpace> space = platform::QueryDiskSpace("/");
  ASSERT_TRUE(space.has_value());
  EXPECT_GT(space->total, 0);
  EXPECT_LE(space->free, space->total);
  EXPECT_LE(space->freeToCaller, space->free);
  EXPECT_FALSE(platform::QueryDiskSpace("/no/such/path").has_value());
  EXPECT_FALSE(platform::QueryDiskSpace("").has_value());
}

// Each backslash, "x" and two hex digits, in either case, becomes one byte. So "\x2f" and "\x2F"
// both give '/', and a two-byte UTF-8 character comes back from two escapes.
TEST(VolumeLabels, LinkNamesAreDecodedFromTheSystemsHexEscapes) {
  const struct {
    const char* name;
    const char* label;
  } cases[] = {
      {"My\\x20Disk", "My Disk"},
      {"a\\x2fb\\x2Fc", "a/b/c"},
      {"caf\\xc3\\xa9", "caf\xc3\xa9"},
      {"plain_label", "plain_label"},
      // Anything but a backslash, "x" and two hex digits stays as it is.
      {"end\\x2", "end\\x2"},
      {"not\\xzz hex", "not\\xzz hex"},
      {"back\\slash\\", "back\\slash\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::DecodeLabelName(c.name), c.label);
  }
}

TEST(VolumeLabels, AMountIsNamedByTheLinkThatLeadsWhereItsSourceLeads) {
  // A stand-in for the system's folders: devices, a mapper link to one of them, and the label links.
  testsupport::TempFolder folder;
  const std::string dev = folder.Path("dev");
  const std::string labels = folder.Path("disk/by-label");
  fs::create_directories(dev + "/mapper");
  fs::create_directories(labels);
  for (const char* device : {"vdb1", "dm-3", "sdc1"}) folder.Write(std::string("dev/") + device, "");
  fs::create_symlink("../dm-3", dev + "/mapper/vg-data");
  fs::create_symlink("../../dev/vdb1", labels + "/Holiday\\x20Photos");  // relative, as the system makes them
  fs::create_symlink(dev + "/dm-3", labels + "/Data");
  fs::create_symlink("../../dev/gone", labels + "/Gone");  // its device has gone away
  folder.Write("disk/by-label/stray file", "");               // not a link: passed over

  const std::vector<platform::VolumeLabel> read = platform::ReadVolumeLabels(labels);
  // Of the four entries, the stray regular file is passed over. The dangling "Gone" link is still
  // read and lands between Data and Holiday Photos.
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].label, "Data");
  EXPECT_EQ(read[2].label, "Holiday Photos");
  EXPECT_EQ(read[2].device, fs::weakly_canonical(dev + "/vdb1").string());
  EXPECT_FALSE(read[2].blockDevice);

  const struct {
    const char* what;
    std::string source;
    std::string label;
  } cases[] = {
      {"the device itself", dev + "/vdb1", "Holiday Photos"},
      {"a path to it with extra steps", dev + "/../dev/./vdb1", "Holiday Photos"},
      {"a link to the device", dev + "/mapper/vg-data", "Data"},
      {"a device that has gone, by its path", dev + "/gone", "Gone"},
      {"a device without a label", dev + "/sdc1", ""},
      {"a source that is no path", "tmpfs", ""},
      {"no source", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::MountEntry mount;
    mount.mountPoint = "/media/x";
    mount.source = c.source;
    // With major 0 the device number cannot match, so each label here comes from comparing paths.
    // Extra "." and ".." steps and a mapper link are followed before comparing. A gone device
    // still matches by its path, while "tmpfs" and an empty source match nothing.
    mount.deviceMajor = 0;  // an anonymous device: only the path can match
    mount.deviceMinor = 99;
    EXPECT_EQ(platform::MountLabel(mount, read), c.label);
  }
  // A missing label folder names nothing.
  EXPECT_TRUE(platform::ReadVolumeLabels(folder.Path("no such folder")).empty());
}

TEST(VolumeLabels, AMountIsNamedByTheLinkToABlockDeviceWithItsNumber) {
  // The mount table gives the device's number even where its source is no path to it.
  std::string blockDevice;
  // This takes the first block device the directory listing yields, whichever that is.
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev")) {
    std::error_code error;
    // The error_code overload returns false instead of throwing for an entry whose status cannot
    // be read.
    if (entry.is_block_file(error)) {
      blockDevice = entry.path().string();
      break;
    }
  }
  if (blockDevice.empty()) GTEST_SKIP() << "no block device in /dev to link to";
  struct stat info {};
  // st_rdev carries the device's number, which major() and minor() split for the mount entry
  // below.
  ASSERT_EQ(stat(blockDevice.c_str(), &info), 0);

  testsupport::TempFolder folder;
  fs::create_symlink(blockDevice, folder.Path("Numbered\\x20Volume"));
  const std::vector<platform::VolumeLabel> labels = platform::ReadVolumeLabels(folder.Path());
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_TRUE(labels[0].blockDevice);

  platform::MountEntry mount;
  mount.mountPoint = "/";
  mount.source = "/dev/root";  // a name the device does not have
  mount.deviceMajor = major(info.st_rdev);
  mount.deviceMinor = minor(info.st_rdev);
  EXPECT_EQ(platform::MountLabel(mount, labels), "Numbered Volume");
  // A minor that no longer matches gives no label, which shows the match came from the number and
  // not from the path "/dev/root".
  mount.deviceMinor += 1000;
  EXPECT_EQ(platform::MountLabel(mount, labels), "");
}

}  // namespace
