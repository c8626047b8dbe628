// Tests of TBrush: creation, setters, texture layers, copies and comparison.
#include "engine/brush.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/engine_state.h"
#include "engine/pivot.h"
#include "engine/surface.h"
#include "engine/texture.h"

namespace {

// Makes a bare texture with only no_frames set, enough for frame clamping and for layer identity.
std::shared_ptr<TTexture> TextureWithFrames(int frames) {
  auto texture = std::make_shared<TTexture>();
  texture->no_frames = frames;
  return texture;
}

// Colour arguments are stored divided by 255, so 51 becomes 0.2. Every other field starts at the
// defaults checked below, with every texture layer empty.
TEST(Brush, CreateBrushStoresColourOver255AndDefaults) {
  struct Case {
    float red, green, blue;
  } cases[] = {{255, 128, 0}, {0, 0, 0}, {255, 255, 255}, {51, 102, 204}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.red << "," << c.green << "," << c.blue);
    std::shared_ptr<TBrush> brush = TBrush::CreateBrush(c.red, c.green, c.blue);
    ASSERT_NE(brush, nullptr);
    EXPECT_FLOAT_EQ(brush->red, c.red / 255.0f);
    EXPECT_FLOAT_EQ(brush->green, c.green / 255.0f);
    EXPECT_FLOAT_EQ(brush->blue, c.blue / 255.0f);
    EXPECT_EQ(brush->alpha, 1.0f);
    EXPECT_EQ(brush->shine, 0.0f);
    EXPECT_EQ(brush->blend, 0);
    EXPECT_EQ(brush->fx, 0);
    EXPECT_EQ(brush->no_texs, 0);
    EXPECT_EQ(brush->tex_frame, 0);
    for (const auto& layer : brush->tex) EXPECT_EQ(layer, nullptr);
  }
  // No arguments: white.
  std::shared_ptr<TBrush> white = TBrush::CreateBrush();
  EXPECT_EQ(white->red, 1.0f);
  EXPECT_EQ(white->green, 1.0f);
  EXPECT_EQ(white->blue, 1.0f);
}

// 51 / 255 = 0.2. The flags 1 | 16 | 32 are stored as the sum, 49.
TEST(Brush, SettersStoreTheirValues) {
  TBrush brush;
  brush.BrushColor(0, 51, 255);
  brush.BrushAlpha(2.5f);  // alpha is deliberately not clamped
  brush.BrushShininess(0.75f);
  brush.BrushBlend(3);
  brush.BrushFX(1 | 16 | 32);
  EXPECT_EQ(brush.red, 0.0f);
  EXPECT_FLOAT_EQ(brush.green, 0.2f);
  EXPECT_EQ(brush.blue, 1.0f);
  EXPECT_EQ(brush.alpha, 2.5f);
  EXPECT_EQ(brush.shine, 0.75f);
  EXPECT_EQ(brush.blend, 3);
  EXPECT_EQ(brush.fx, 49);
  EXPECT_EQ(brush.FreeBrush(), 0);
}

// The frame is clamped to 0 .. frames - 1. With 3 frames, 7 gives 2 and -1 gives 0. A one-frame
// texture always gives 0.
TEST(Brush, TextureFrameIsClampedToTheTexturesFrames) {
  struct Case {
    int frames, frame, expected;
  } cases[] = {{3, 7, 2}, {3, -1, 0}, {3, 1, 1}, {3, 2, 2}, {1, 5, 0}, {4, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, frame " << c.frame);
    TBrush brush;
    brush.BrushTexture(TextureWithFrames(c.frames), c.frame, 0);
    EXPECT_EQ(brush.tex_frame, c.expected);
  }
}

// no_texs is the highest set layer plus one. Layer 3 gives 4 and leaves layers 0 .. 2 empty.
TEST(Brush, TextureLayerCountFollowsTheHighestLayer) {
  TBrush brush;
  auto texture = TextureWithFrames(1);
  brush.BrushTexture(texture, 0, 3);
  EXPECT_EQ(brush.no_texs, 4);
  EXPECT_EQ(brush.tex[3], texture);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(brush.tex[i], nullptr) << "layer " << i;

  // A lower layer does not lower the count.
  brush.BrushTexture(texture, 0, 1);
  EXPECT_EQ(brush.no_texs, 4);
  brush.BrushTexture(texture, 0, 7);
  EXPECT_EQ(brush.no_texs, 8);
}

// Clearing a layer drops the count to one past the highest layer still filled. Clearing layer 2
// skips the empty layer 1 and gives 1, and clearing layer 0 then gives 0.
TEST(Brush, NullTextureEmptiesTheLayer) {
  TBrush brush;
  auto first = TextureWithFrames(1);
  auto third = TextureWithFrames(3);
  brush.BrushTexture(first, 0, 0);
  brush.BrushTexture(third, 2, 2);
  ASSERT_EQ(brush.no_texs, 3);

  brush.BrushTexture(nullptr, 0, 2);
  EXPECT_EQ(brush.tex[2], nullptr);
  EXPECT_EQ(brush.no_texs, 1);
  EXPECT_EQ(brush.tex[0], first);

  brush.BrushTexture(nullptr, 0, 0);
  EXPECT_EQ(brush.tex[0], nullptr);
  EXPECT_EQ(brush.no_texs, 0);
}

// Layers outside 0 .. 7, including one near the int minimum, change nothing, not even tex_frame,
// which stays at the 1 set first.
TEST(Brush, LayerOutsideZeroToSevenIsIgnored) {
  TBrush brush;
  auto texture = TextureWithFrames(4);
  brush.BrushTexture(texture, 1, 0);
  for (int layer : {-1, 8, 100, -2147483647}) {
    SCOPED_TRACE(layer);
    brush.BrushTexture(TextureWithFrames(4), 3, layer);
    EXPECT_EQ(brush.no_texs, 1);
    EXPECT_EQ(brush.tex_frame, 1);
    EXPECT_EQ(brush.tex[0], texture);
    for (int i = 1; i < TBrush::kMaxLayers; ++i) EXPECT_EQ(brush.tex[i], nullptr);
  }
}

// The copy takes every field, including the name, but holds the same texture objects. Later
// changes to the copy's colour or layers leave the original as it was.
TEST(Brush, CopyIsIndependentButSharesTextures) {
  auto texture = TextureWithFrames(3);
  std::shared_ptr<TBrush> original = TBrush::CreateBrush(10, 20, 30);
  original->name = "card";
  original->BrushAlpha(0.5f);
  original->BrushShininess(0.25f);
  original->BrushBlend(3);
  original->BrushFX(4);
  original->BrushTexture(texture, 2, 5);

  std::shared_ptr<TBrush> copy = original->Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_EQ(copy->name, "card");
  EXPECT_EQ(copy->red, original->red);
  EXPECT_EQ(copy->green, original->green);
  EXPECT_EQ(copy->blue, original->blue);
  EXPECT_EQ(copy->alpha, 0.5f);
  EXPECT_EQ(copy->shine, 0.25f);
  EXPECT_EQ(copy->blend, 3);
  EXPECT_EQ(copy->fx, 4);
  EXPECT_EQ(copy->tex_frame, 2);
  EXPECT_EQ(copy->no_texs, 6);
  EXPECT_EQ(copy->tex[5], texture);  // the same object, not a copy of it

  copy->BrushColor(255, 255, 255);
  copy->BrushTexture(nullptr, 0, 5);
  EXPECT_FLOAT_EQ(original->red, 10 / 255.0f);
  EXPECT_EQ(original->tex[5], texture);
  EXPECT_EQ(original->no_texs, 6);

  // A change to the shared texture is seen through both.
  std::shared_ptr<TBrush> second = original->Copy();
  texture->TextureBlend(5);
  EXPECT_EQ(second->tex[5]->blend, 5);
}

// Each case starts from two white brushes, changes one or both, and checks both argument orders.
// The name and tex_frame are not compared. Textures are compared by object, not by content. In the
// different-layers case no_texs is forced to 2 so the counts match and only the layer differs.
TEST(Brush, CompareBrushes) {
  auto shared_texture = TextureWithFrames(2);
  auto equal_looking_texture = TextureWithFrames(2);
  using Change = std::function<void(TBrush&)>;
  const Change same = [](TBrush&) {};
  struct Case {
    const char* what;
    Change change_a, change_b;
    int expected;
  } cases[] = {
      {"identical defaults", same, same, 1},
      {"name is not compared", same, [](TBrush& b) { b.name = "other"; }, 1},
      {"tex_frame is not compared", same, [](TBrush& b) { b.tex_frame = 1; }, 1},
      {"shininess", same, [](TBrush& b) { b.BrushShininess(0.5f); }, 0},
      {"red", same, [](TBrush& b) { b.BrushColor(254, 255, 255); }, 0},
      {"green", same, [](TBrush& b) { b.BrushColor(255, 254, 255); }, 0},
      {"blue", same, [](TBrush& b) { b.BrushColor(255, 255, 254); }, 0},
      {"alpha", same, [](TBrush& b) { b.BrushAlpha(0.999f); }, 0},
      {"blend", same, [](TBrush& b) { b.BrushBlend(1); }, 0},
      {"fx", same, [](TBrush& b) { b.BrushFX(8); }, 0},
      {"texture count", same, [](TBrush& b) { b.no_texs = 1; }, 0},
      {"texture only on one side", same, [&](TBrush& b) { b.tex[4] = shared_texture; }, 0},
      {"the same texture on both", [&](TBrush& a) { a.BrushTexture(shared_texture, 0, 1); },
       [&](TBrush& b) { b.BrushTexture(shared_texture, 0, 1); }, 1},
      {"the same texture on different layers",
       [&](TBrush& a) { a.BrushTexture(shared_texture, 0, 0); a.no_texs = 2; },
       [&](TBrush& b) { b.BrushTexture(shared_texture, 0, 1); }, 0},
      {"another texture object that looks the same",
       [&](TBrush& a) { a.BrushTexture(shared_texture, 0, 0); },
       [&](TBrush& b) { b.BrushTexture(equal_looking_texture, 0, 0); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<TBrush> a = TBrush::CreateBrush(255, 255, 255);
    std::shared_ptr<TBrush> b = TBrush::CreateBrush(255, 255, 255);
    c.change_a(*a);
    c.change_b(*b);
    EXPECT_EQ(TBrush::CompareBrushes(a.get(), b.get()), c.expected);
    EXPECT_EQ(TBrush::CompareBrushes(b.get(), a.get()), c.expected);
  }
}

// Two nulls compare equal, and null against a brush is unequal. Layer 2 holds the same object with
// frames 0 and 2, and that still compares equal.
TEST(Brush, CompareBrushesWithNullsAndSharedTextures) {
  TBrush brush;
  EXPECT_EQ(TBrush::CompareBrushes(nullptr, nullptr), 1);
  EXPECT_EQ(TBrush::CompareBrushes(&brush, nullptr), 0);
  EXPECT_EQ(TBrush::CompareBrushes(nullptr, &brush), 0);

  auto texture = TextureWithFrames(3);
  TBrush a, b;
  a.BrushTexture(texture, 0, 2);
  b.BrushTexture(texture, 2, 2);  // another frame of the same texture
  EXPECT_EQ(TBrush::CompareBrushes(&a, &b), 1);
  b.BrushTexture(TextureWithFrames(3), 0, 2);
  EXPECT_EQ(TBrush::CompareBrushes(&a, &b), 0);
}

// The engine module is initialised before a pivot is created. EntityTexture(texture, 1, 2) puts
// frame 1 on layer 2. Each GetEntityBrush call returns a new brush that compares equal to the
// entity's own but is a separate object, so changing it leaves the pivot as it was. A null entity
// gives null.
TEST(Brush, GetEntityBrushHandsOutAFreshCopy) {
  InitEngineModule();
  std::shared_ptr<TPivot> pivot = TPivot::CreatePivot(nullptr);
  auto texture = TextureWithFrames(2);
  pivot->EntityColor(255, 0, 0);
  pivot->EntityTexture(texture, 1, 2);

  std::shared_ptr<TBrush> first = TBrush::GetEntityBrush(pivot.get());
  std::shared_ptr<TBrush> second = TBrush::GetEntityBrush(pivot.get());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(first.get(), &pivot->brush);
  EXPECT_EQ(first->red, 1.0f);
  EXPECT_EQ(first->green, 0.0f);
  EXPECT_EQ(first->tex[2], texture);
  EXPECT_EQ(first->tex_frame, 1);
  EXPECT_EQ(TBrush::CompareBrushes(first.get(), &pivot->brush), 1);

  first->BrushColor(0, 0, 255);
  first->BrushTexture(nullptr, 0, 2);
  EXPECT_EQ(pivot->brush.red, 1.0f);
  EXPECT_EQ(pivot->brush.tex[2], texture);

  EXPECT_EQ(TBrush::GetEntityBrush(nullptr), nullptr);
  pivot->FreeEntity();
}

// PaintSurface keeps its own copy of the brush's values, so recolouring paint afterwards does not
// reach the surface. The texture object is shared, so its blend change does.
TEST(Brush, SurfaceBrushIsAValueOfItsOwn) {
  TSurface surface;
  auto texture = TextureWithFrames(3);
  std::shared_ptr<TBrush> paint = TBrush::CreateBrush(0, 255, 0);
  paint->BrushTexture(texture, 2, 0);
  surface.PaintSurface(paint.get());

  // Changing the brush after painting leaves the surface alone; a shared texture is shared.
  paint->BrushColor(255, 255, 255);
  texture->TextureBlend(3);
  std::shared_ptr<TBrush> first = TBrush::GetSurfaceBrush(&surface);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->red, 0.0f);
  EXPECT_EQ(first->green, 1.0f);
  EXPECT_EQ(first->tex[0], texture);
  EXPECT_EQ(first->tex[0]->blend, 3);

  // Every call hands out a new object, and changing it changes nothing else.
  std::shared_ptr<TBrush> second = TBrush::GetSurfaceBrush(&surface);
  EXPECT_NE(first, second);
  first->BrushAlpha(0.25f);
  EXPECT_EQ(surface.brush.alpha, 1.0f);
  EXPECT_EQ(second->alpha, 1.0f);

  EXPECT_EQ(TBrush::GetSurfaceBrush(nullptr), nullptr);
}

// A file that cannot be loaded still gives a white brush with one layer, but that layer is empty
// and no texture is added to texture_list.
TEST(Brush, LoadBrushOfAMissingFileHasAnEmptyLayer) {
  InitEngineModule();
  const size_t cached = texture_list.size();
  std::shared_ptr<TBrush> brush = TBrush::LoadBrush("no/such/folder/nothing_here.png", 1, 2.0f, 3.0f);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->tex[0], nullptr);
  EXPECT_EQ(brush->no_texs, 1);
  EXPECT_EQ(brush->red, 1.0f);
  EXPECT_EQ(texture_list.size(), cached);
}

}  // namespace
