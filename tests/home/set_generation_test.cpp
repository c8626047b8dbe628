// The Home's sets: how a folder's pictures are cut into batches and named, and the sets generated
// from a real folder, chained behind the root set with the first one on show.
#include "home/set_generation.h"

#include <algorithm>
#include <list>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/image_set.h"
#include "core/set_file.h"
#include "core/set_list.h"
#include "core/shapes.h"
#include "support/gl_test_window.h"
#include "support/log_lines.h"
#include "tests/home/home_show_fixture.h"

namespace {

constexpr int kCircle = 1;       // 7 to 100 pictures a set
constexpr int kWallTrack = 11;   // 4 to 64

std::list<std::string> Files(int count) {
  std::list<std::string> files;
  for (int i = 1; i <= count; ++i) files.push_back("/p/" + std::to_string(i) + ".jpg");
  return files;
}

struct Batch {
  std::string name;
  size_t size;
  bool operator==(const Batch&) const = default;
};
std::vector<Batch> Summary(const std::vector<THomeBatch>& batches) {
  std::vector<Batch> summary;
  for (const THomeBatch& batch : batches) summary.push_back({batch.name, batch.files.size()});
  return summary;
}

// A set's picture entries; each is followed by a NUL, so the split ends in an empty one.
std::vector<std::string> Entries(const TImageSet& set) {
  std::vector<std::string> entries = SplitEntries(set.picturePath);
  EXPECT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(), "");
  if (!entries.empty()) entries.pop_back();
  return entries;
}

void PrintTo(const Batch& batch, std::ostream* out) { *out << batch.name << " (" << batch.size << ")"; }

TEST(CutBatches, BatchesAreFullUpToTheLastWhichIsDroppedBelowTheShapesMinimum) {
  InitShapes();
  const struct {
    int files;
    int shape;
    std::vector<Batch> batches;
  } cases[] = {
      {250, kCircle, {{"Generated set #1", 100}, {"Generated set #2", 100}, {"Generated Set #3", 50}}},
      // The last five are below Circle's seven.
      {205, kCircle, {{"Generated set #1", 100}, {"Generated set #2", 100}}},
      // The last batch is named as the last even when it is full.
      {200, kCircle, {{"Generated set #1", 100}, {"Generated Set #2", 100}}},
      {64, kWallTrack, {{"Generated Set #1", 64}}},
      {7, kCircle, {{"Generated Set #1", 7}}},
      {6, kCircle, {}},
      {0, kWallTrack, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files, shape " + std::to_string(c.shape));
    const std::vector<THomeBatch> batches = CutBatches(Files(c.files), c.shape, 1, nullptr);
    EXPECT_EQ(Summary(batches), c.batches);
    // Nothing lost or repeated, in the order given.
    std::list<std::string> joined;
    for (const THomeBatch& batch : batches) joined.insert(joined.end(), batch.files.begin(), batch.files.end());
    std::list<std::string> expected = Files(c.files);
    expected.resize(joined.size());
    EXPECT_EQ(joined, expected);
  }
}

TEST(CutBatches, NumbersContinueFromTheSetsAlreadyListedAndAStopKeepsWhatWasTaken) {
  InitShapes();
  EXPECT_EQ(Summary(CutBatches(Files(150), kCircle, 4, nullptr)),
            (std::vector<Batch>{{"Generated set #4", 100}, {"Generated Set #5", 50}}));

  // Esc after the 150th file: the files so far make the sets, the rest is not used.
  int taken = 0;
  const auto stopAfter = [&taken](int count) {
    taken = 0;
    return [&taken, count] { return ++taken >= count; };
  };
  EXPECT_EQ(Summary(CutBatches(Files(250), kCircle, 1, stopAfter(150))),
            (std::vector<Batch>{{"Generated set #1", 100}, {"Generated Set #2", 50}}));
  EXPECT_EQ(taken, 150);
  // Stopped five into the second batch: too few for a set of their own.
  EXPECT_EQ(Summary(CutBatches(Files(250), kCircle, 1, stopAfter(105))),
            (std::vector<Batch>{{"Generated set #1", 100}}));
}

class GenerateSetsTest : public HomeShow {};

TEST_F(GenerateSetsTest, AFolderBecomesChainedSetsWithTheFirstOnShow) {
  WritePictures(250);
  Open3D();
  ::testing::internal::CaptureStdout();
  GenerateSets(Pictures(), kCircle, 120);
  const std::string console = ::testing::internal::GetCapturedStdout();
  const std::vector<std::string> log = testsupport::LoggedMessages(console);

  ASSERT_EQ(SetList.size(), 3u);
  std::vector<std::string> names;
  std::multiset<std::string> pictures;
  for (const auto& set : SetList) {
    names.push_back(set->name);
    for (const std::string& entry : Entries(*set)) pictures.insert(entry);
    ASSERT_EQ(set->shapesQue.size(), 1u);
    EXPECT_EQ(set->shapesQue.front()->value, kCircle);
    EXPECT_EQ(set->viewDuration, 120000);
    EXPECT_EQ(set->randomize, 1);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Generated set #1", "Generated set #2", "Generated Set #3"}));
  EXPECT_EQ(Entries(*SetList.front()).size(), 100u);
  EXPECT_EQ(Entries(*SetList.back()).size(), 50u);
  // Every picture of the folder once, by its full path.
  EXPECT_EQ(pictures.size(), 250u);
  EXPECT_EQ(std::set<std::string>(pictures.begin(), pictures.end()).size(), 250u);
  EXPECT_EQ(*pictures.begin(), Pictures() + "/picture 1000.png");

  EXPECT_EQ(RootSet->nextSet, "Generated set #1");
  auto set = SetList.begin();
  EXPECT_EQ((*set)->nextSet, "Generated set #2");
  EXPECT_EQ((*++set)->nextSet, "Generated Set #3");
  EXPECT_EQ((*++set)->nextSet, "");

  // The first set is on show with its pictures, although they lie outside the program's folder.
  ASSERT_NE(CurrentSet, nullptr);
  EXPECT_EQ(CurrentSet, SetList.front());
  EXPECT_EQ(CurrentSet->sprites.size() + CurrentSet->pictures.size(), 100u);
  EXPECT_EQ(testsupport::CountOf(log, "Refused entry " + Pictures() + "/picture 1000.png of set Generated set #1: "
                                            "the name leaves the program's folder"),
            0);

  const std::vector<std::string> wanted = {"Creating sets from " + Pictures(), "Generated 3 sets",
                                           "Loading set display for: Generated set #1"};
  EXPECT_EQ(testsupport::InLogOrder(log, wanted), wanted);
  const auto starts = [&log](const std::string& prefix) {
    return std::count_if(log.begin(), log.end(), [&prefix](const std::string& m) { return m.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(starts("Total Elements: "), 1);
  EXPECT_EQ(starts("Reserved Vram: "), 1);
  EXPECT_EQ(starts("+ Init From Set Loading Time: "), 1);
  // The console's own lines carry no log prefix.
  EXPECT_NE(console.find("\n250 elements\n"), std::string::npos);
  EXPECT_NE(console.find("\n100 elements per set with max 100\n"), std::string::npos);
}

TEST_F(GenerateSetsTest, AFolderWithoutEnoughPicturesMakesNoSetAndNothingOnShow) {
  for (const int pictures : {0, 6}) {
    SCOPED_TRACE(std::to_string(pictures) + " pictures");
    std::filesystem::remove_all(Pictures());
    std::filesystem::create_directories(Pictures());
    WritePictures(pictures);
    Open3D();
    ::testing::internal::CaptureStdout();
    GenerateSets(Pictures(), kCircle, 60);
    const std::vector<std::string> log = testsupport::LoggedMessages(::testing::internal::GetCapturedStdout());
    EXPECT_TRUE(SetList.empty());
    EXPECT_EQ(CurrentSet, nullptr);
    EXPECT_EQ(RootSet->nextSet, "");
    EXPECT_EQ(testsupport::CountOf(log, "Generated 0 sets"), 1);
    StopGraphics();
  }
}

}  // namespace
