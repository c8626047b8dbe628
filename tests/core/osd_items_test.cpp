// Tests of the on-screen buttons: making them, their fades, finding them by id and by screen point
// through the overlay camera, and freeing them.
#include "core/osd_items.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "engine/engine.h"
#include "platform/graphics.h"
#include "tests/core/overlay_world_fixture.h"

namespace {

// Fixture for the on-screen buttons. InitOSDItems runs before the window opens, CreateOSDAnchor
// once the camera rig stands, and FreeOSDItems in TearDown.
class OSDItems : public OverlayWorld {
 protected:
  void InitModule() override { InitOSDItems(); }
  void CreateModule() override { CreateOSDAnchor(); }
  void FreeModule() override { FreeOSDItems(); }

  // A button faded fully in, in front of the overlay camera's centre unless moved.
  static std::shared_ptr<TOSDITem> ShownButton(int id) {
    auto item = CreateOSDItem("incbin::Bin/Exit.png", id);
    if (!item) return nullptr;
    // One update with alphaChange 1 takes alpha to its ceiling of 0.99 in a single step, so the
    // button is shown at once.
    item->alphaChange = 1.0f;
    item->Update(1.0f);
    return item;
  }
};

TEST_F(OSDItems, AnchorHangsInFrontOfTheOverlayCamera) {
  ASSERT_TRUE(OSDAnchor);
  EXPECT_EQ(GetParent(OSDAnchor), OverlayCamera.get());
  // The anchor sits OSDDepth, scaled by ScreenFit, in front of the camera and centred across it.
  EXPECT_NEAR(EntityZ(OSDAnchor), OSDDepth * ScreenFit, 1e-4f);
  EXPECT_NEAR(EntityX(OSDAnchor), 0.0f, 1e-4f);
}

TEST_F(OSDItems, ANewButtonIsHiddenPickableAndListed) {
  // The count is taken first, so only this button's reservation is measured.
  const int64_t reservedBefore = ReservedVram;
  auto item = CreateOSDItem("incbin::Bin/RW.png", 2);
  ASSERT_TRUE(item);
  EXPECT_EQ(OSDItemList.size(), 1u);
  EXPECT_EQ(OSDItemList.front(), item);
  EXPECT_EQ(item->id, 2);
  EXPECT_EQ(item->alpha, 0.0f);
  EXPECT_EQ(item->alphaChange, 0.0f);
  ASSERT_TRUE(item->sprite);
  EXPECT_EQ(GetParent(item->sprite), OSDAnchor.get());
  // RW.png reserves 128 x 128 pixels at 4 bytes each, 65536 bytes.
  EXPECT_EQ(ReservedVram - reservedBefore, 128 * 128 * 4);
  // A new button starts invisible: hidden, with alpha 0 and no fade running.
  EXPECT_TRUE(item->sprite->Hidden());
  EXPECT_EQ(item->sprite->order, -5);
  EXPECT_EQ(item->sprite->brush.alpha, 0.0f);
  EXPECT_EQ(item->sprite->brush.fx, 1);
  EXPECT_EQ(item->sprite->pick_mode, 3);
  EXPECT_EQ(item->sprite->obscurer, 1);
  // The pick box is centred on the sprite and matches its size. It spans -scale to +scale on both
  // axes and is only 0.01 deep.
  EXPECT_FLOAT_EQ(item->sprite->box_x, -item->sprite->scale_x);
  EXPECT_FLOAT_EQ(item->sprite->box_y, -item->sprite->scale_y);
  EXPECT_FLOAT_EQ(item->sprite->box_w, 2.0f * item->sprite->scale_x);
  EXPECT_FLOAT_EQ(item->sprite->box_h, 2.0f * item->sprite->scale_y);
  EXPECT_FLOAT_EQ(item->sprite->box_d, 0.01f);
}

TEST_F(OSDItems, AButtonWhoseImageCannotBeLoadedIsNotMade) {
  // A path that cannot be loaded gives nullptr, and nothing joins OSDItemList.
  EXPECT_FALSE(CreateOSDItem("no such folder/button.png", 1));
  EXPECT_TRUE(OSDItemList.empty());
}

TEST_F(OSDItems, FadesStepByAlphaChangeAndStopByThemselves) {
  auto item = CreateOSDItem("incbin::Bin/FF.png", 1);
  ASSERT_TRUE(item);
  // In at 0.1 per update: 0.1, 0.2 ... the tenth update reaches 0.99 and stops there.
  item->alphaChange = 0.1f;
  for (int update = 1; update < 10; ++update) {
    UpdateOSDItems(1.0f);
    // A tolerance is needed because adding 0.1 repeatedly is not exact in float.
    EXPECT_NEAR(item->alpha, 0.1f * update, 1e-5f) << update;
    // The sprite shows as soon as alpha rises above 0, that is, from the first update.
    EXPECT_FALSE(item->sprite->Hidden());
  }
  UpdateOSDItems(1.0f);
  // The tenth step would give 1.0. Alpha stops at the 0.99 ceiling instead, and alphaChange is
  // cleared so the fade ends.
  EXPECT_EQ(item->alpha, 0.99f);
  EXPECT_EQ(item->alphaChange, 0.0f);
  EXPECT_EQ(item->sprite->brush.alpha, 0.99f);
  UpdateOSDItems(1.0f);
  EXPECT_EQ(item->alpha, 0.99f);

  // Out at 0.05 per update: still shown after 19, hidden at exactly 0 on the twentieth.
  item->alphaChange = -0.05f;
  // Starting from 0.99, nineteen steps of 0.05 leave 0.04, still above 0.
  for (int update = 1; update < 20; ++update) {
    UpdateOSDItems(1.0f);
    EXPECT_GT(item->alpha, 0.0f) << update;
    EXPECT_FALSE(item->sprite->Hidden()) << update;
  }
  // The twentieth step would give -0.01. Alpha stops at exactly 0, the fade ends and the sprite is
  // hidden.
  UpdateOSDItems(1.0f);
  EXPECT_EQ(item->alpha, 0.0f);
  EXPECT_EQ(item->alphaChange, 0.0f);
  EXPECT_TRUE(item->sprite->Hidden());
  EXPECT_EQ(item->sprite->brush.alpha, 0.0f);
}

TEST_F(OSDItems, PickFindsTheShownButtonUnderThePointThroughTheOverlayCamera) {
  auto centre = ShownButton(3);
  auto moved = ShownButton(4);
  ASSERT_TRUE(centre && moved);
  // The second one off to the right, where the overlay camera shows it.
  MoveEntity(moved->sprite, 4.0f, 0.0f, 0.0f);
  // Rendered first so that the projection uses the moved sprite's new place.
  RenderWorld();
  CameraProject(OverlayCamera, EntityX(moved->sprite, 1), EntityY(moved->sprite, 1),
                EntityZ(moved->sprite, 1));
  const int movedX = static_cast<int>(ProjectedX());
  const int movedY = static_cast<int>(ProjectedY());
  // The second button must be far enough right of centre (more than 180 of 320 pixels) that the
  // two buttons do not overlap, yet still inside the window.
  ASSERT_GT(movedX, kWidth / 2 + 20);
  ASSERT_LT(movedX, kWidth);

  EXPECT_EQ(PickOSDItem(kWidth / 2, kHeight / 2), centre.get());
  EXPECT_EQ(PickOSDItem(movedX, movedY), moved.get());
  // The top-left corner and the middle of the bottom edge have no button.
  EXPECT_EQ(PickOSDItem(5, 5), nullptr);
  EXPECT_EQ(PickOSDItem(kWidth / 2, kHeight - 5), nullptr);

  // Faded out, the button can no longer be touched, but is still found by its id.
  centre->alphaChange = -1.0f;
  centre->Update(1.0f);
  RenderWorld();
  EXPECT_EQ(PickOSDItem(kWidth / 2, kHeight / 2), nullptr);
  EXPECT_EQ(FindOSDItem(3), centre.get());
}

TEST_F(OSDItems, PickIgnoresOtherEntitiesOnTheOverlayCamera) {
  auto item = ShownButton(1);
  ASSERT_TRUE(item);
  // The button is hidden so that only the other sprite can be hit.
  HideEntity(item->sprite);
  // Something else pickable where the button would be.
  auto other = CreateSprite(OSDAnchor);
  EntityPickMode(other, 3, 1);
  RenderWorld();
  // Confirms that the camera does hit the other sprite at the centre. The nullptr below therefore
  // comes from PickOSDItem passing over entities that are not buttons.
  ASSERT_EQ(CameraPick(OverlayCamera, kWidth / 2.0f, kHeight / 2.0f), other.get());
  EXPECT_EQ(PickOSDItem(kWidth / 2, kHeight / 2), nullptr);
}

TEST_F(OSDItems, FindReturnsTheFirstButtonWithTheId) {
  auto first = CreateOSDItem("incbin::Bin/RW.png", 7);
  auto second = CreateOSDItem("incbin::Bin/FF.png", 7);
  auto other = CreateOSDItem("incbin::Bin/Exit.png", 8);
  ASSERT_TRUE(first && second && other);
  // With a shared id, the button created earlier is returned.
  EXPECT_EQ(FindOSDItem(7), first.get());
  EXPECT_EQ(FindOSDItem(8), other.get());
  EXPECT_EQ(FindOSDItem(9), nullptr);
}

TEST_F(OSDItems, FreeTakesEveryButtonThenTheAnchor) {
  auto first = CreateOSDItem("incbin::Bin/RW.png", 1);
  auto second = CreateOSDItem("incbin::Bin/FF.png", 2);
  ASSERT_TRUE(first && second);
  // Kept as a raw pointer because FreeOSDItems resets OSDAnchor.
  const TEntity* anchor = OSDAnchor.get();
  // TearDown runs FreeOSDItems again after this, so freeing an already emptied module must be
  // harmless.
  FreeOSDItems();
  EXPECT_TRUE(OSDItemList.empty());
  EXPECT_FALSE(OSDAnchor);
  EXPECT_FALSE(Alive(anchor));
  // Buttons the test still holds are emptied: each id is set to 0 and each sprite freed.
  for (const auto& item : {first, second}) {
    EXPECT_EQ(item->id, 0);
    EXPECT_FALSE(Alive(item->sprite.get()));
  }
  EXPECT_EQ(FindOSDItem(1), nullptr);
}

}  // namespace
