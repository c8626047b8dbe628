// Tests of the touch menus: the column's place, stacks made from element lists, sliding in and out,
// opening and closing by touch, and closing by themselves after a minute in front.
#include "core/menus.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "core/folder_loader.h"
#include "core/picture_loading.h"
#include "engine/engine.h"
#include "platform/graphics.h"
#include "platform/files.h"
#include "platform/pixmap.h"
#include "tests/support/temp_folder.h"
#include "tests/core/overlay_world_fixture.h"

namespace {

// Fixture for the menu module. The base fixture calls InitMenus before the window opens,
// CreateMenuAnchors once the camera rig stands, and FreeMenus in TearDown, so each test starts
// with both anchors and an empty MenuList.
class Menus : public OverlayWorld {
 protected:
  void InitModule() override { InitMenus(); }
  void CreateModule() override { CreateMenuAnchors(); }
  void FreeModule() override { FreeMenus(); }

  // A square picture card named after the menu and its place in the stack.
  static std::shared_ptr<TElement> Card(const std::string& name) {
    // Every byte is 200, so each pixel is a light grey at alpha 200. Only the existence of a 64 x
    // 64 pixmap matters here, not its contents.
    auto pixmap = platform::Pixmap::Create(64, 64, platform::PixelFormat::RGBA8888);
    for (int y = 0; y < 64; ++y) std::memset(pixmap->Row(y), 200, 64 * 4);
    // The sprite takes its proportions from LastPictureWidth and LastPictureHeight when they are
    // set, as PixmapToSprite's test shows. They are set to the pixmap's own sides so every card
    // stays square, whatever an earlier decode left there.
    LastPictureWidth = 64;
    LastPictureHeight = 64;
    auto element = std::make_shared<TElement>();
    if (!element->init(pixmap, name, 0)) return nullptr;
    return element;
  }
  static TList<TElement> Cards(const std::string& menu, int count) {
    TList<TElement> list;
    // Cards are named after the menu plus a 1-based index, e.g. "a1" and "a2" for Menu("a", 2).
    // The list order becomes the stack order, with the first card on top.
    for (int i = 1; i <= count; ++i) list.push_back(Card(menu + std::to_string(i)));
    return list;
  }
  // A menu of count cards, added to the bottom of the column.
  static std::shared_ptr<TMenu> Menu(const std::string& name, int count) {
    auto menu = std::make_shared<TMenu>();
    // init returns 0 for an empty list or a head without a sprite, so a refused menu is never
    // added to the column here.
    if (!menu->init(Cards(name, count))) return nullptr;
    // AddMenu puts the menu at the bottom of the column, one step of 2.25 below the one added
    // before it.
    AddMenu(menu);
    return menu;
  }

  // The window point where the overlay camera shows the entity's centre.
  static std::pair<int, int> OnScreen(const TEntity* entity) {
    // Rendering first brings the scene up to date, so the projection and the later pick both see
    // the same frame.
    RenderWorld();
    CameraProject(OverlayCamera, EntityX(entity, 1), EntityY(entity, 1), EntityZ(entity, 1));
    // Projected coordinates are truncated to whole pixels, the form PickMenu takes.
    return {static_cast<int>(ProjectedX()), static_cast<int>(ProjectedY())};
  }
  static int Touch(const TEntity* entity) {
    const auto [x, y] = OnScreen(entity);
    // PickMenu answers 1 when a menu took the touch and 0 otherwise; the tests below show this for
    // cards, empty space and other entities.
    return PickMenu(x, y);
  }
  static int TouchEmptySpace() {
    RenderWorld();
    // The window centre is far from the top-left column and nothing pickable is there, so this
    // touches empty space.
    return PickMenu(kWidth / 2, kHeight / 2);
  }
  // Frames of delta until the menu's head is at its destination; -1 if it never gets there.
  static int SettleHead(const TMenu& menu, float delta) {
    // 2000 frames is only a cap. A result of 0 means the head was already in place, which is why
    // callers that need real travel assert a result above 0.
    for (int frame = 0; frame < 2000; ++frame) {
      // Only the head is watched: it is the card that leaves the column and comes back.
      if (menu.element->AtDestination()) return frame;
      UpdateMenus(delta);
    }
    return -1;
  }
};

TEST_F(Menus, AnchorsStartAtTheShownPositionInTheTopLeftCorner) {
  // Both anchors start together at the shown place; the base then follows the target when it
  // moves.
  for (const auto& anchor : {MenuTargetAnchor, MenuBaseAnchor}) {
    ASSERT_TRUE(anchor);
    EXPECT_EQ(GetParent(anchor), OverlayCamera.get());
    EXPECT_NEAR(EntityX(anchor), 1.25f - 5.0f * ScreenFitX, 1e-4f);
    EXPECT_NEAR(EntityY(anchor), 8.75f, 1e-4f);
    EXPECT_NEAR(EntityZ(anchor), 5.0f * ScreenFit, 1e-4f);
  }
  // The top card's corner sits a quarter unit inside the screen's top-left corner.
  auto menu = Menu("a", 1);
  ASSERT_TRUE(menu);
  const auto [x, y] = OnScreen(menu->element->sprite.get());
  // In the 320 x 240 window, the card's centre must land in the top-left quarter: x between 0 and
  // 80 and y between 0 and 60 pixels.
  EXPECT_GT(x, 0);
  EXPECT_LT(x, kWidth / 4);
  EXPECT_GT(y, 0);
  EXPECT_LT(y, kHeight / 4);
}

TEST_F(Menus, LoadMenuMakesAStackFromAFolderInItsOrder) {
  SetLoadingScreen([](const LoadingScreenFrame&) {});  // no loading screen between the tests' frames
  testsupport::TempFolder folder;
  // The Menus folder holds two menu folders: tools, which gets three pictures, and empty, which
  // gets only a text file.
  for (const char* sub : {"Menus", "Menus/tools", "Menus/empty"}) {
    ASSERT_TRUE(platform::CreateFolder(folder.Path(sub)));
  }
  std::vector<uint8_t> bytes;
  // The three embedded button pictures are read out of the binary through "incbin::" paths and
  // written as real files, so LoadMenu reads them from disk.
  for (const std::string name : {"RW", "FF", "Exit"}) {
    ASSERT_TRUE(platform::ReadFileBytes("incbin::Bin/" + name + ".png", bytes));
    folder.Write("Menus/tools/" + name + ".png", bytes);
  }
  // A folder with no picture in it gives LoadMenu nothing to build a menu from.
  folder.Write("Menus/empty/notes.txt", std::string("not a picture"));

  // LoadMenu reports on stdout, so its output is captured and searched afterwards.
  testing::internal::CaptureStdout();
  LoadMenu(folder.Path("Menus/empty"));
  // Loading the same folder twice gives two separate menus; a folder already loaded is not
  // refused.
  LoadMenu(folder.Path("Menus/tools"));
  LoadMenu(folder.Path("Menus/tools"));
  const std::string log = testing::internal::GetCapturedStdout();
  // Clears the no-op loading screen set at the start of the test.
  SetLoadingScreen(nullptr);

  EXPECT_NE(log.find("Loading Menu " + folder.Path("Menus/empty")), std::string::npos) << log;
  EXPECT_NE(log.find("Failed to load menu " + folder.Path("Menus/empty")), std::string::npos) << log;
  EXPECT_EQ(log.find("Failed to load menu " + folder.Path("Menus/tools")), std::string::npos) << log;
  // There is one menu per load of tools; the failed empty folder added none.
  ASSERT_EQ(MenuList.size(), 2u);
  // Cards in the loader's (sorted) order, the first on top; the second menu sits below the first.
  const TMenu& menu = *MenuList.front();
  std::vector<std::string> names;
  // The stack is a singly linked chain that runs from the head through childElement and ends at
  // null.
  for (const TElement* card = menu.element.get(); card; card = card->childElement) {
    names.push_back(EntityName(card->sprite));
  }
  // Sorted byte by byte, upper-case E comes before F and F before R, so Exit.png is on top.
  EXPECT_EQ(names, (std::vector<std::string>{"Exit.png", "FF.png", "RW.png"}));
  // The first menu sits at 0 and the second one step of 2.25 below it.
  EXPECT_NEAR(EntityY(MenuList.back()->anchor), -2.25f, 1e-5f);
}

TEST_F(Menus, MenusFormAColumnDownFromTheCorner) {
  // Menu b has two cards, yet c is still only one step below it: the spacing counts menus, not
  // cards.
  std::vector<std::shared_ptr<TMenu>> menus = {Menu("a", 1), Menu("b", 2), Menu("c", 1)};
  ASSERT_EQ(MenuList.size(), 3u);
  // One step of 2.25 per menu, going down from 0 at the base anchor.
  const float expected[] = {0.0f, -2.25f, -4.5f};
  for (size_t i = 0; i < menus.size(); ++i) {
    ASSERT_TRUE(menus[i]);
    EXPECT_EQ(GetParent(menus[i]->anchor), MenuBaseAnchor.get());
    EXPECT_NEAR(EntityX(menus[i]->anchor), 0.0f, 1e-5f);
    EXPECT_NEAR(EntityY(menus[i]->anchor), expected[i], 1e-5f) << i;
    EXPECT_NEAR(EntityZ(menus[i]->anchor), 0.0f, 1e-5f);
  }
}

TEST_F(Menus, InitChainsTheStackInListOrderAndShowsOnlyTheHead) {
  // The cards are kept as raw pointers so each one can be checked after init chains them and again
  // after Free.
  TList<TElement> list = Cards("m", 3);
  std::vector<TElement*> cards;
  for (const auto& card : list) cards.push_back(card.get());
  TMenu menu;
  // init returns 1 on success. This menu is never passed to AddMenu, so it stays out of MenuList.
  ASSERT_EQ(menu.init(list), 1);
  EXPECT_EQ(menu.element.get(), cards[0]);
  EXPECT_EQ(cards[0]->childElement, cards[1]);
  EXPECT_EQ(cards[1]->childElement, cards[2]);
  EXPECT_EQ(cards[2]->childElement, nullptr);
  EXPECT_EQ(GetParent(menu.anchor), MenuBaseAnchor.get());
  // The head's sprite and its destination both start on the menu's anchor with no offset. At rest,
  // the head therefore sits at the anchor and is already at its destination.
  for (const TEntity* hung : {static_cast<TEntity*>(cards[0]->sprite.get()),
                              static_cast<TEntity*>(cards[0]->destination.get())}) {
    EXPECT_EQ(GetParent(hung), menu.anchor.get());
    EXPECT_NEAR(EntityDistance(hung, menu.anchor), 0.0f, 1e-5f);
  }
  // Only the head shows; the cards below it stay hidden until the menu opens.
  EXPECT_FALSE(cards[0]->sprite->Hidden());
  EXPECT_TRUE(cards[1]->sprite->Hidden());
  EXPECT_TRUE(cards[2]->sprite->Hidden());
  // Free releases the sprite of every card, not only the head's.
  menu.Free();
  for (const TElement* card : cards) EXPECT_FALSE(card->sprite);
}

TEST_F(Menus, InitRefusesAnEmptyListOrAHeadWithoutACard) {
  TMenu empty;
  // An empty list and a list whose head has no sprite both give 0.
  EXPECT_EQ(empty.init({}), 0);
  TList<TElement> cardless;
  cardless.push_back(std::make_shared<TElement>());
  TMenu broken;
  EXPECT_EQ(broken.init(cardless), 0);
  // Free is still called on the refused menu, so it must cope with a menu that init left half set
  // up.
  broken.Free();
}

TEST_F(Menus, HidingSlidesTheColumnOverFramesOrJumps) {
  const float shownX = EntityX(MenuBaseAnchor);
  // The hidden place is 2.5 units left of the shown one: the 1.25 offset becomes -1.25.
  const float hiddenX = -1.25f - 5.0f * ScreenFitX;
  // With 0 the column slides: only the target moves now, and the base follows it over later
  // updates.
  HideMenus(0);
  EXPECT_NEAR(EntityX(MenuTargetAnchor), hiddenX, 1e-4f);
  EXPECT_NEAR(EntityX(MenuBaseAnchor), shownX, 1e-4f);
  UpdateMenus(1.0f);
  EXPECT_NEAR(EntityX(MenuBaseAnchor), shownX - 0.25f, 1e-4f);  // a tenth of the 2.5 units
  int frames = 1;
  // The loop runs until the base is within 0.01 of the target. The cap of 1000 frames makes a
  // column that never arrives fail instead of hang.
  while (EntityDistance(MenuBaseAnchor, MenuTargetAnchor) > 0.01f && frames < 1000) {
    UpdateMenus(1.0f);
    ++frames;
  }
  // At a delta of 1, the slide takes more than 20 frames but fewer than 100.
  EXPECT_GT(frames, 20);
  EXPECT_LT(frames, 100);
  const float stopped = EntityX(MenuBaseAnchor);
  // Once the base has arrived, further updates leave it exactly where it stopped.
  for (int i = 0; i < 10; ++i) UpdateMenus(1.0f);
  EXPECT_EQ(EntityX(MenuBaseAnchor), stopped);

  // With 1 the move is immediate: the target and the base jump together.
  ShowMenus(1);
  EXPECT_NEAR(EntityX(MenuTargetAnchor), shownX, 1e-4f);
  EXPECT_NEAR(EntityX(MenuBaseAnchor), shownX, 1e-4f);
  HideMenus(1);
  EXPECT_NEAR(EntityX(MenuBaseAnchor), hiddenX, 1e-4f);
  // Hiding moves the column sideways only; its height stays at 8.75.
  EXPECT_NEAR(EntityY(MenuBaseAnchor), 8.75f, 1e-4f);
}

TEST_F(Menus, TouchOpensAMenuAndEmptySpaceClosesIt) {
  auto menu = Menu("a", 2);
  ASSERT_TRUE(menu);
  TElement& head = *menu->element;
  EXPECT_EQ(Touch(head.sprite.get()), 1);
  EXPECT_EQ(head.active, 1);
  // An open menu gets a minute, 60000 ms, before it closes by itself.
  EXPECT_FLOAT_EQ(head.changeTime, 60000.0f);
  // The open head is drawn in order 0, ahead of the -1 it has at rest.
  EXPECT_EQ(head.sprite->order, 0);
  // The destination moves from the menu's anchor to the overlay camera, so the head travels out of
  // the column.
  EXPECT_EQ(GetParent(head.destination), OverlayCamera.get());
  EXPECT_EQ(AnyMenuActive(), 1);

  // Touching empty space returns 0, yet it still closes the open menu.
  EXPECT_EQ(TouchEmptySpace(), 0);
  EXPECT_EQ(head.active, 0);
  EXPECT_EQ(head.sprite->order, -1);
  // Closing puts the destination back on the anchor with no offset, so the head goes home.
  EXPECT_EQ(GetParent(head.destination), menu->anchor.get());
  EXPECT_NEAR(EntityDistance(head.destination, menu->anchor), 0.0f, 1e-5f);
}

TEST_F(Menus, TouchingACardOfAnOpenMenuKeepsItOpen) {
  auto menu = Menu("a", 2);
  ASSERT_TRUE(menu);
  ASSERT_EQ(Touch(menu->element->sprite.get()), 1);
  // The head is allowed to arrive so that the next card has come out and can be picked.
  SettleHead(*menu, 1.0f);
  TElement& second = *menu->element->childElement;
  ASSERT_EQ(second.active, 1);  // came out beside the head
  EXPECT_EQ(Touch(second.sprite.get()), 1);
  EXPECT_EQ(menu->element->active, 1);
  EXPECT_EQ(second.active, 1);
  // Touching any card of the open menu restarts its one-minute timer.
  EXPECT_FLOAT_EQ(menu->element->changeTime, 60000.0f);  // the minute starts again
}

TEST_F(Menus, AHitOnSomethingThatIsNoMenuLeavesTheMenusOpen) {
  auto menu = Menu("a", 1);
  ASSERT_TRUE(menu);
  ASSERT_EQ(Touch(menu->element->sprite.get()), 1);
  SettleHead(*menu, 1.0f);
  // A second sprite on the overlay camera, made pickable and placed where no menu card is.
  auto other = CreateSprite(OverlayCamera);
  PositionEntity(other, 5.0f, -5.0f, 10.0f);
  EntityPickMode(other, 3, 1);
  const auto [otherX, otherY] = OnScreen(other.get());
  // Confirms that the camera pick really hits the sprite, so a 0 below means PickMenu turned it
  // down rather than the touch missing.
  ASSERT_EQ(CameraPick(OverlayCamera, otherX, otherY), other.get());
  EXPECT_EQ(Touch(other.get()), 0);
  // Unlike a touch on empty space, a hit on something that is not a menu leaves the open menu
  // open.
  EXPECT_EQ(menu->element->active, 1);
}

TEST_F(Menus, OpeningAnotherMenuClosesTheOpenOne) {
  auto first = Menu("a", 1);
  auto second = Menu("b", 1);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(Touch(first->element->sprite.get()), 1);
  SettleHead(*first, 1.0f);
  EXPECT_EQ(Touch(second->element->sprite.get()), 1);
  EXPECT_EQ(first->element->active, 0);
  EXPECT_EQ(second->element->active, 1);
  // The menu that was closed has its destination back on its own anchor.
  EXPECT_EQ(GetParent(first->element->destination), first->anchor.get());
}

TEST_F(Menus, AMenuLeftAloneClosesAfterAMinuteInFront) {
  auto menu = Menu("a", 1);
  ASSERT_TRUE(menu);
  ASSERT_EQ(Touch(menu->element->sprite.get()), 1);
  // A result above 0 means the head really travelled, so the minute is counted from its arrival.
  ASSERT_GT(SettleHead(*menu, 1.0f), 0);
  // Frames of 600 ms: 60000 ms at the destination are 100 of them.
  int frames = 0;
  // The cap of 200 frames is twice the expected count, so a menu that never closes fails instead
  // of looping.
  while (menu->element->active && frames < 200) {
    UpdateMenus(10.0f);
    ++frames;
  }
  // One frame of slack is allowed on either side of 100 for the frame on which the minute runs
  // out.
  EXPECT_GE(frames, 99);
  EXPECT_LE(frames, 101);
  EXPECT_EQ(menu->element->active, 0);
  // Closing by timeout restores draw order -1, the same as closing by touch.
  EXPECT_EQ(menu->element->sprite->order, -1);
}

TEST_F(Menus, AMenuCountsAsActiveUntilItsTopCardIsBack) {
  auto menu = Menu("a", 1);
  ASSERT_TRUE(menu);
  EXPECT_EQ(AnyMenuActive(), 0);
  ASSERT_EQ(Touch(menu->element->sprite.get()), 1);
  SettleHead(*menu, 1.0f);
  // DeactivateMenus closes the open menu without any touch.
  DeactivateMenus();
  EXPECT_EQ(menu->element->active, 0);
  EXPECT_EQ(AnyMenuActive(), 1);  // still on its way back to the column
  // The head needs frames to get back; only then does AnyMenuActive drop to 0.
  ASSERT_GT(SettleHead(*menu, 1.0f), 0);
  EXPECT_EQ(AnyMenuActive(), 0);
}

TEST_F(Menus, FreeTakesEveryMenuAndBothAnchors) {
  auto first = Menu("a", 2);
  auto second = Menu("b", 1);
  ASSERT_TRUE(first && second);
  // Raw pointers are taken before freeing, because FreeMenus resets the shared pointers and Alive
  // looks for these addresses in entity_list.
  const TEntity* card = first->element->childElement->sprite.get();
  const TEntity* base = MenuBaseAnchor.get();
  const TEntity* target = MenuTargetAnchor.get();
  // TearDown calls FreeMenus again afterwards, so a second call on the freed state must be
  // harmless.
  FreeMenus();
  EXPECT_TRUE(MenuList.empty());
  // The menu object lives on through the test's own pointer, but its chain of cards is gone.
  EXPECT_FALSE(first->element);
  // A card below the head is freed as well.
  EXPECT_FALSE(Alive(card));
  EXPECT_FALSE(Alive(base));
  EXPECT_FALSE(Alive(target));
  EXPECT_FALSE(MenuBaseAnchor);
  EXPECT_FALSE(MenuTargetAnchor);
}

}  // namespace
