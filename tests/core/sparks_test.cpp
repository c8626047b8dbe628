// Tests of the sparks: the template and its fallbacks, bursts, the pointer trail, a spark's lifetime
// and the one-per-frame freeing of finished sparks.
#include "core/sparks.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "core/picture_loading.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "tests/support/temp_folder.h"
#include "tests/core/overlay_world_fixture.h"

namespace {

// Fixture that starts the spark module for each test and seeds the random generator with 7, so the
// random alpha, speed and colour a spark draws repeat from run to run.
class Sparks : public OverlayWorld {
 protected:
  void InitModule() override { InitSparks(); }
  void CreateModule() override { platform::SeedRnd(7); }
  void FreeModule() override { FreeSparks(); }

  // The spark that NewSpark has just appended.
  static TSpark& NewestSpark() { return *SparkList.back(); }
};

// Both an empty path and a path to a missing file must fall back to the built-in picture. A VRAM
// growth of 64 x 64 x 4 bytes shows that the built-in one was used.
TEST_F(Sparks, TemplateComesFromTheBuiltInImageWhenThereIsNoFile) {
  for (const std::string& path : {std::string(), std::string("no such folder/spark.png")}) {
    SCOPED_TRACE(path);
    const int64_t reservedBefore = ReservedVram;
    CreateSparkTemplate(path);
    ASSERT_TRUE(SparkTemplate);
    EXPECT_EQ(GetParent(SparkTemplate), OverlayCamera.get());
    EXPECT_NEAR(EntityZ(SparkTemplate), 20.0f, 1e-4f);
    EXPECT_NEAR(EntityX(SparkTemplate), 0.0f, 1e-4f);
    // The template itself sits 20 units in front of the overlay camera at alpha 0.0001 and blend
    // 3. Copies take the blend from it, as the copy test checks.
    EXPECT_FLOAT_EQ(SparkTemplate->brush.alpha, 0.0001f);
    EXPECT_EQ(SparkTemplate->brush.blend, 3);
    EXPECT_EQ(ReservedVram - reservedBefore, 64 * 64 * 4);  // the built-in spark is 64 x 64
    ASSERT_TRUE(SparkPivot);
    EXPECT_EQ(GetParent(SparkPivot), OverlayCamera.get());
    // Freeing here makes the second pass build its template from nothing, so its VRAM difference
    // counts that pass alone.
    FreeSparks();
  }
}

TEST_F(Sparks, TemplateComesFromTheGivenFile) {
  testsupport::TempFolder folder;
  const std::string path = folder.Path("big spark.png");
  // A 128 x 128 picture tells the given file apart from the 64 x 64 built-in one.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::ReadFileBytes("incbin::Bin/RW.png", bytes));
  folder.Write("big spark.png", bytes);
  const int64_t reservedBefore = ReservedVram;
  CreateSparkTemplate(path);
  ASSERT_TRUE(SparkTemplate);
  // At four bytes per pixel, 128 x 128 x 4 = 65536 bytes are reserved.
  EXPECT_EQ(ReservedVram - reservedBefore, 128 * 128 * 4);
}

// A file that exists but will not decode still yields a template. A burst of count 2 then makes 3
// sparks, each with its own sprite.
TEST_F(Sparks, ASparkFileThatWillNotDecodeFallsBackToTheBuiltInImage) {
  testsupport::TempFolder folder;
  const std::string path = folder.Write("spark.png", std::string("this is not a picture at all"));
  CreateSparkTemplate(path);
  ASSERT_TRUE(SparkTemplate);
  SparkBurst(0.0f, 0.0f, 5.0f, 2, 1.0f);
  EXPECT_EQ(SparkList.size(), 3u);
  for (const auto& spark : SparkList) EXPECT_TRUE(spark->sprite);
}

// With no template nothing is appended. NewSpark, SparkBurst and a direct init (which returns 0)
// all leave the list empty, and UpdateSparks must cope with the empty list.
TEST_F(Sparks, WithoutAnyTemplateNoSparkIsMade) {
  SparkTemplate.reset();
  NewSpark(0.0f, 0.0f, 0.0f, nullptr, 1.0f, 1.0f);
  SparkBurst(0.0f, 0.0f, 0.0f, 25, 1.0f);
  EXPECT_TRUE(SparkList.empty());
  auto spark = std::make_shared<TSpark>();
  EXPECT_EQ(spark->init(0.0f, 0.0f, 0.0f, nullptr, 1.0f, 1.0f), 0);
  EXPECT_TRUE(SparkList.empty());
  UpdateSparks(1.0f);
}

TEST_F(Sparks, BurstMakesCountPlusOneSparks) {
  CreateSparkTemplate("");
  for (const int count : {0, 25}) {
    SparkBurst(1.0f, 2.0f, 3.0f, count, 0.5f);
    // A burst makes count + 1 sparks, so even count 0 makes one. The loop below empties the list
    // from the front and relies on Free taking the spark out of SparkList, so the next count is
    // measured from zero.
    EXPECT_EQ(static_cast<int>(SparkList.size()), count + 1);
    while (!SparkList.empty()) SparkList.front()->Free();
  }
}

// With no template of its own, NewSpark copies SparkTemplate and places the copy unparented at the
// given global point. It scales the copy by the fifth argument and draws a random colour, alpha
// and speed, with the speed multiplied by the sixth argument.
TEST_F(Sparks, ANewSparkIsAPlacedScaledOrderedCopy) {
  CreateSparkTemplate("");
  NewSpark(1.0f, 2.0f, 3.0f, nullptr, 0.5f, 2.0f);
  TSpark& coloured = NewestSpark();
  ASSERT_TRUE(coloured.sprite);
  EXPECT_NE(coloured.sprite, SparkTemplate);
  EXPECT_EQ(GetParent(coloured.sprite), nullptr);
  EXPECT_NEAR(EntityX(coloured.sprite, 1), 1.0f, 1e-4f);
  EXPECT_NEAR(EntityY(coloured.sprite, 1), 2.0f, 1e-4f);
  EXPECT_NEAR(EntityZ(coloured.sprite, 1), 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(coloured.sprite->scale_x, 0.5f);
  EXPECT_FLOAT_EQ(coloured.sprite->scale_y, 0.5f);
  EXPECT_EQ(coloured.sprite->order, -10);
  EXPECT_EQ(coloured.sprite->brush.blend, 3);  // copied from the template
  EXPECT_GE(coloured.alpha, 0.85f);
  EXPECT_LE(coloured.alpha, 1.0f);
  EXPECT_GE(coloured.speed, 0.2f);  // (100 .. 250) / 1000 x 2
  EXPECT_LE(coloured.speed, 0.5f);
  for (const float channel : {coloured.sprite->brush.red, coloured.sprite->brush.green,
                              coloured.sprite->brush.blue}) {
    // The test allows no channel of the random colour below 1/255.
    EXPECT_GE(channel, 1.0f / 255.0f);
    EXPECT_LE(channel, 1.0f);
  }

  // A given template is copied as it is, without a random colour.
  auto plain = CreateSprite();
  NewSpark(0.0f, 0.0f, 0.0f, plain, 1.0f, 1.0f);
  const TSpark& copy = NewestSpark();
  EXPECT_EQ(copy.sprite->brush.red, 1.0f);
  EXPECT_EQ(copy.sprite->brush.green, 1.0f);
  EXPECT_EQ(copy.sprite->brush.blue, 1.0f);
  // The second spark joins the first, since SparkList is not cleared between NewSpark calls.
  EXPECT_EQ(SparkList.size(), 2u);
}

// Update returns 0 while a spark runs and 1 on the update that brings its alpha to 0.01 or below.
// Starting at 0.85 that happens on update 43; starting at 1.0, on update 44.
TEST_F(Sparks, ASparkFinishesOnTheUpdateThatTakesItsAlphaTo001) {
  CreateSparkTemplate("");
  struct Case {
    float startAlpha;
    int finishingUpdate;
  };
  for (const Case& c : {Case{0.85f, 43}, Case{1.0f, 44}}) {
    SCOPED_TRACE(c.startAlpha);
    NewSpark(0.0f, 0.0f, 0.0f, nullptr, 1.0f, 1.0f);
    TSpark& spark = NewestSpark();
    spark.alpha = c.startAlpha;
    const float startZ = EntityZ(spark.sprite, 1);
    // The ASSERT stops the case at the first update that finishes too early and names that update.
    for (int update = 1; update < c.finishingUpdate; ++update) ASSERT_EQ(spark.Update(1.0f), 0) << update;
    const float shownAlpha = spark.sprite->brush.alpha;
    // Each running update copies the spark's alpha onto its sprite's brush.
    EXPECT_FLOAT_EQ(shownAlpha, spark.alpha);
    EXPECT_GT(shownAlpha, 0.01f);
    EXPECT_EQ(spark.Update(1.0f), 1);
    EXPECT_LE(spark.alpha, 0.01f);
    EXPECT_EQ(spark.sprite->brush.alpha, shownAlpha);  // the finishing update leaves the card alone
    // It flew off along its own axis meanwhile.
    const float movedZ = EntityZ(spark.sprite, 1);
    const float moved = std::abs(movedZ - startZ) + std::abs(EntityX(spark.sprite, 1)) +
                        std::abs(EntityY(spark.sprite, 1));
    EXPECT_GT(moved, 0.1f);
    spark.Free();
  }
}

// Three sparks finish on the same update, yet each UpdateSparks call frees only one of them, the
// last finished one in list order. Indices 2, 1 and 0 go in turn while the fourth keeps running.
TEST_F(Sparks, FinishedSparksAreFreedOnePerFrameLastFirst) {
  CreateSparkTemplate("");
  SparkBurst(0.0f, 0.0f, 0.0f, 3, 1.0f);
  ASSERT_EQ(SparkList.size(), 4u);
  // Holding the shared pointers keeps the spark objects readable after UpdateSparks takes them out
  // of SparkList.
  std::vector<std::shared_ptr<TSpark>> sparks(SparkList.begin(), SparkList.end());
  // The first three finish on the next update; the fourth goes on.
  for (int i = 0; i < 3; ++i) sparks[i]->alpha = 0.011f;
  sparks[3]->alpha = 1.0f;

  for (const int freed : {2, 1, 0}) {
    UpdateSparks(1.0f);
    EXPECT_FALSE(Alive(sparks[freed]->sprite.get())) << freed;
    EXPECT_EQ(std::count(SparkList.begin(), SparkList.end(), sparks[freed]), 0) << freed;
    // The sparks before the one just freed are finished too, but they must still be alive.
    for (int other = 0; other < freed; ++other) EXPECT_TRUE(Alive(sparks[other]->sprite.get())) << other;
  }
  EXPECT_EQ(SparkList.size(), 1u);
  EXPECT_EQ(SparkList.front(), sparks[3]);
}

// SparkAtCursor moves SparkPivot to a point in the plane at ScreenFit in front of the overlay
// camera and makes a spark at its global position. For example, mouse (0, 0) gives x = -160 / 240
// x 4 = -2.67 and y = 2, and mouse (160, 120) gives (0, 0).
TEST_F(Sparks, PointerSparksAppearInAPlaneInFrontOfTheOverlayCamera) {
  CreateSparkTemplate("");
  struct Case {
    float mouseX, mouseY;
    float pivotX, pivotY;
  };
  // x: (mx - 160) / 240 x 4; y: 2 at the top, -2 at the bottom.
  for (const Case& c : {Case{160.0f, 120.0f, 0.0f, 0.0f}, Case{0.0f, 0.0f, -160.0f / 240.0f * 4.0f, 2.0f},
                        Case{320.0f, 240.0f, 160.0f / 240.0f * 4.0f, -2.0f}}) {
    SCOPED_TRACE(testing::Message() << c.mouseX << ", " << c.mouseY);
    SparkAtCursor(c.mouseX, c.mouseY);
    EXPECT_NEAR(EntityX(SparkPivot), c.pivotX, 1e-4f);
    EXPECT_NEAR(EntityY(SparkPivot), c.pivotY, 1e-4f);
    EXPECT_NEAR(EntityZ(SparkPivot), ScreenFit, 1e-4f);
    const TSpark& spark = NewestSpark();
    EXPECT_EQ(GetParent(spark.sprite), nullptr);
    EXPECT_NEAR(EntityX(spark.sprite, 1), EntityX(SparkPivot, 1), 1e-3f);
    EXPECT_NEAR(EntityY(spark.sprite, 1), EntityY(SparkPivot, 1), 1e-3f);
    EXPECT_NEAR(EntityZ(spark.sprite, 1), EntityZ(SparkPivot, 1), 1e-3f);
    // Pointer sparks take a fixed scale of 0.3 and a speed of at most 0.25 x 0.03.
    EXPECT_FLOAT_EQ(spark.sprite->scale_x, 0.3f);
    EXPECT_LE(spark.speed, 0.25f * 0.03f + 1e-6f);
  }
  // Each of the three cursor calls left one spark behind.
  EXPECT_EQ(SparkList.size(), 3u);
}

// FreeSparks frees every sprite and the pivot and empties both. The raw pointers are taken
// beforehand so that Alive can check them afterwards.
TEST_F(Sparks, FreeSparksTakesEverySparkAndThePivot) {
  CreateSparkTemplate("");
  SparkBurst(0.0f, 0.0f, 0.0f, 4, 1.0f);
  std::vector<TEntity*> sprites;
  for (const auto& spark : SparkList) sprites.push_back(spark->sprite.get());
  const TEntity* pivot = SparkPivot.get();
  FreeSparks();
  EXPECT_TRUE(SparkList.empty());
  EXPECT_FALSE(SparkPivot);
  EXPECT_FALSE(Alive(pivot));
  for (const TEntity* sprite : sprites) EXPECT_FALSE(Alive(sprite));
  // Nothing is made until the next opening of 3D builds a template again.
  NewSpark(0.0f, 0.0f, 0.0f, nullptr, 1.0f, 1.0f);
  EXPECT_TRUE(SparkList.empty());
}

}  // namespace
