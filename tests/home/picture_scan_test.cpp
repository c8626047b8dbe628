// Counting and collecting the chosen folder's pictures: which files count, how deep the scan goes,
// links that lead to folders and files already met, the log line about files left out for their size,
// and how the time limit cuts it short (a fresh limit per sub-folder when counting, one shared limit
// when collecting).
#include "home/picture_scan.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/log_lines.h"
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

TEST_F(PictureScan, EveryFolderAndFileIsScannedOnceHoweverManyLinksLeadToIt) {
  // Five photographs; the links are added case by case, each case keeping those before it.
  Picture("a/p1.jpg");
  Picture("c/p2.jpg");
  Picture("sub/p3.jpg");
  Picture("p4.jpg");
  Picture("p5.jpg");
  const auto link = [this](const std::string& target, const std::string& name) {
    fs::create_symlink(target, fs::path(folder_.Path()) / name);
  };
  const struct {
    const char* what;
    std::string target, name;
    std::list<std::string> collected;
  } cases[] = {
      {"no links", "", "", {"a/p1.jpg", "c/p2.jpg", "p4.jpg", "p5.jpg", "sub/p3.jpg"}},
      {"a link to the folder itself", ".", "self", {"a/p1.jpg", "c/p2.jpg", "p4.jpg", "p5.jpg", "sub/p3.jpg"}},
      {"a link up to the parent", "..", "sub/up", {"a/p1.jpg", "c/p2.jpg", "p4.jpg", "p5.jpg", "sub/p3.jpg"}},
      // "a" is listed first, so "c" is reached through the link inside it, and not again.
      {"one half of a pair", "../c", "a/b", {"a/b/p2.jpg", "a/p1.jpg", "p4.jpg", "p5.jpg", "sub/p3.jpg"}},
      {"folders linking to each other", "../a", "c/d", {"a/b/p2.jpg", "a/p1.jpg", "p4.jpg", "p5.jpg", "sub/p3.jpg"}},
      // A second name of a file: the one listed first takes it.
      {"a link to a picture file", "p4.jpg", "also.jpg", {"a/b/p2.jpg", "a/p1.jpg", "also.jpg", "p5.jpg", "sub/p3.jpg"}},
      {"a second name in a linked folder", "../p5.jpg", "c/again.png",
       {"a/b/again.png", "a/b/p2.jpg", "a/p1.jpg", "also.jpg", "sub/p3.jpg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.name.empty()) link(c.target, c.name);
    EXPECT_EQ(CountPictures(folder_.Path(), 1, 0, 0), 5);
    EXPECT_EQ(Collected(), c.collected);
  }
  // Started inside the pair, the link back to the folder the scan started in is not followed.
  EXPECT_EQ(CountPictures(folder_.Path("c"), 1, 0, 0), 3);
  EXPECT_EQ(CollectPictures(folder_.Path("c"), 1, 0, 0),
            (std::list<std::string>{folder_.Path("c/again.png"), folder_.Path("c/d/p1.jpg"), folder_.Path("c/p2.jpg")}));
}

TEST_F(PictureScan, PictureFilesLeftOutForTheirSizeAreCountedInOneLogLine) {
  // Eight picture files, five of them usable.
  for (const char* name : {"one.jpg", "two.png", "three.gif", "sub/four.bmp", "sub/five.jpeg"}) Picture(name);
  File("at limit.jpg", 2048);
  File("tiny.png", 100);
  File("sub/huge.jpg", 12u << 20);  // sparse: no 12 MB written
  Picture("notes.txt");             // not a picture file at all: not counted
  fs::create_symlink("sub/huge.jpg", fs::path(folder_.Path()) / "huge again.jpg");  // the same file
  fs::create_directories(folder_.Path("fine"));
  Picture("fine/only.jpg");
  File("fine/readme.txt", 10);

  const auto skipLines = [](const std::string& console) {
    std::vector<std::string> lines;
    for (const std::string& message : testsupport::LoggedMessages(console))
      if (message.rfind("Skipped ", 0) == 0) lines.push_back(message);
    return lines;
  };
  const struct {
    std::string folder;
    int count;
    std::vector<std::string> lines;
  } cases[] = {
      {folder_.Path(), 6,
       {"Skipped 3 picture files in " + folder_.Path() +
        " for their size: a picture file must be over 2048 bytes and under 10 MB"}},
      {folder_.Path("sub"), 2,
       {"Skipped 1 picture file in " + folder_.Path("sub") +
        " for their size: a picture file must be over 2048 bytes and under 10 MB"}},
      {folder_.Path("fine"), 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CountPictures(c.folder, 1, 0, 0), c.count);
    EXPECT_EQ(skipLines(testing::internal::GetCapturedStdout()), c.lines);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CollectPictures(c.folder, 1, 0, 0).size(), static_cast<size_t>(c.count));
    EXPECT_EQ(skipLines(testing::internal::GetCapturedStdout()), c.lines);
  }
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
