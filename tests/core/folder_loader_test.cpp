// Tests of the folder loader: the picture filter, nested and looping folders, the loading screen's
// frames, Esc or a close stopping the load, broken pictures, files left out for their size, and decoding ahead
// giving the same pictures.
#include "core/folder_loader.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core_globals.h"
#include "core/load_interruption.h"
#include "core/picture_loading.h"
#include "engine/engine.h"
#include "platform/input.h"
#include "support/gl_test_window.h"
#include "support/log_lines.h"
#include "support/made_up_input.h"
#include "support/temp_folder.h"
#include "tests/core/picture_files.h"

namespace {

namespace fs = std::filesystem;
using testpictures::WriteNoisePicture;

// Filler content of the given length, for files whose bytes only need to exist, such as a text
// file or a picture name too small to pass the size filter.
std::string Bytes(size_t count) { return std::string(count, 'x'); }

// Both size limits are exclusive: 2048 bytes is refused and 2049 kept, and 10485760 (10 × 1024 ×
// 1024) is refused. Only the last suffix counts, so "a.jpg.txt" is refused, and so is a bare file
// named "jpg".
TEST(PictureFilter, TakesFiveExtensionsInAnyCaseBetweenTheSizeLimits) {
  testsupport::TempFolder folder;
  const struct {
    std::string name;
    int64_t size;
    bool picture;
  } cases[] = {
      {"X.JPG", 5000, true},
      {"a.jpeg", 5000, true},
      {"a.Png", 5000, true},
      {"a.gif", 5000, true},
      {"a.BMP", 5000, true},
      {"a.txt", 5000, false},
      {"a.tif", 5000, false},
      {"jpg", 5000, false},
      {"a.jpg.txt", 5000, false},
      {"exactly.jpg", 2048, false},
      {"just over.jpg", 2049, true},
      {"empty.png", 0, false},
      {"just under.png", 10485759, true},
      {"exactly.png", 10485760, false},
      {"over.png", 10485761, false},
  };
  for (const auto& c : cases) {
    // The file is created empty first so that resize_file has a file to grow; a size of 0 leaves
    // it empty.
    const std::string path = folder.Write(c.name, "");
    fs::resize_file(path, static_cast<uintmax_t>(c.size));  // sparse: no 10 MB written
    EXPECT_EQ(IsPictureFile(path), c.picture) << c.name << ", " << c.size << " bytes";
  }
  // A folder named like a picture and a path that does not exist are both refused, so the name
  // alone does not pass the filter.
  fs::create_directory(folder.Path("folder.jpg"));
  EXPECT_FALSE(IsPictureFile(folder.Path("folder.jpg")));
  EXPECT_FALSE(IsPictureFile(folder.Path("missing.jpg")));
}

// Each loading-screen frame is recorded in frames_ as the load runs, and onFrame_ lets a test act
// in the middle of a load. Every list a test loads is kept in lists_ so that TearDown can free it.
class FolderLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_REQUIRE_GL();
    InitPictureLoading();
    InitElements();
    // The callback runs during the load, once per file tried, which is what lets a test raise an
    // end request at a chosen picture.
    SetLoadingScreen([this](const LoadingScreenFrame& frame) {
      frames_.push_back(frame);
      if (onFrame_) onFrame_(frame);
    });
    quality_ = TextureQuality;
  }
  void TearDown() override {
    // After every loaded element is freed, ElementCount must be back at 0, so an element the
    // loader made outside the returned lists shows up as a failure.
    for (const auto& list : lists_) {
      for (const auto& element : *list) element->Free(0);
    }
    EXPECT_EQ(ElementCount, 0);
    SetLoadingScreen(nullptr);
    SetDecodeAheadWorkers(-1);
    // A request to end that a test made must not stop the next test's loads.
    ForgetLoadInterruption();
    platform::Input().Reset();
  }

  // Load sets the worker count for this load: 0 loads one picture after another, and more decodes
  // ahead. frames_ is cleared first so that it holds only this load's frames.
  std::shared_ptr<TElementList> Load(const std::string& folder, int workers, int quality = 3) {
    SetDecodeAheadWorkers(workers);
    frames_.clear();
    auto list = LoadFolderElements(folder, 0, nullptr, quality, 0.0);
    lists_.push_back(list);
    return list;
  }

  // In this file the names compared are bare file names, without their folder.
  static std::vector<std::string> Names(const TElementList& list) {
    std::vector<std::string> names;
    for (const auto& element : list) names.push_back(EntityName(element->sprite));
    return names;
  }
  // One entry per frame, in the order the frames were shown; a file that fails to decode still has
  // one.
  std::vector<std::string> FrameEntries() const {
    std::vector<std::string> entries;
    for (const auto& frame : frames_) entries.push_back(frame.entry);
    return entries;
  }

  testsupport::TempFolder folder_;
  std::vector<LoadingScreenFrame> frames_;
  std::function<void(const LoadingScreenFrame&)> onFrame_;
  std::vector<std::shared_ptr<TElementList>> lists_;
  int quality_ = 3;
};

// Entries are sorted by byte value and a folder is walked at its place in that order. "X.JPG"
// comes before "a.png", and inside "sub", "deeper" comes before "pic.png", so deep.bmp comes
// before pic.png.
TEST_F(FolderLoader, LoadsEveryPictureOfNestedFoldersInSortedOrder) {
  ASSERT_NE(WriteNoisePicture(folder_.Path("X.JPG"), 40, 30, FIF_JPEG), "");
  // The JPEG must be over 2048 bytes, or the size filter would drop it and the expected names
  // would be wrong.
  ASSERT_GT(fs::file_size(folder_.Path("X.JPG")), 2048u);
  folder_.Write("notes.txt", Bytes(5000));
  fs::create_directories(folder_.Path("sub/deeper"));
  WriteNoisePicture(folder_.Path("sub/pic.png"), 32, 32);
  WriteNoisePicture(folder_.Path("sub/deeper/deep.bmp"), 32, 32);
  WriteNoisePicture(folder_.Path("b.gif"), 32, 32, FIF_GIF);
  WriteNoisePicture(folder_.Path("a.png"), 32, 32);

  // The same folder is loaded one by one and then with three decode-ahead workers. lists_ keeps
  // the first list alive, so ElementCount is 5 after the first pass and 10 after the second.
  for (int workers : {0, 3}) {
    SCOPED_TRACE(workers);
    const auto list = Load(folder_.Path(), workers);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"X.JPG", "a.png", "b.gif", "deep.bmp", "pic.png"}));
    ASSERT_EQ(frames_.size(), 5u);
    EXPECT_EQ(frames_[0].folder, folder_.Path());
    // A frame names the folder being walked, here the nested one, and not the folder the load
    // started from.
    EXPECT_EQ(frames_[3].folder, folder_.Path() + "/sub/deeper");
    for (size_t i = 0; i < frames_.size(); ++i) EXPECT_EQ(frames_[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(frames_[0].fraction, 0.0f);
    EXPECT_EQ(ElementCount, static_cast<int>(list->size()) * static_cast<int>(lists_.size()));
  }
}

// Both links lead back into folders already being walked, so without the check the walk would
// never end. Each link is logged under its own path, not under the folder it resolves to.
TEST_F(FolderLoader, WalksAFolderReachedAgainThroughALinkOnlyOnce) {
  fs::create_directories(folder_.Path("sub"));
  WriteNoisePicture(folder_.Path("top.png"), 32, 32);
  WriteNoisePicture(folder_.Path("sub/inner.png"), 32, 32);
  fs::create_directory_symlink(folder_.Path(), folder_.Path("sub/back to top"));
  // The relative target "." resolves to "sub" itself.
  fs::create_directory_symlink(".", folder_.Path("sub/itself"));

  for (int workers : {0, 2}) {
    SCOPED_TRACE(workers);
    testing::internal::CaptureStdout();
    const auto list = Load(folder_.Path(), workers);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"inner.png", "top.png"}));
    EXPECT_NE(log.find("Skipping folder already loaded: " + folder_.Path() + "/sub/back to top"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Skipping folder already loaded: " + folder_.Path() + "/sub/itself"), std::string::npos);
  }
}

TEST_F(FolderLoader, ProgressStaysWithinOneAfterASubFolder) {
  // The sub-folder's bytes are not in the top folder's total, so b.png would show more than 1.
  fs::create_directories(folder_.Path("a"));
  WriteNoisePicture(folder_.Path("a/big.png"), 120, 120);
  WriteNoisePicture(folder_.Path("b.png"), 32, 32);
  // Only big.png's bytes can push the top folder's fraction past 1, so it must be the larger file.
  ASSERT_GT(fs::file_size(folder_.Path("a/big.png")), fs::file_size(folder_.Path("b.png")));

  Load(folder_.Path(), 0);
  ASSERT_EQ(FrameEntries(), (std::vector<std::string>{"big.png", "b.png"}));
  EXPECT_EQ(frames_[0].fraction, 0.0f);
  EXPECT_EQ(frames_[1].fraction, 1.0f);
}

TEST_F(FolderLoader, EscapeOrACloseStopsTheWholeLoadAndIsKept) {
  fs::create_directories(folder_.Path("m"));
  for (const char* name : {"a.png", "m/1.png", "m/2.png", "m/3.png", "z.png"}) {
    WriteNoisePicture(folder_.Path(name), 32, 32);
  }
  // Each end request is tried with 0, 1 and 4 workers. Pictures already decoded ahead must not be
  // added after the request, so all three give the same two pictures.
  for (const testsupport::EndRequest& request : testsupport::kLoadEndRequests) {
    for (int workers : {0, 1, 4}) {
      SCOPED_TRACE(std::string(request.what) + ", workers " + std::to_string(workers));
      // The request is kept after a load, so it is cleared before each round; otherwise every
      // round after the first would stop at once.
      ForgetLoadInterruption();
      platform::Input().Reset();
      onFrame_ = [&request](const LoadingScreenFrame& frame) {
        if (frame.entry == "1.png") request.request();
      };
      testing::internal::CaptureStdout();
      const auto list = Load(folder_.Path(), workers);
      const std::vector<std::string> log = testsupport::LoggedMessages(testing::internal::GetCapturedStdout());
      // The picture being loaded when the request came is the last; the folder above stops too, as
      // the program is about to end.
      EXPECT_EQ(Names(*list), (std::vector<std::string>{"a.png", "1.png"}));
      EXPECT_EQ(FrameEntries(), (std::vector<std::string>{"a.png", "1.png"}));
      // The request's own line is the only message logged, so nothing else is reported for the
      // pictures left out.
      EXPECT_EQ(log, std::vector<std::string>{request.logged});
      EXPECT_TRUE(EndRequestedDuringLoad());
      // Kept for the front end, whose key hit the load took: another load stops at once, silently.
      testing::internal::CaptureStdout();
      EXPECT_TRUE(Load(folder_.Path(), workers)->empty());
      EXPECT_TRUE(testsupport::LoggedMessages(testing::internal::GetCapturedStdout()).empty());
    }
  }
  // From here no frame raises a request, so the Escape pressed before the load is the only one.
  // The load still gives all 5 pictures.
  onFrame_ = nullptr;
  ForgetLoadInterruption();
  platform::Input().Reset();
  // A hit left over from before the load is forgotten when the load starts.
  testsupport::PressEscape();
  EXPECT_EQ(Load(folder_.Path(), 2)->size(), 5u);
  EXPECT_FALSE(EndRequestedDuringLoad());
}

TEST_F(FolderLoader, PictureFilesLeftOutForTheirSizeAreCountedInOneLine) {
  WriteNoisePicture(folder_.Path("kept.png"), 32, 32);
  folder_.Write("tiny.jpg", Bytes(100));
  folder_.Write("notes.txt", Bytes(100));  // not a picture at all: not counted
  fs::create_directories(folder_.Path("camera/raw.jpg"));  // a folder: not counted
  for (const char* name : {"camera/IMG_0001.JPG", "camera/IMG_0002.jpg"}) {
    // 12u << 20 is 12582912 bytes, above the 10485760 limit.
    fs::resize_file(folder_.Write(name, ""), 12u << 20);  // sparse: no 12 MB written
  }
  fs::create_directories(folder_.Path("none"));
  WriteNoisePicture(folder_.Path("none/fine.png"), 32, 32);

  const struct {
    std::string folder;
    std::vector<std::string> names;
    std::vector<std::string> lines;
  } cases[] = {
      {folder_.Path(),
       {"kept.png", "fine.png"},
       {"Skipped 3 picture files in " + folder_.Path() +
        " for their size: a picture file must be over 2048 bytes and under 10 MB"}},
      {folder_.Path("camera"),
       {},
       {"Skipped 2 picture files in " + folder_.Path("camera") +
        " for their size: a picture file must be over 2048 bytes and under 10 MB"}},
      {folder_.Path("none"), {"fine.png"}, {}},
  };
  for (const auto& c : cases) {
    for (int workers : {0, 2}) {
      SCOPED_TRACE(c.folder + ", workers " + std::to_string(workers));
      testing::internal::CaptureStdout();
      const auto list = Load(c.folder, workers);
      std::vector<std::string> lines;
      for (const std::string& message : testsupport::LoggedMessages(testing::internal::GetCapturedStdout())) {
        // A starts-with test: only the "Skipped" lines are compared, as other messages may be
        // logged.
        if (message.rfind("Skipped ", 0) == 0) lines.push_back(message);
      }
      EXPECT_EQ(Names(*list), c.names);
      EXPECT_EQ(lines, c.lines);
    }
  }
}

TEST_F(FolderLoader, ABrokenPictureIsLoggedOnceAndIgnoredAfterwards) {
  WriteNoisePicture(folder_.Path("a.png"), 32, 32);
  // The file is 4003 bytes with a .jpg name, so it passes the size filter and is only dropped when
  // its decoding fails.
  folder_.Write("broken.jpg", std::string("\xFF\xD8\xFF").append(4000, 'x'));
  WriteNoisePicture(folder_.Path("c.png"), 32, 32);
  const std::string broken = folder_.Path() + "/broken.jpg";
  const std::string message = "Failed to load FreeImage with file " + broken + " added to ignore list";

  // The decode-ahead load runs first and logs the failure. The one-by-one load then finds the file
  // on the ignore list and logs nothing.
  for (int workers : {3, 0}) {
    SCOPED_TRACE(workers);
    testing::internal::CaptureStdout();
    const auto list = Load(folder_.Path(), workers);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"a.png", "c.png"}));
    // Logged by the first load only; the broken file still gets its loading-screen frame.
    EXPECT_EQ(log.find(message) != std::string::npos, workers == 3) << log;
    EXPECT_EQ(FrameEntries(), (std::vector<std::string>{"a.png", "broken.jpg", "c.png"}));
  }
  // IgnoreList keeps the full path, and the second load adds no second copy.
  EXPECT_EQ(std::count(IgnoreList.begin(), IgnoreList.end(), broken), 1);
}

TEST_F(FolderLoader, DecodingAheadGivesTheSamePicturesSizesAndFrames) {
  fs::create_directories(folder_.Path("sub"));
  const struct {
    const char* name;
    int width, height;
    FREE_IMAGE_FORMAT format;
  } pictures[] = {
      {"p0.png", 200, 150, FIF_PNG},     {"p1.jpg", 64, 64, FIF_JPEG},      {"p2.png", 150, 220, FIF_PNG},
      {"sub/p3.jpg", 90, 40, FIF_JPEG}, {"sub/p4.png", 300, 300, FIF_PNG}, {"sub/p5.jpg", 33, 77, FIF_JPEG},
  };
  unsigned seed = 0;
  for (const auto& p : pictures) {
    // The pre-increment gives seeds 1 to 6, so each picture has its own noise.
    ASSERT_NE(WriteNoisePicture(folder_.Path(p.name), p.width, p.height, p.format, ++seed), "");
  }
  struct Card {
    std::string name;
    int64_t vram;
    float scaleX, scaleY;
    // The defaulted == compares all four fields, the scales exactly, so decoding ahead must give
    // bit-identical scales.
    bool operator==(const Card&) const = default;
  };
  auto cards = [](const TElementList& list) {
    std::vector<Card> result;
    for (const auto& e : list) result.push_back({EntityName(e->sprite), e->vramsize, e->sprite->scale_x, e->sprite->scale_y});
    return result;
  };
  for (int quality : {0, 3}) {
    SCOPED_TRACE(quality);
    const auto alone = cards(*Load(folder_.Path(), 0, quality));
    // The frames are copied because the next Load clears frames_.
    const auto aloneFrames = frames_;
    const auto ahead = cards(*Load(folder_.Path(), 5, quality));
    ASSERT_EQ(alone.size(), 6u);
    EXPECT_TRUE(alone == ahead);
    ASSERT_EQ(aloneFrames.size(), frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i) {
      EXPECT_EQ(aloneFrames[i].entry, frames_[i].entry);
      EXPECT_EQ(aloneFrames[i].fraction, frames_[i].fraction);
    }
    if (quality == 0) {
      EXPECT_EQ(alone[0].vram, 64 * 64 * 4);  // 200 x 150 stretched to 256 x 256, halved twice
    }
  }
}

}  // namespace
