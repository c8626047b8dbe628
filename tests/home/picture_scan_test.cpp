// Counting and collecting the chosen folder's pictures: which files count, how deep the scan goes,
// and how the time limit cuts it short (a fresh limit per sub-folder when counting, one shared
// limit when collecting).
#include "home/picture_scan.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class PictureScan : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetClockSource(nullptr); }

  // A file of that many bytes (only sizes and names are read, never contents).
  void File(const std::string& name, uintmax_t bytes) {
    const fs::path path = fs::path(folder_.Path()) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).put('x');
    fs::resize_file(path, bytes);
  }
  void Picture(const std::string& name) { File(name, 4096); }

  std::list<std::string> Collected(int recurse = 1) {
    std::list<std::string> names;
    for (const std::string& path : CollectPictures(folder_.Path(), recurse, 0, 0))
      names.push_back(fs::path(path).lexically_relative(folder_.Path()).generic_string());
    return names;
  }

  // A clock that moves on by step ms at every reading.
  void SteppingClock(int64_t step) {
    platform::SetClockSource([now = int64_t{0}, step]() mutable { return now += step; });
  }

  testsupport::TempFolder folder_;
};

TEST_F(PictureScan, OnlyPictureFilesOfTheRightSizeCount) {
  File("at limit.jpg", 2048);
  File("just over.jpg", 2049);
  File("just under ten.png", 10485759);
  File("ten megabytes.png", 10485760);
  Picture("Upper.JPG");
  Picture("mixed.JpEg");
  Picture("c.gif");
  Picture("d.bmp");
  Picture("notes.txt");
  Picture("picture.jpg.txt");
  Picture("noextension");
  // A folder with a picture's name is a folder to enter, not a picture.
  Picture("album.jpg/inside.png");
  EXPECT_EQ(CountPictures(folder_.Path(), 1, 0, 0), 7);
  EXPECT_EQ(Collected(), (std::list<std::string>{"Upper.JPG", "album.jpg/inside.png", "c.gif", "d.bmp",
                                                 "just over.jpg", "just under ten.png", "mixed.JpEg"}));
}

TEST_F(PictureScan, SubFoldersAreScannedFourLevelsDeepInSortedOrder) {
  Picture("top.jpg");
  Picture("1/one.jpg");
  Picture("1/2/two.jpg");
  Picture("1/2/3/three.jpg");
  Picture("1/2/3/4/four.jpg");
  Picture("1/2/3/4/5/five.jpg");
  Picture("b/second.jpg");
  Picture("a/first.jpg");
  EXPECT_EQ(CountPictures(folder_.Path(), 1, 0, 0), 7);
  // A listing is sorted by bytes, so "2" comes before "one.jpg": depth first, in listing order.
  EXPECT_EQ(Collected(), (std::list<std::string>{"1/2/3/4/four.jpg", "1/2/3/three.jpg", "1/2/two.jpg", "1/one.jpg",
                                                 "a/first.jpg", "b/second.jpg", "top.jpg"}));
  // Without recursion only the folder itself.
  EXPECT_EQ(CountPictures(folder_.Path(), 0, 0, 0), 1);
  EXPECT_EQ(Collected(0), std::list<std::string>{"top.jpg"});
}

TEST_F(PictureScan, MissingOrEmptyFoldersHoldNothing) {
  EXPECT_EQ(CountPictures(folder_.Path(), 1, 0, 0), 0);
  EXPECT_EQ(CountPictures(folder_.Path("gone"), 1, 0, 0), 0);
  EXPECT_TRUE(CollectPictures(folder_.Path("gone"), 1, 0, 0).empty());
  Picture("file.jpg");
  EXPECT_EQ(CountPictures(folder_.Path("file.jpg"), 1, 0, 0), 0);
}

TEST_F(PictureScan, CountingGivesEachSubFolderItsOwnTimeButCollectingSharesOne) {
  // Entries in listing order: the folder "a" with six pictures, then four pictures at the top.
  for (int i = 1; i <= 6; ++i) Picture(std::string("a/p") + std::to_string(i) + ".jpg");
  for (int i = 1; i <= 4; ++i) Picture(std::string("b") + std::to_string(i) + ".jpg");

  // Every reading of the clock moves it on by a second. Counting: the top level's limit is reached
  // when it comes back from "a", which had five seconds of its own and counted four; the top level
  // then reports a partial count, negated.
  SteppingClock(1000);
  EXPECT_EQ(CountPictures(folder_.Path(), 1, 0, 0), -4);
  // Collecting: "a" runs out on the top level's limit, after three.
  SteppingClock(1000);
  EXPECT_EQ(Collected(), (std::list<std::string>{"a/p1.jpg", "a/p2.jpg", "a/p3.jpg"}));

  // A sub-folder that runs out of time gives what it has, not negated.
  SteppingClock(1000);
  EXPECT_EQ(CountPictures(folder_.Path("a"), 1, 1, 0), 4);
  // A top level that runs out before its first entry counts nothing.
  SteppingClock(6000);
  EXPECT_EQ(CountPictures(folder_.Path(), 1, 0, 0), 0);
}

}  // namespace
