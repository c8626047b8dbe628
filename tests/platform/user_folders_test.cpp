// The readers of a "user-dirs.dirs" text and of the kernel's mount table.
#include "platform/user_folders.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Folders = std::map<std::string, std::string>;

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
    EXPECT_EQ(platform::ParseUserDirs(c.text, "/h"), c.folders);
  }
  // Without a home, folders under it cannot be told.
  EXPECT_EQ(platform::ParseUserDirs("XDG_A_DIR=\"$HOME/a\"\nXDG_B_DIR=\"/b\"\n", ""), (Folders{{"B", "/b"}}));
}

TEST(MountInfo, MountPointsFileSystemsAndSourcesWithEscapesDecoded) {
  const std::string text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:5 / /proc rw - proc proc rw\n"
      "24 22 8:2 / /media/My\\040Disk rw shared:2 master:3 - vfat /dev/sdb\\0401 rw\n"
      "25 22 0:6 / /no/fields rw -\n"            // nothing after the separator
      "26 22 0:7 / relative rw - tmpfs tmpfs\n"  // not a path
      "27 22 0:8 / /short\n"
      "28 22 0:9 / /no/separator rw shared:4 tmpfs\n"
      "\n"
      "29 22 0:10 / /bad\\04escape rw - tmpfs\r\n";
  const std::vector<platform::MountEntry> mounts = platform::ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 4u);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].fileSystem, "ext4");
  EXPECT_EQ(mounts[0].source, "/dev/sda1");
  EXPECT_EQ(mounts[1].mountPoint, "/proc");
  EXPECT_EQ(mounts[2].mountPoint, "/media/My Disk");
  EXPECT_EQ(mounts[2].fileSystem, "vfat");
  EXPECT_EQ(mounts[2].source, "/dev/sdb 1");
  // A broken escape stays as it is; a missing source is empty.
  EXPECT_EQ(mounts[3].mountPoint, "/bad\\04escape");
  EXPECT_EQ(mounts[3].source, "");
}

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

}  // namespace
