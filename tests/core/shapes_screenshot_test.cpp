// Screenshot test: seven picture cards placed in a Circle and rendered at 320 x 240 show up, each in
// its own colour, where the camera projects their destinations.
#include "core/shapes.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/element.h"
#include "core/picture_loading.h"
#include "engine/engine.h"
#include "platform/graphics.h"
#include "platform/pixmap.h"
#include "support/graphics_required.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Full-bright cards of one colour: only filtering at the edges changes a channel, and the centres
// are far from any edge.
constexpr int kChannelTolerance = 12;

struct Rgb {
  int r, g, b;
};

bool Open3D() {
  static bool tried = false;
  if (!tried) {
    tried = true;
    TGlobal::Graphics3D(kWidth, kHeight, 0, 2, 60);
    TTexture::ClearTextureFilters();
  }
  return platform::GraphicsOpen();
}

platform::PixmapRef SolidPicture(Rgb colour) {
  platform::PixmapRef pixmap = platform::Pixmap::Create(16, 16, platform::PixelFormat::RGBA8888);
  for (int y = 0; y < 16; ++y) {
    uint8_t* row = pixmap->Row(y);
    for (int x = 0; x < 16; ++x) {
      row[4 * x + 0] = static_cast<uint8_t>(colour.r);
      row[4 * x + 1] = static_cast<uint8_t>(colour.g);
      row[4 * x + 2] = static_cast<uint8_t>(colour.b);
      row[4 * x + 3] = 255;
    }
  }
  return pixmap;
}

TEST(CircleScreenshot, SevenCardsRenderWhereThePlacementPutsThem) {
  if (!Open3D()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
  InitShapes();

  const Rgb colours[7] = {{230, 30, 30},  {30, 200, 30},  {40, 60, 230}, {230, 220, 30},
                          {30, 220, 220}, {220, 40, 220}, {250, 140, 20}};
  TList<TElement> set;
  for (int i = 0; i < 7; ++i) {
    auto element = std::make_shared<TElement>();
    // The card's aspect comes from the last decoded picture's sides: 4:3, 1 wide and 0.75 high.
    LastPictureWidth = 16;
    LastPictureHeight = 12;
    ASSERT_EQ(element->init(SolidPicture(colours[i]), "card " + std::to_string(i), 0), 1);
    set.push_back(element);
  }
  int index = 0;
  for (const auto& element : set) {
    PlaceElement(element.get(), index++, 1, set);
    element->UpdateStepValues(1);
    ShowEntity(element->sprite);
    element->Update(1.0f, 1);  // snap onto the destination
  }

  // Above and in front of the ring, looking down at its centre: every card's middle is in view
  // and none hides another's.
  auto camera = CreateCamera();
  CameraClsColor(camera, 0, 0, 0);
  PositionEntity(camera, 0, 6, -6);
  auto centre = CreatePivot();
  PointEntity(camera, centre);
  RenderWorld();

  std::vector<uint8_t> rgba;
  ASSERT_TRUE(platform::ReadPixels(0, 0, kWidth, kHeight, rgba));
  index = 0;
  for (const auto& element : set) {
    const Rgb& want = colours[index];
    CameraProject(camera, EntityX(element->destination, 1), EntityY(element->destination, 1),
                  EntityZ(element->destination, 1));
    const int x = static_cast<int>(ProjectedX());
    const int y = static_cast<int>(ProjectedY());
    ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << "card " << index << " at " << x << ", " << y;
    const uint8_t* pixel = &rgba[4 * (static_cast<size_t>(y) * kWidth + x)];
    EXPECT_NEAR(pixel[0], want.r, kChannelTolerance) << "card " << index << " at " << x << ", " << y;
    EXPECT_NEAR(pixel[1], want.g, kChannelTolerance) << "card " << index;
    EXPECT_NEAR(pixel[2], want.b, kChannelTolerance) << "card " << index;
    ++index;
  }

  for (const auto& element : set) element->Free(1);
  FreeEntity(camera);
  FreeEntity(centre);
}

}  // namespace
