// Tests of the picture element: motion, fade, scale, stay countdown, stacks and their touch states.
#include "core/element.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "core/picture_loading.h"
#include "engine/engine.h"
#include "platform/pixmap.h"
#include "support/gl_test_window.h"
#include "tests/engine/entity_world_fixture.h"

namespace {

// Elements built by hand from a sprite and a pivot, as init makes them but without a texture, in a
// world that is emptied before and after every test.
class ElementWorld : public EntityWorld {
 protected:
  void SetUp() override {
    InitElements();
    EntityWorld::SetUp();
  }

  // Default scale 1 x 0.75 matches the landscape card init makes from a 4:3 picture. The
  // destination is a fresh pivot at the origin with no parent, and stepDistance stays 0 until
  // UpdateStepValues runs. owned_ keeps every element alive for the whole test, because Link joins
  // elements by raw pointer.
  std::shared_ptr<TElement> Card(const std::string& name, float scaleX = 1.0f, float scaleY = 0.75f) {
    auto element = std::make_shared<TElement>();
    element->sprite = CreateSprite();
    ScaleSprite(element->sprite, scaleX, scaleY);
    NameEntity(element->sprite, name);
    SpriteViewMode(element->sprite, 2);
    element->destination = CreatePivot();
    owned_.push_back(element);
    return element;
  }

  // a above b above c, linked as the pool links them.
  static void Link(TElement& parent, TElement& child) {
    // Both directions are set: a parent's Update reaches its child only while the child's
    // parentElement still names that parent.
    parent.childElement = &child;
    child.parentElement = &parent;
  }

  // Reads the brush alpha the entity is drawn with, which the fade expectations compare with the
  // element's own alpha field.
  static float SpriteAlpha(const TElement& element) { return GetEntityBrush(element.sprite)->alpha; }

  std::vector<std::shared_ptr<TElement>> owned_;
};

// --- Motion ---------------------------------------------------------------------------------------

TEST_F(ElementWorld, StepStartsAtMostTwoHundredthsAndGrowsByFivePercentPlusTwoHundredths) {
  auto card = Card("a");
  PositionEntity(card->destination, 0, 0, 10);
  // Records the leg: the card sits at the origin, 10 away from its destination.
  card->UpdateStepValues(1);

  // lastMoveSpeed starts at 0, so the step is 0 × 1.05 + 0.02 = 0.02, well below both the cap of 1
  // and 5 % of the distance (0.5).
  card->Update(1.0f, 0);
  EXPECT_FLOAT_EQ(card->lastMoveSpeed, 0.02f);
  EXPECT_NEAR(EntityZ(card->sprite), 0.02f, 1e-5f);

  card->Update(2.0f, 0);  // the step is per unit of delta
  EXPECT_FLOAT_EQ(card->lastMoveSpeed, 0.02f * 1.05f + 0.02f);
  // The card moves delta × step: 0.02 + 2 × 0.041 = 0.102.
  EXPECT_NEAR(EntityZ(card->sprite), 0.02f + 2.0f * (0.02f * 1.05f + 0.02f), 1e-5f);
}

TEST_F(ElementWorld, StepIsCappedAtOneAndFollowsFivePercentOfTheDistance) {
  auto card = Card("a");
  PositionEntity(card->destination, 100, 0, 0);
  card->UpdateStepValues(1);
  // A last speed of 5 would grow to 5.27; 5 % of the 100 left is 5, so only the cap of 1 limits
  // it.
  card->lastMoveSpeed = 5.0f;
  card->Update(1.0f, 0);
  EXPECT_FLOAT_EQ(card->lastMoveSpeed, 1.0f);
  EXPECT_NEAR(EntityX(card->sprite), 1.0f, 1e-4f);

  PositionEntity(card->destination, 3, 0, 0);  // 2 away, below the bound: 5 % of the distance
  // Moving the destination needs a fresh leg; the card, now at x = 1, is 2 from x = 3, and the
  // grown step 1 × 1.05 + 0.02 is cut to 0.05 × 2 = 0.1.
  card->UpdateStepValues(1);
  card->Update(1.0f, 0);
  EXPECT_NEAR(card->lastMoveSpeed, 0.05f * 2.0f, 1e-5f);
}

TEST_F(ElementWorld, CardTurnsLinearlyWithTheShareOfTheLegCovered) {
  auto card = Card("a");
  PositionEntity(card->destination, 0, 0, 10);
  RotateEntity(card->destination, 0, 90, 0);
  card->UpdateStepValues(1);
  // The leg length is taken from the sprite's place when the leg is recorded and stays fixed while
  // the card moves.
  EXPECT_FLOAT_EQ(card->stepDistance, 10.0f);

  card->Update(1.0f, 0);  // measured before the move: nothing covered yet
  EXPECT_NEAR(EntityYaw(card->sprite), 0.0f, 1e-4f);
  card->Update(1.0f, 0);  // 0.02 of 10 covered
  // 0.002 of the 90-degree turn is 0.18 degrees: the yaw blends start and target by the share of
  // the leg covered.
  EXPECT_NEAR(EntityYaw(card->sprite), 90.0f * 0.002f, 1e-3f);

  // Bounded at 1000 frames so a card that never settles fails the expectations instead of looping;
  // 0.001 is the same distance under which Update stops moving the card.
  for (int frame = 0; frame < 1000 && EntityDistance(card->sprite, card->destination) > 0.001f; ++frame) {
    card->Update(1.0f, 0);
  }
  EXPECT_LE(EntityDistance(card->sprite, card->destination), 0.001f);
  EXPECT_NEAR(EntityYaw(card->sprite), 90.0f, 0.05f);
  EXPECT_NEAR(EntityZ(card->sprite), 10.0f, 0.001f);
}

TEST_F(ElementWorld, CardWithinAThousandthIsNeitherMovedNorTurned) {
  auto card = Card("a");
  PositionEntity(card->destination, 0, 0, 0.0009f);
  RotateEntity(card->destination, 0, 45, 0);
  card->UpdateStepValues(1);
  card->Update(1.0f, 0);
  // Exact comparisons: below 0.001 Update writes neither position, rotation nor speed.
  EXPECT_EQ(EntityZ(card->sprite), 0.0f);
  EXPECT_EQ(EntityYaw(card->sprite), 0.0f);
  EXPECT_EQ(card->lastMoveSpeed, 0.0f);
}

TEST_F(ElementWorld, LegWithoutStepDistanceTurnsStraightToTheDestination) {
  // stepDistance 0 (no UpdateStepValues since the destination moved) would divide by zero.
  auto card = Card("a");
  PositionEntity(card->destination, 0, 0, 5);
  RotateEntity(card->destination, 10, 60, 20);
  // Card never records a leg, so this guards the zero stepDistance the case depends on.
  ASSERT_EQ(card->stepDistance, 0.0f);
  card->Update(1.0f, 0);
  EXPECT_FLOAT_EQ(EntityPitch(card->sprite), 10.0f);
  EXPECT_FLOAT_EQ(EntityYaw(card->sprite), 60.0f);
  EXPECT_FLOAT_EQ(EntityRoll(card->sprite), 20.0f);
  // With no leg to divide by, the rotation is copied whole, while the move must still give a
  // finite position.
  EXPECT_TRUE(std::isfinite(EntityX(card->sprite)));
}

TEST_F(ElementWorld, MovingCardEndsUnderItsDestinationsParent) {
  auto card = Card("a");
  auto holder = CreatePivot();
  PositionEntity(holder, 3, 0, 0);
  EntityParent(card->destination, holder, 0);
  PositionEntity(card->destination, 0, 0, 4);
  card->UpdateStepValues(1);
  // UpdateStepValues already hangs the sprite on the holder; the sprite keeps its world place, 5
  // from the destination at world (3, 0, 4).
  EXPECT_EQ(GetParent(card->sprite), holder.get());
  card->Update(1.0f, 0);
  EXPECT_EQ(GetParent(card->sprite), holder.get());
  // One first step of 0.02 leaves 5 - 0.02; had the sprite kept its local origin instead of its
  // world one, it would start 4 away.
  EXPECT_NEAR(EntityDistance(card->sprite, card->destination), 5.0f - 0.02f, 1e-4f);
}

TEST_F(ElementWorld, SnapPutsTheCardAtTheDestinationsLocalPlacement) {
  auto card = Card("a");
  PositionEntity(card->destination, 1, 2, 3);
  RotateEntity(card->destination, 0, 30, 0);
  // A second argument of 1 skips stepping: no leg is recorded, yet the card lands on the
  // destination with its yaw.
  card->Update(1.0f, 1);
  EXPECT_LE(EntityDistance(card->sprite, card->destination), 0.001f);
  EXPECT_FLOAT_EQ(EntityYaw(card->sprite), 30.0f);
}

TEST_F(ElementWorld, UpdateStepValuesKeepsTheWorldTurnAndWrapsTheLocalAngles) {
  auto card = Card("a");
  RotateEntity(card->sprite, 0, 30, 0);
  auto holder = CreatePivot();
  RotateEntity(holder, 0, 90, 0);
  PositionEntity(holder, 5, 0, 0);
  EntityParent(card->destination, holder, 0);
  RotateEntity(card->destination, 0, 400, 0);

  // The sprite's world yaw stays 30 after it joins the holder turned 90, so its local starting yaw
  // is 30 - 90 = -60; the destination's 400 wraps to 40, and the leg is 5, the holder's offset
  // from the sprite at the origin.
  card->UpdateStepValues(1);
  EXPECT_EQ(GetParent(card->sprite), holder.get());
  EXPECT_NEAR(EntityYaw(card->sprite, 1), 30.0f, 1.0f);
  EXPECT_NEAR(card->yawStart, -60.0f, 1.0f);
  EXPECT_FLOAT_EQ(EntityYaw(card->destination), 40.0f);
  EXPECT_FLOAT_EQ(card->stepDistance, 5.0f);
}

// --- Fade, scale and stay --------------------------------------------------------------------------

TEST_F(ElementWorld, FadeClampsAndWritesTheEntityAlpha) {
  struct Case {
    float start, change, delta, expected;
  };
  // Alpha moves by change × delta and is clamped to 0..0.99: 0.5 + 0.1 × 2 = 0.7, 0.95 + 0.1 =
  // 1.05 clamps to 0.99, 0.2 - 0.3 clamps to 0, 0.5 - 0.1 × 0.5 = 0.45, and a zero change leaves
  // 0.3.
  const Case cases[] = {
      {0.5f, 0.1f, 2.0f, 0.7f},  {0.95f, 0.1f, 1.0f, 0.99f}, {0.2f, -0.3f, 1.0f, 0.0f},
      {0.5f, -0.1f, 0.5f, 0.45f}, {0.3f, 0.0f, 1.0f, 0.3f},
  };
  for (const Case& c : cases) {
    auto card = Card("a");
    card->alpha = c.start;
    // The brush starts at the same alpha so the later check shows what Update wrote.
    EntityAlpha(card->sprite, c.start);
    card->alphaChange = c.change;
    card->Update(c.delta, 0);
    EXPECT_FLOAT_EQ(card->alpha, c.expected) << c.start << " by " << c.change;
    EXPECT_FLOAT_EQ(SpriteAlpha(*card), c.expected);
    // Reaching a clamp does not reset alphaChange.
    EXPECT_EQ(card->alphaChange, c.change);
  }
}

TEST_F(ElementWorld, BackgroundArrivesWhenItsFadeReachesTheClamp) {
  auto card = Card("back");
  card->background = 1;
  // Backgrounds carry no destination pivot, as init leaves it null for them, so here arrival
  // follows the fade.
  card->destination = nullptr;
  card->alpha = 0.0f;
  card->alphaChange = 0.07f;  // 0.07 steps never land on 0.99 by themselves: only the clamp gets there
  int frames = 0;
  while (card->AtDestination() == 0 && frames < 100) {
    card->Update(1.0f, 0);
    ++frames;
  }
  EXPECT_EQ(card->AtDestination(), 1);
  // Fourteen steps reach 0.98; the fifteenth would give 1.05 and is clamped to 0.99, which counts
  // as arrived.
  EXPECT_EQ(frames, 15);

  card->alphaChange = -0.07f;
  // Turning the change downward makes the full alpha count as not arrived at once.
  EXPECT_EQ(card->AtDestination(), 0);
  for (frames = 0; card->AtDestination() == 0 && frames < 100; ++frames) card->Update(1.0f, 0);
  EXPECT_EQ(card->alpha, 0.0f);
  // From 0.99, fourteen steps leave about 0.01 and the fifteenth clamps to 0.
  EXPECT_EQ(frames, 15);

  card->alphaChange = 0.0f;
  card->alpha = 0.5f;
  // With no change, any alpha counts as arrived.
  EXPECT_EQ(card->AtDestination(), 1);
}

TEST_F(ElementWorld, ScaleApproachesItsTargetAndStops) {
  struct Case {
    float scale, target, change;
    int framesToTarget;
  };
  // 0.5 to 1 by 0.1 passes 0.6 to 0.9 and lands on 1.0 in five frames; 1.0 to 0.25 by 0.2 gives
  // 0.8, 0.6, 0.4 and then stops at 0.25 instead of 0.2, in four. The change is given positive
  // even when shrinking: the direction comes from the target.
  const Case cases[] = {{0.5f, 1.0f, 0.1f, 5}, {1.0f, 0.25f, 0.2f, 4}};
  for (const Case& c : cases) {
    auto card = Card("a");
    card->scale = c.scale;
    card->targetScale = c.target;
    card->scaleChange = c.change;
    int frames = 0;
    // Arrival is seen by scaleChange dropping to 0; the bound of 50 frames stops a loop that never
    // arrives.
    while (card->scaleChange != 0.0f && frames < 50) {
      card->Update(1.0f, 0);
      ++frames;
    }
    EXPECT_EQ(frames, c.framesToTarget) << c.scale << " to " << c.target;
    // Exact equality: the last step sets scale to the target rather than adding past it.
    EXPECT_EQ(card->scale, c.target);
    EXPECT_FLOAT_EQ(EntityScaleX(card->sprite), c.target);
    EXPECT_FLOAT_EQ(EntityScaleZ(card->sprite), c.target);
  }
}

TEST_F(ElementWorld, ScaleAtItsTargetKeepsTheAnimationRunning) {
  auto card = Card("a");
  card->scale = card->targetScale = 0.5f;
  card->scaleChange = 0.01f;
  card->Update(1.0f, 0);
  // Starting on the target does not clear scaleChange, though the scale is still written to the
  // entity.
  EXPECT_EQ(card->scaleChange, 0.01f);
  EXPECT_FLOAT_EQ(EntityScaleY(card->sprite), 0.5f);
}

TEST_F(ElementWorld, StayCountsDownOnlyAtTheDestinationAndReportsItsEndOnce) {
  auto card = Card("a");
  PositionEntity(card->destination, 0, 0, 5);
  card->UpdateStepValues(1);
  card->changeTime = 100.0f;
  EXPECT_EQ(card->Update(1.0f, 0), 0);
  EXPECT_EQ(card->changeTime, 100.0f);  // still on its way

  PositionEntity(card->sprite, 0, 0, 4.95f);  // within 0.1: arrived, though it still moves
  EXPECT_EQ(card->Update(1.0f, 0), 0);
  // Each unit of delta takes 60 from changeTime: 100 - 60 = 40.
  EXPECT_FLOAT_EQ(card->changeTime, 40.0f);
  EXPECT_EQ(card->Update(0.5f, 0), 0);
  // 40 - 0.5 × 60 = 10.
  EXPECT_FLOAT_EQ(card->changeTime, 10.0f);
  // 10 - 60 would go below zero: changeTime is held at 0 and the end is reported with 1.
  EXPECT_EQ(card->Update(1.0f, 0), 1);
  EXPECT_EQ(card->changeTime, 0.0f);
  // Already at 0, the countdown reports nothing more.
  EXPECT_EQ(card->Update(1.0f, 0), 0);
}

TEST_F(ElementWorld, ParentUpdatesOnlyAChildThatNamesItAsParent) {
  auto top = Card("top");
  auto child = Card("child");
  Link(*top, *child);
  child->alphaChange = 0.1f;
  child->alpha = 0.0f;
  top->Update(1.0f, 0);
  // The child's fade ran inside the parent's Update: 0 + 0.1 × 1.
  EXPECT_FLOAT_EQ(child->alpha, 0.1f);

  child->parentElement = nullptr;  // touched directly: it left the stack
  top->Update(1.0f, 0);
  EXPECT_FLOAT_EQ(child->alpha, 0.1f);
}

// --- Free functions -------------------------------------------------------------------------------

TEST(ElementAngles, WrapAngleKeepsTheSignAndDropsWholeTurns) {
  struct Case {
    float angle, expected;
  };
  // Whole turns are removed as fmod does, keeping the sign: -370 gives -10, 720 gives 0, 359.5
  // stays; NaN and infinity become 0.
  const Case cases[] = {{-370.0f, -10.0f}, {720.0f, 0.0f}, {359.5f, 359.5f}, {-720.5f, -0.5f},
                        {365.0f, 5.0f},    {-360.0f, 0.0f}, {0.0f, 0.0f},     {1e9f, std::fmod(1e9f, 360.0f)},
                        {NAN, 0.0f},       {INFINITY, 0.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(WrapAngle(c.angle), c.expected) << c.angle;
}

TEST_F(ElementWorld, ChildScaleRatioFitsByHeightFirstThenByWidth) {
  struct Case {
    float childX, childY, parentX, parentY, parentTarget, expected;
  };
  // The expected ratios trace as: if the child is taller than the parent's height times its target
  // scale, that height over the child's (0.5 / 1); else if wider, the same by width (0.75 / 1);
  // else 1. In the half-size case the parent's height is 0.75 × 0.5 = 0.375, below the child's
  // 0.75, giving 0.375 / 0.75 = 0.5.
  const Case cases[] = {
      {0.75f, 1.0f, 1.0f, 0.5f, 1.0f, 0.5f},     // taller: fitted by height
      {1.0f, 1.0f, 1.0f, 0.5f, 1.0f, 0.5f},      // taller and wider: still by height
      {1.0f, 0.3f, 0.75f, 1.0f, 1.0f, 0.75f},    // only wider: fitted by width
      {0.5f, 0.4f, 1.0f, 0.75f, 1.0f, 1.0f},     // smaller both ways
      {1.0f, 0.75f, 1.0f, 0.75f, 0.5f, 0.5f},    // same card under a half-size parent
      {0.75f, 1.0f, 1.0f, 0.75f, 1.0f, 0.75f},   // portrait child, landscape parent
  };
  for (const Case& c : cases) {
    auto child = Card("child", c.childX, c.childY);
    auto parent = Card("parent", c.parentX, c.parentY);
    parent->targetScale = c.parentTarget;
    EXPECT_FLOAT_EQ(ChildScaleRatio(*child, *parent), c.expected)
        << c.childX << "x" << c.childY << " in " << c.parentX << "x" << c.parentY;
  }
}

// --- Stacks ---------------------------------------------------------------------------------------

class ElementStack : public ElementWorld {
 protected:
  void SetUp() override {
    ElementWorld::SetUp();
    // The camera is a plain pivot 10 behind the origin; MakeActive hangs the touched stack's top
    // destination on it.
    camera = CreatePivot();
    PositionEntity(camera, 0, 0, -10);
    // A landscape on top, a portrait under it and a small square at the bottom, so b is fitted by
    // height and c keeps its own size.
    a = Card("A", 1.0f, 0.75f);
    b = Card("B", 0.75f, 1.0f);
    c = Card("C", 0.5f, 0.5f);
    Link(*a, *b);
    Link(*b, *c);
  }

  // MakeActive prints a Touched line per element it handles; capturing stdout lets the
  // expectations read which elements reacted.
  std::string Touch(TElement& element, int tier = 0) {
    ::testing::internal::CaptureStdout();
    element.MakeActive(camera, nullptr, tier);
    return ::testing::internal::GetCapturedStdout();
  }

  std::shared_ptr<TPivot> camera;
  std::shared_ptr<TElement> a, b, c;
};

TEST_F(ElementStack, CountsAndSearchesFollowTheLinks) {
  EXPECT_EQ(a->ChildCount(), 2);
  EXPECT_EQ(c->ChildCount(), 0);
  EXPECT_EQ(c->ParentCount(), 2);
  EXPECT_EQ(a->ParentCount(), 0);
  EXPECT_EQ(c->TopParentElement(), a.get());
  EXPECT_EQ(a->TopParentElement(), a.get());
  // The search runs from the element down through childElement links, matches sprite pointers and
  // returns the owning element.
  EXPECT_EQ(a->StackContainsObject(c->sprite.get()), c.get());
  EXPECT_EQ(b->StackContainsObject(b->sprite.get()), b.get());
  EXPECT_EQ(c->StackContainsObject(a->sprite.get()), nullptr);  // downward only
  EXPECT_EQ(a->StackContainsObject(camera.get()), nullptr);
}

TEST_F(ElementStack, TouchBringsTheStackToTheCameraWithChildrenBesideTheirParents) {
  // Hidden first so the expectation below shows that touching the top unhides it.
  HideEntity(a->sprite);
  const std::string log = Touch(*a);
  EXPECT_NE(log.find("Touched A\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Touched B"), std::string::npos) << log;

  for (const auto* element : {a.get(), b.get(), c.get()}) {
    EXPECT_EQ(element->active, 1);
    EXPECT_EQ(element->sprite->pick_mode, 3);
  }
  EXPECT_EQ(a->sprite->hide, 0);
  // The top's destination goes onto the camera, 2 along z in the camera's space.
  EXPECT_EQ(GetParent(a->destination), camera.get());
  EXPECT_FLOAT_EQ(EntityX(a->destination), 1.0f - 1.7f);
  EXPECT_FLOAT_EQ(EntityZ(a->destination), 2.0f);

  EXPECT_EQ(b->parentElement, a.get());
  // Child sprites and destinations hang on the parent's sprite, so a child follows its parent's
  // card wherever it goes.
  EXPECT_EQ(GetParent(b->sprite), a->sprite.get());
  EXPECT_EQ(GetParent(b->destination), a->sprite.get());
  EXPECT_FLOAT_EQ(EntityX(b->destination), 1.0f + 0.75f);  // left edge on the parent's right edge
  EXPECT_FLOAT_EQ(b->scale, 0.75f);                          // starts at the parent's height
  EXPECT_EQ(b->targetScale, 1.0f);
  // The child grows from the parent-fitted 0.75 to its own size 1 in steps of 0.005.
  EXPECT_EQ(b->scaleChange, 0.005f);
  // Sprite scales are half extents, so b's right edge is at 0.75 and c's centre sits its own half
  // width 0.5 beyond it.
  EXPECT_FLOAT_EQ(EntityX(c->destination), 0.75f + 0.5f);
  EXPECT_EQ(c->scale, 1.0f);  // smaller than its parent both ways: starts at its own size
}

TEST_F(ElementStack, TouchingAnActiveElementAgainReaimsItOneTierNearer) {
  Touch(*a);
  const std::string again = Touch(*a);
  EXPECT_NE(again.find("Touched active A\n"), std::string::npos) << again;
  // Touching the active top again with tier 0 keeps it at z = 2.
  EXPECT_FLOAT_EQ(EntityZ(a->destination), 2.0f);

  // A touched child moves beside its parent and its parent steps forward a tier.
  const std::string child = Touch(*b);
  EXPECT_NE(child.find("Touched active B\n"), std::string::npos) << child;
  EXPECT_NE(child.find("Touched active A\n"), std::string::npos) << child;
  // b is now set off from its parent: 0.75 - 1 + 0.15 = -0.1 along x and -0.1 along z, while a
  // moves from z = 2 to 2.1.
  EXPECT_FLOAT_EQ(EntityX(b->destination), 0.75f - 1.0f + 0.15f);
  EXPECT_FLOAT_EQ(EntityZ(b->destination), -0.1f);
  EXPECT_FLOAT_EQ(EntityZ(a->destination), 2.1f);
  // c keeps its place beside b.
  EXPECT_FLOAT_EQ(EntityX(c->destination), 0.75f + 0.5f);
}

TEST_F(ElementStack, ClosingFromAnyElementClosesTheWholeStackFromItsTop) {
  Touch(*a);
  a->changeTime = b->changeTime = 500.0f;
  // Closed from the bottom element: the expectations show the whole stack above it closed as well,
  // from the top down.
  c->MakeInactive(nullptr);
  for (const auto* element : {a.get(), b.get(), c.get()}) EXPECT_EQ(element->active, 0);
  EXPECT_EQ(a->changeTime, 0.0f);
  EXPECT_EQ(b->changeTime, 0.0f);
  EXPECT_EQ(a->sprite->pick_mode, 3);  // the top stays touchable
  EXPECT_EQ(b->sprite->pick_mode, 0);
  EXPECT_EQ(c->sprite->pick_mode, 0);
  // b goes back to being fitted inside a: 0.75, the portrait's height ratio, reached in steps of
  // 0.005.
  EXPECT_FLOAT_EQ(b->targetScale, 0.75f);
  EXPECT_EQ(b->scaleChange, 0.005f);
  EXPECT_FLOAT_EQ(EntityZ(b->destination), 0.01f);  // behind the parent card's centre
  EXPECT_FLOAT_EQ(EntityX(b->destination), 0.0f);
  EXPECT_EQ(GetParent(a->destination), camera.get());  // the owner gives the top a new place
}

TEST_F(ElementStack, TouchingAnInactiveChildTakesItOutOfTheStack) {
  // Touching an inactive child unlinks it from its parent but keeps its own child, and the old
  // parent stays inactive.
  Touch(*b);
  EXPECT_EQ(b->parentElement, nullptr);
  EXPECT_EQ(c->parentElement, b.get());
  EXPECT_EQ(a->active, 0);
  EXPECT_EQ(GetParent(b->destination), camera.get());
}

TEST_F(ElementStack, TieredPlacementSetsOffEachParentFromItsChild) {
  PositionEntity(c->destination, 3, 0, 0);
  b->MakeActiveTiered(0);
  // b is set left of c by a quarter of their summed half widths: 3 - 0.25 × 1.25 = 2.6875; a goes
  // the same way from b, one tier further out at z = 2.1.
  EXPECT_FLOAT_EQ(EntityX(b->destination), 3.0f - 0.25f * (0.75f + 0.5f));
  EXPECT_FLOAT_EQ(EntityZ(b->destination), 2.0f);
  EXPECT_FLOAT_EQ(EntityX(a->destination), EntityX(b->destination) - 0.25f * (1.0f + 0.75f));
  EXPECT_FLOAT_EQ(EntityZ(a->destination), 2.1f);
}

TEST_F(ElementStack, ElementsWithoutTheExpectedNeighboursIgnoreTheCall) {
  PositionEntity(a->destination, 1, 2, 3);
  a->ExposeAsChild(1);  // a has no parent
  c->MakeActiveTiered(0);  // c has no child
  // Neither destination moved: a call without the needed neighbour does nothing.
  EXPECT_FLOAT_EQ(EntityX(a->destination), 1.0f);
  EXPECT_FLOAT_EQ(EntityZ(c->destination), 0.0f);
}

TEST_F(ElementStack, FreeReleasesTheCardsAndUnhooksTheNeighbours) {
  const int before = ElementCount;
  ElementCount += 3;  // as init would have counted these three cards
  // Kept as a raw pointer to check afterwards that the freed card left the engine's entity list.
  TSprite* bCard = b->sprite.get();
  // A non-recursive free releases b alone and clears its links; a and c are not joined to each
  // other in its place.
  b->Free(0);
  EXPECT_EQ(ElementCount, before + 2);
  EXPECT_EQ(b->sprite, nullptr);
  EXPECT_EQ(b->destination, nullptr);
  EXPECT_EQ(b->childElement, nullptr);
  EXPECT_EQ(b->parentElement, nullptr);
  EXPECT_EQ(a->childElement, nullptr);  // no link is left pointing at b
  EXPECT_EQ(c->parentElement, nullptr);
  for (const auto& entity : entity_list) EXPECT_NE(entity.get(), bCard);

  // With b gone, each recursive free finds no child and releases one element.
  c->Free(1);
  a->Free(1);
  a->Free(1);  // a second free finds nothing left
  EXPECT_EQ(ElementCount, before);
}

TEST_F(ElementStack, RecursiveFreeTakesTheWholeStackBelow) {
  const int before = ElementCount;
  ElementCount += 3;
  // A recursive free from the top follows childElement down and releases b and c too, counting
  // each off ElementCount.
  a->Free(1);
  EXPECT_EQ(ElementCount, before);
  for (const auto* element : {a.get(), b.get(), c.get()}) {
    EXPECT_EQ(element->sprite, nullptr);
    EXPECT_EQ(element->destination, nullptr);
  }
  EXPECT_EQ(CountChildren(camera), 0);
}

// --- Cards from pictures (a texture needs GL) ---------------------------------------------------------

class ElementInit : public ElementWorld {
 protected:
  // The screen is set to 400 x 300 before the camera rig is made; TearDown frees the rig first and
  // then restores the saved size for later tests.
  void SetUp() override {
    ElementWorld::SetUp();
    savedWidth_ = TGlobal::screen_width;
    savedHeight_ = TGlobal::screen_height;
    TGlobal::screen_width = 400;
    TGlobal::screen_height = 300;
    CreateCameraRig();
  }
  void TearDown() override {
    FreeCameraRig();
    TGlobal::screen_width = savedWidth_;
    TGlobal::screen_height = savedHeight_;
    ElementWorld::TearDown();
  }

  // A 4:3 picture of 32 x 32 texels, as picture loading hands them over.
  static platform::PixmapRef Picture() {
    // 640 x 480 is the size reported for the loaded picture, giving the card its 0.75 height; the
    // 32 x 32 RGBA8888 pixmap is what the texture is made from.
    LastPictureWidth = 640;
    LastPictureHeight = 480;
    return platform::Pixmap::Create(32, 32, platform::PixelFormat::RGBA8888);
  }

  static bool Cached(const TTexture* texture) {
    // Matches by pointer, so only this very texture object counts as cached.
    for (const auto& cached : texture_list) {
      if (cached.get() == texture) return true;
    }
    return false;
  }

 private:
  int savedWidth_ = 0;
  int savedHeight_ = 0;
};

TEST_F(ElementInit, PictureCardStartsHiddenPickableAndWithADestination) {
  QV_REQUIRE_GL();
  const int before = ElementCount;
  TElement element;
  ASSERT_EQ(element.init(Picture(), "holiday.jpg", 0), 1);
  EXPECT_EQ(ElementCount, before + 1);
  // Four bytes per RGBA8888 texel: 32 × 32 × 4 = 4096.
  EXPECT_EQ(element.vramsize, 32 * 32 * 4);
  EXPECT_EQ(element.vramsize, LastSpriteVram);
  EXPECT_EQ(EntityName(element.sprite), "holiday.jpg");
  EXPECT_EQ(element.sprite->view_mode, 2);
  // A new card is hidden until placed, yet already pickable with mode 3.
  EXPECT_EQ(element.sprite->hide, 1);
  EXPECT_EQ(element.sprite->pick_mode, 3);
  EXPECT_EQ(element.sprite->obscurer, 1);
  EXPECT_FLOAT_EQ(element.sprite->scale_y, 0.75f);
  // The pick box spans the card's half extents both ways, -1..1 by -0.75..0.75, with a depth of
  // 0.01.
  EXPECT_FLOAT_EQ(element.sprite->box_x, -1.0f);
  EXPECT_FLOAT_EQ(element.sprite->box_y, -0.75f);
  EXPECT_FLOAT_EQ(element.sprite->box_w, 2.0f);
  EXPECT_FLOAT_EQ(element.sprite->box_h, 1.5f);
  EXPECT_FLOAT_EQ(element.sprite->box_d, 0.01f);
  EXPECT_EQ(GetEntityBrush(element.sprite)->fx, 17);
  ASSERT_NE(element.destination, nullptr);
  // Neither the destination nor the card hangs on anything until the card is placed.
  EXPECT_EQ(GetParent(element.destination), nullptr);
  EXPECT_EQ(GetParent(element.sprite), nullptr);
  EXPECT_EQ(element.background, 0);
  element.Free(0);
  EXPECT_EQ(ElementCount, before);
}

TEST_F(ElementInit, BackgroundHangsFarBehindTheSceneOnTheMainCamera) {
  QV_REQUIRE_GL();
  TElement element;
  ASSERT_EQ(element.init(Picture(), "sky", 1), 1);
  EXPECT_EQ(element.destination, nullptr);
  EXPECT_EQ(GetParent(element.sprite), MainCamera.get());
  // A background starts fully transparent in both the element and its brush, and cannot be picked.
  EXPECT_EQ(element.alpha, 0.0f);
  EXPECT_EQ(GetEntityBrush(element.sprite)->alpha, 0.0f);
  // Scaled 500 high and 500 / 0.75 ≈ 666.7 wide, keeping the 4:3 shape, and placed ScreenFit × 250
  // in front of the main camera.
  EXPECT_FLOAT_EQ(element.sprite->scale_x, 500.0f / 0.75f);
  EXPECT_FLOAT_EQ(element.sprite->scale_y, 500.0f);
  EXPECT_FLOAT_EQ(EntityZ(element.sprite), ScreenFit * 250.0f);
  EXPECT_EQ(GetEntityBrush(element.sprite)->fx, 1);
  EXPECT_EQ(element.sprite->pick_mode, 0);
  element.Free(0);
}

TEST_F(ElementInit, NoPictureMakesNoCard) {
  const int before = ElementCount;
  TElement element;
  ::testing::internal::CaptureStdout();
  // No pixmap fails before any sprite or pivot is made, so nothing is left to free and the count
  // is unchanged.
  EXPECT_EQ(element.init(nullptr, "missing", 0), 0);
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("failed to create element"), std::string::npos) << log;
  EXPECT_EQ(element.sprite, nullptr);
  EXPECT_EQ(element.destination, nullptr);
  EXPECT_EQ(ElementCount, before);
}

TEST_F(ElementInit, FreeGivesTheTextureBack) {
  QV_REQUIRE_GL();
  TElement element;
  ASSERT_EQ(element.init(Picture(), "a", 0), 1);
  // The texture sits on the brush of the sprite's surface 1.
  const TextureRef texture = GetBrushTexture(GetSurfaceBrush(GetSurface(element.sprite, 1)), 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(Cached(texture.get()));
  element.Free(0);
  // Free takes the texture out of the cache and releases its GL names.
  EXPECT_FALSE(Cached(texture.get()));
  EXPECT_FALSE(texture->HasGLNames());
}

}  // namespace
