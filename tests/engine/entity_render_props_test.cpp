// Tests of the entity render properties, which all live in the entity's own brush.
#include "engine/entity.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/pivot.h"
#include "engine/texture.h"
#include "tests/engine/entity_world_fixture.h"

namespace {

using EntityRenderProps = EntityWorld;

// A texture object with a frame count and no GL names: enough for the brush bookkeeping.
std::shared_ptr<TTexture> FakeTexture(int frames) {
  // Only no_frames is set, and that is the value EntityTexture reads to clamp the frame.
  auto texture = std::make_shared<TTexture>();
  texture->no_frames = frames;
  return texture;
}

TEST_F(EntityRenderProps, SettersWriteTheBrush) {
  auto e = Pivot();
  e->EntityColor(255, 128, 0);
  e->EntityAlpha(0.25f);
  e->EntityShininess(0.75f);
  e->EntityBlend(3);
  e->EntityFX(1 | 16);
  e->EntityAutoFade(10, 50);
  // Colour channels are divided by 255, so 255 gives 1.0 and 128 gives about 0.502.
  EXPECT_FLOAT_EQ(e->brush.red, 1.0f);
  EXPECT_FLOAT_EQ(e->brush.green, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(e->brush.blue, 0.0f);
  EXPECT_EQ(e->brush.alpha, 0.25f);
  EXPECT_EQ(e->brush.shine, 0.75f);
  EXPECT_EQ(e->brush.blend, 3);
  // The fx flags are stored as given: 1 | 16 is 17.
  EXPECT_EQ(e->brush.fx, 17);
  EXPECT_EQ(e->auto_fade, 1);
  EXPECT_EQ(e->fade_near, 10.0f);
  EXPECT_EQ(e->fade_far, 50.0f);
}

TEST_F(EntityRenderProps, EntityTextureClampsTheFrameAndCountsLayers) {
  struct Case {
    const char* name;
    int frames, frame, index;
    int expected_frame, expected_layers;
  };
  // With 4 frames, frame 7 clamps to 3 (the last frame) and -1 clamps to 0. The layer count is one
  // more than the highest filled layer, so index 3 gives 4. Index 7 is the last layer that is
  // accepted.
  const Case cases[] = {
      {"frame past the last", 4, 7, 0, 3, 1},
      {"negative frame", 4, -1, 0, 0, 1},
      {"frame in range", 4, 2, 0, 2, 1},
      {"layer 3 of a new brush", 1, 0, 3, 0, 4},
      {"last layer", 2, 1, 7, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = Pivot();
    auto texture = FakeTexture(c.frames);
    e->EntityTexture(texture, c.frame, c.index);
    EXPECT_EQ(e->brush.tex_frame, c.expected_frame);
    EXPECT_EQ(e->brush.no_texs, c.expected_layers);
    EXPECT_EQ(e->brush.tex[c.index], texture);
    // In a fresh brush, the layers below the one that was set stay null.
    for (int layer = 0; layer < c.index; ++layer) EXPECT_EQ(e->brush.tex[layer], nullptr);
  }
}

TEST_F(EntityRenderProps, EntityTextureIgnoresBadLayersAndClearsWithNull) {
  auto e = Pivot();
  auto texture = FakeTexture(1);
  e->EntityTexture(texture, 0, 1);
  // Indices outside 0 to 7 change nothing: the count stays at 2 from the texture on layer 1.
  for (int bad : {-1, 8, 1000}) {
    e->EntityTexture(texture, 0, bad);
    EXPECT_EQ(e->brush.no_texs, 2) << bad;
  }
  // Clearing layer 1 leaves no filled layer at all, since layer 0 was never set, so the count
  // drops to 0, not 1.
  e->EntityTexture(nullptr, 0, 1);
  EXPECT_EQ(e->brush.tex[1], nullptr);
  EXPECT_EQ(e->brush.no_texs, 0);
}

TEST_F(EntityRenderProps, PaintEntityCopiesSettingsButNotTheFrameOrTheObject) {
  auto e = Pivot();
  e->brush.tex_frame = 5;
  TBrush paint;
  // Green 51 becomes 51 / 255 = 0.2.
  paint.BrushColor(0, 51, 255);
  paint.BrushAlpha(0.5f);
  paint.BrushShininess(0.2f);
  paint.BrushBlend(2);
  paint.BrushFX(4);
  paint.name = "paint";
  auto texture = FakeTexture(3);
  // Layer 2 gives the paint a layer count of 3, and that count is copied along with the texture.
  paint.BrushTexture(texture, 2, 2);

  e->PaintEntity(&paint);
  EXPECT_EQ(e->brush.red, 0.0f);
  EXPECT_FLOAT_EQ(e->brush.green, 0.2f);
  EXPECT_EQ(e->brush.alpha, 0.5f);
  EXPECT_EQ(e->brush.shine, 0.2f);
  EXPECT_EQ(e->brush.blend, 2);
  EXPECT_EQ(e->brush.fx, 4);
  EXPECT_EQ(e->brush.name, "paint");
  EXPECT_EQ(e->brush.no_texs, 3);
  EXPECT_EQ(e->brush.tex[2], texture);
  // The frame stays at the entity's own 5, not the paint's 2.
  EXPECT_EQ(e->brush.tex_frame, 5);

  // The entity keeps its own brush: later changes to the paint do not reach it.
  paint.BrushAlpha(1.0f);
  EXPECT_EQ(e->brush.alpha, 0.5f);
  // A null paint leaves the brush as it was.
  e->PaintEntity(nullptr);
  EXPECT_EQ(e->brush.alpha, 0.5f);
}

TEST_F(EntityRenderProps, FreeEntityLetsGoOfTheTextures) {
  auto e = Pivot();
  auto texture = FakeTexture(1);
  e->EntityTexture(texture, 0, 0);
  // Two owners: the local pointer and the entity's brush layer. After FreeEntity, only the local
  // pointer remains.
  EXPECT_EQ(texture.use_count(), 2);
  e->FreeEntity();
  EXPECT_EQ(texture.use_count(), 1);
}

}  // namespace
