// Tests of the shape table and of the placement of every shape, with scripted or seeded random draws.
#include "core/shapes.h"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "engine/engine.h"
#include "platform/clock.h"
#include "tests/engine/entity_world_fixture.h"

namespace {

// Hands out the values it was given (then the lower bound) and records every range asked for.
struct ScriptedDraws {
  std::deque<int> values;
  std::vector<std::pair<int, int>> ranges;
};

class ShapePlacement : public EntityWorld {
 protected:
  // Shapes are initialised before the entity world is set up, and the platform generator is seeded
  // with a fixed value, so any draw a test does not script repeats from run to run.
  void SetUp() override {
    InitShapes();
    EntityWorld::SetUp();
    platform::SeedRnd(20240611);
  }
  // The scripted generator is removed here, so a later test never draws from a script left over by
  // this one.
  void TearDown() override {
    SetPlacementRandom(nullptr);
    ClearWorldLists();
  }


  // n picture elements with a destination each, as the set's list holds them.
  static TList<TElement> Set(int n) {
    // Each card gets only a pivot as its destination and no sprite; every placement check below
    // reads that pivot.
    TList<TElement> elements;
    for (int i = 0; i < n; ++i) {
      auto element = std::make_shared<TElement>();
      element->destination = CreatePivot();
      elements.push_back(element);
    }
    return elements;
  }

  // Walks the list from its start; index must be below the list's size.
  static TElement* At(const TList<TElement>& elements, int index) {
    auto it = elements.begin();
    std::advance(it, index);
    return it->get();
  }

  // Each card is passed its position in the list as its index, the same order the set's list
  // gives.
  static void PlaceAll(const TList<TElement>& elements, int shape) {
    int index = 0;
    for (const auto& element : elements) PlaceElement(element.get(), index++, shape, elements);
  }

  // The lambda holds the shared pointer, so the queue and the record stay alive for as long as the
  // installed generator or the returned handle does; each range is recorded before it is answered.
  std::shared_ptr<ScriptedDraws> Script(std::deque<int> values) {
    auto draws = std::make_shared<ScriptedDraws>();
    draws->values = std::move(values);
    SetPlacementRandom([draws](int low, int high) {
      draws->ranges.emplace_back(low, high);
      // With the queue used up, the answer is the smaller bound even when the bounds come
      // reversed: a request for (2, 1) gets 1.
      if (draws->values.empty()) return std::min(low, high);
      const int value = draws->values.front();
      draws->values.pop_front();
      return value;
    });
    return draws;
  }

  // These read the destination's coordinates relative to its parent; in the take-down test X gives
  // 4 while the world z given by EntityZ with 1 is -10.
  static float X(const TElement* e) { return EntityX(e->destination); }
  static float Y(const TElement* e) { return EntityY(e->destination); }
  static float Z(const TElement* e) { return EntityZ(e->destination); }
  static float Pitch(const TElement* e) { return EntityPitch(e->destination); }
  static float Yaw(const TElement* e) { return EntityYaw(e->destination); }
  static float Roll(const TElement* e) { return EntityRoll(e->destination); }

  // The destination's facing: its z axis in the world.
  static std::tuple<float, float, float> Facing(const TElement* e) {
    // The unit z vector is turned from the destination's space into world space, and the result is
    // read back through the TFormed accessors.
    TFormVector(0, 0, 1, e->destination, nullptr);
    return {TFormedX(), TFormedY(), TFormedZ()};
  }

  // Every card stands at the given distance from the y axis with its face toward the axis.
  static void ExpectOnRingFacingAxis(const TElement* e, float radius) {
    // The card's distance from the y axis is its radius on the ring.
    const float x = X(e), z = Z(e);
    const float distance = std::sqrt(x * x + z * z);
    EXPECT_NEAR(distance, radius, 1e-4f);
    const auto [fx, fy, fz] = Facing(e);
    // A card at (0, y, -2.228) must face (0, 0, 1): its facing is the negated unit vector from the
    // axis out to the card, and it has no tilt in y.
    EXPECT_NEAR(fx, -x / distance, 1e-4f);
    EXPECT_NEAR(fz, -z / distance, 1e-4f);
    EXPECT_NEAR(fy, 0.0f, 1e-4f);
  }
};

// --- The table ------------------------------------------------------------------------------------

TEST_F(ShapePlacement, TableHoldsTheSeventeenShapesUnderTheirExactNames) {
  // The names are compared as exact strings, spelling included. Entries 13 and 15 hold a byte 0x10
  // after the dash, so they are built by concatenation.
  const std::vector<std::string> names = {"Unused",
                                          "Circle",
                                          "Tube - Vertical",
                                          "Sprial - Vertical",
                                          "Randomized Flats",
                                          "Close Circle",
                                          "Tube - H",
                                          "Spiral - H",
                                          "Wall",
                                          "Spiral - Track",
                                          "Tower - Track",
                                          "Wall - Track",
                                          "Waterfall - Track",
                                          std::string("Corner Cube -") + char(0x10) + " Front",
                                          "Cube Rotating",
                                          std::string("Corner Cube -") + char(0x10) + " Back",
                                          "Cube All Corners - Track",
                                          "Crossed Walls"};
  EXPECT_EQ(ShapeNames, names);
  // "Corner Cube -" is 13 characters, the 0x10 byte sits at index 13, and " Front" adds 6 more,
  // for 20 in all.
  EXPECT_EQ(ShapeNames[13].size(), 20u);
  EXPECT_EQ(ShapeNames[13][13], '\x10');
  // Each column holds one entry per shape, entry 0 included.
  for (const auto* column : {&ShapeMinPics, &ShapeMaxPics, &ShapeHomeUsable, &ShapeAutoDuration}) {
    EXPECT_EQ(column->size(), static_cast<size_t>(ShapeCount));
  }
  struct Row {
    int shape, min, max, home, automatic;
  };
  // A sample of rows, giving shape, fewest pictures, most pictures, whether the shape can be used
  // from the home screen, and the automatic duration flag.
  const Row rows[] = {{0, 0, 0, 0, 1},    {1, 7, 100, 1, 0},  {4, 40, 200, 1, 0},  {5, 3, 25, 0, 0},
                      {9, 24, 200, 1, 1}, {10, 4, 40, 0, 1},  {13, 8, 100, 0, 0},  {14, 18, 149, 1, 0},
                      {16, 18, 149, 1, 1}, {17, 7, 200, 0, 0}};
  for (const Row& row : rows) {
    EXPECT_EQ(ShapeMinPics[row.shape], row.min) << row.shape;
    EXPECT_EQ(ShapeMaxPics[row.shape], row.max) << row.shape;
    EXPECT_EQ(ShapeHomeUsable[row.shape], row.home) << row.shape;
    EXPECT_EQ(ShapeAutoDuration[row.shape], row.automatic) << row.shape;
  }
}

// --- Rings, tubes, spirals ------------------------------------------------------------------------

TEST_F(ShapePlacement, CircleOfSevenSpacesCardsEveryFiftyOneAndAHalfDegrees) {
  // Circle (1) and Close Circle (5) must give the same placement for seven cards.
  for (int shape : {1, 5}) {
    const auto set = Set(7);
    PlaceAll(set, shape);
    for (int i = 0; i < 7; ++i) {
      const TElement* card = At(set, i);
      // The step is exactly 360 / 7, about 51.43 degrees, turning negatively with the index.
      EXPECT_FLOAT_EQ(Yaw(card), static_cast<float>(-(360.0 / 7) * i)) << i;
      // 2.2281692 is 7 / π, so the ring's circumference is 14: two units for each card.
      ExpectOnRingFacingAxis(card, 2.2281692f);
      // Rings set no stay time.
      EXPECT_EQ(card->changeTime, 0.0f);
    }
    // Card 0 has yaw 0 and stands straight in front of the axis, at z = -r.
    EXPECT_NEAR(Z(At(set, 0)), -2.2281692f, 1e-5f);
    EXPECT_NEAR(X(At(set, 0)), 0.0f, 1e-5f);
    // 6 × 51.43 gives 308.57; 6 × 51 would give 306.
    EXPECT_NEAR(Yaw(At(set, 6)), -308.5714f, 1e-3f);  // not 6 x 51
  }
}

TEST_F(ShapePlacement, TubeOfFortyFiveStacksFiveRingsOfNine) {
  const auto set = Set(45);
  PlaceAll(set, 2);
  // Rings are 2.1 apart: -4.25, then -2.15, and so on up to -4.25 + 4 × 2.1 = 4.15 for the fifth
  // ring.
  EXPECT_NEAR(Y(At(set, 0)), -4.25f, 1e-5f);
  EXPECT_NEAR(Y(At(set, 8)), -4.25f, 1e-5f);
  EXPECT_NEAR(Y(At(set, 9)), -2.15f, 1e-5f);
  EXPECT_NEAR(Y(At(set, 44)), 4.15f, 1e-5f);
  // Card 10 starts at -40 × 10 = -400, and one added turn brings it to -40.
  EXPECT_FLOAT_EQ(Yaw(At(set, 10)), -40.0f);   // -400 after one turn back
  EXPECT_FLOAT_EQ(Yaw(At(set, 9)), -360.0f);   // -360 is not below -360
  EXPECT_FLOAT_EQ(Yaw(At(set, 44)), -320.0f);  // -1760 after four turns
  for (const auto& card : set) {
    // 2.864789 is 9 / π, the radius for rings of nine.
    ExpectOnRingFacingAxis(card.get(), 2.864789f);
    EXPECT_GE(Yaw(card.get()), -360.0f);
  }
}

TEST_F(ShapePlacement, LyingTubeRollsEveryCardAndUnwindsTheYawThroughMinus360) {
  const auto set = Set(18);
  PlaceAll(set, 6);
  // The lying tube is 18 cards in two rings 2.1 apart, from -2.0 up to 0.1.
  EXPECT_NEAR(Y(At(set, 0)), -2.0f, 1e-5f);
  EXPECT_NEAR(Y(At(set, 9)), 0.1f, 1e-5f);
  // Here the unwinding also turns back a yaw of exactly -360, unlike the standing tube, where -360
  // stays.
  EXPECT_FLOAT_EQ(Yaw(At(set, 9)), 0.0f);  // -360 itself is turned back
  EXPECT_FLOAT_EQ(Yaw(At(set, 10)), -40.0f);
  for (const auto& card : set) {
    EXPECT_FLOAT_EQ(Roll(card.get()), 90.0f);
    ExpectOnRingFacingAxis(card.get(), 2.864789f);
  }
}

TEST_F(ShapePlacement, SpiralsRiseThreeUnitsPerTurnOfNineWithTheirRoll) {
  struct Case {
    int shape;
    float roll;
  };
  // Each case is a spiral shape with the roll every one of its cards must carry.
  for (const Case& c : {Case{3, -10.0f}, Case{7, 80.0f}, Case{9, -15.0f}}) {
    const auto set = Set(18);
    PlaceAll(set, c.shape);
    const TElement* card = At(set, 4);
    // Card 4 sits 4/9 of a turn up a spiral that starts at -3: 4/3 - 3 ≈ -1.667.
    EXPECT_NEAR(Y(card), 3.0f * 4 / 9 - 3.0f, 1e-5f) << c.shape;
    // Card 13 is nine cards, one full turn, after card 4.
    EXPECT_NEAR(Y(At(set, 13)) - Y(card), 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(Roll(card), c.roll);
    const float x = X(card), z = Z(card);
    EXPECT_NEAR(std::sqrt(x * x + z * z), 2.864789f, 1e-4f);
    if (c.shape == 9) {  // the track's cards lean back and face outward
      EXPECT_FLOAT_EQ(Pitch(card), -25.0f);
      // Card 4's yaw is -40 × 4 = -160; the track spiral adds 180 to it.
      EXPECT_FLOAT_EQ(Yaw(card), -160.0f + 180.0f);
    } else {
      EXPECT_FLOAT_EQ(Yaw(card), -160.0f);
      ExpectOnRingFacingAxis(card, 2.864789f);
    }
  }
}

TEST_F(ShapePlacement, TowerStacksRingsOfFour) {
  const auto set = Set(8);
  PlaceAll(set, 10);
  // Rings of four are 2.1 apart: card 0 is in the ring at -1.1, and card 5 is in the next ring, at
  // 1.0.
  EXPECT_NEAR(Y(At(set, 0)), -1.1f, 1e-5f);
  EXPECT_NEAR(Y(At(set, 5)), 1.0f, 1e-5f);
  // Card 5 starts at -90 × 5 = -450, and one added turn brings it to -90. 1.2732395 is 4 / π.
  EXPECT_FLOAT_EQ(Yaw(At(set, 5)), -90.0f);
  for (const auto& card : set) ExpectOnRingFacingAxis(card.get(), 1.2732395f);
}

// --- Walls and falls ------------------------------------------------------------------------------

TEST_F(ShapePlacement, WallOfTenHasThreeColumnsAndDrawsItsDepthJitter) {
  const auto set = Set(10);
  // The single scripted draw of 3 is the depth jitter; the z below shows it is divided by 10.
  auto draws = Script({3});
  PlaceElement(At(set, 9), 9, 8, set);
  EXPECT_NEAR(X(At(set, 9)), -3.0f, 1e-5f);
  EXPECT_NEAR(Y(At(set, 9)), 3.3f, 1e-5f);
  EXPECT_FLOAT_EQ(Z(At(set, 9)), 0.3f);
  // Wall 8 draws nothing for its 5000 stay, so only one range is recorded.
  EXPECT_EQ(At(set, 9)->changeTime, 5000.0f);
  ASSERT_EQ(draws->ranges.size(), 1u);
  EXPECT_EQ(draws->ranges[0], std::make_pair(-5, 5));

  // On the track wall the first draw, -5, becomes z = -0.5, and the second, 17000, is the stay
  // drawn from 5000 to 25000.
  draws = Script({-5, 17000});
  PlaceElement(At(set, 5), 5, 11, set);  // the track's wall starts at the origin
  EXPECT_NEAR(X(At(set, 5)), 4.2f, 1e-5f);
  EXPECT_NEAR(Y(At(set, 5)), 2.1f, 1e-5f);
  EXPECT_FLOAT_EQ(Z(At(set, 5)), -0.5f);
  EXPECT_EQ(At(set, 5)->changeTime, 17000.0f);
  ASSERT_EQ(draws->ranges.size(), 2u);
  EXPECT_EQ(draws->ranges[1], std::make_pair(5000, 25000));
}

TEST_F(ShapePlacement, WaterfallStepsDownInRowsOfFiveTiltedByRow) {
  const auto set = Set(12);
  // No generator is scripted here; the waterfall makes no draws that change these checks.
  PlaceAll(set, 12);
  const TElement* seventh = At(set, 7);
  // Card 7 is in the second row of five, third column. Cards 2 and 11, in the first and third
  // rows, lean 10 degrees where this row leans 45.
  EXPECT_NEAR(X(seventh), 4.0f, 1e-5f);
  EXPECT_NEAR(Y(seventh), -1.68f, 1e-5f);
  EXPECT_NEAR(Z(seventh), -0.9f, 1e-5f);
  EXPECT_FLOAT_EQ(Pitch(seventh), 45.0f);
  EXPECT_FLOAT_EQ(Pitch(At(set, 2)), 10.0f);
  EXPECT_FLOAT_EQ(Pitch(At(set, 11)), 10.0f);
  EXPECT_EQ(seventh->changeTime, 0.0f);
}

TEST_F(ShapePlacement, CrossedWallsSplitTheSetIntoTwoCrossingWalls) {
  const auto set = Set(7);
  // There is one depth draw per card; only card 6 gets a nonzero value, 2, which shows up as x =
  // 0.2 in the wall turned 90 degrees.
  Script({0, 0, 0, 0, 0, 0, 2});
  PlaceAll(set, 17);
  struct Expected {
    int index;
    float x, y, z, yaw;
  };
  // Seven cards split into three in the first wall (yaw 0, in the plane z = 0) and four in the
  // second (yaw 90, in the plane x = 0).
  const Expected cards[] = {{0, -1, -1, 0, 0}, {1, 1, -1, 0, 0},  {2, -1, 1, 0, 0},
                            {3, 0, -1, -1, 90}, {6, 0.2f, 1, 1, 90}};
  for (const Expected& e : cards) {
    const TElement* card = At(set, e.index);
    EXPECT_NEAR(X(card), e.x, 1e-5f) << e.index;
    EXPECT_NEAR(Y(card), e.y, 1e-5f) << e.index;
    EXPECT_NEAR(Z(card), e.z, 1e-5f) << e.index;
    EXPECT_FLOAT_EQ(Yaw(card), e.yaw) << e.index;
    EXPECT_EQ(card->changeTime, 5000.0f);
  }
}

TEST_F(ShapePlacement, CrossedWallsOfOnePictureStandsItInTheSecondWall) {
  // Half of one picture is no picture: the first wall's column count of 0 divided by zero.
  const auto set = Set(1);
  // A draw of 0 gives no depth jitter, so the card stands exactly at the origin.
  Script({0});
  PlaceElement(At(set, 0), 0, 17, set);
  EXPECT_FLOAT_EQ(X(At(set, 0)), 0.0f);
  EXPECT_FLOAT_EQ(Y(At(set, 0)), 0.0f);
  EXPECT_FLOAT_EQ(Z(At(set, 0)), 0.0f);
  EXPECT_FLOAT_EQ(Yaw(At(set, 0)), 90.0f);
}

TEST_F(ShapePlacement, TakeDownSendsTheCardToTheLowerRightOfTheMainCamera) {
  // MainCamera is a shared global, so it is saved here and put back at the end of the test.
  const auto saved = MainCamera;
  MainCamera = CreateCamera();
  PositionEntity(MainCamera, 0, 0, -10);
  const auto set = Set(3);
  At(set, 1)->changeTime = 700.0f;
  PlaceElement(At(set, 1), 1, TakeDownShape, set);
  // The destination is parented to the main camera, and its coordinates are local to it: (4, -2,
  // 0) in the camera's space and z = -10 in the world.
  EXPECT_EQ(GetParent(At(set, 1)->destination), MainCamera.get());
  EXPECT_FLOAT_EQ(X(At(set, 1)), 4.0f);
  EXPECT_FLOAT_EQ(Y(At(set, 1)), -2.0f);
  EXPECT_FLOAT_EQ(Z(At(set, 1)), 0.0f);
  EXPECT_FLOAT_EQ(EntityZ(At(set, 1)->destination, 1), -10.0f);
  // The stay of 700 set before placing is cleared.
  EXPECT_EQ(At(set, 1)->changeTime, 0.0f);
  MainCamera = saved;
}

TEST_F(ShapePlacement, ShapesOutsideTheTableOnlyEndTheStay) {
  const auto set = Set(3);
  // 0 is the Unused row; 18, 55 and -1 lie outside the table.
  for (int shape : {0, 18, 55, -1}) {
    TElement* card = At(set, 2);
    PositionEntity(card->destination, 1, 2, 3);
    RotateEntity(card->destination, 4, 5, 6);
    card->changeTime = 900.0f;
    PlaceElement(card, 2, shape, set);
    EXPECT_EQ(card->changeTime, 0.0f) << shape;
    // The pose set before placing must survive: only the stay is cleared.
    EXPECT_EQ(X(card), 1.0f);
    EXPECT_EQ(Z(card), 3.0f);
    EXPECT_EQ(Yaw(card), 5.0f);
  }
  // A null card with a valid shape must return without touching anything.
  PlaceElement(nullptr, 0, 1, set);
}

// --- Cubes ----------------------------------------------------------------------------------------

TEST_F(ShapePlacement, CornerCubeOfEightDrawsFaceCellsAndStayInOrder) {
  const auto set = Set(8);
  // s = 2: cells at -1 and 1 on each face, faces 2 from the centre.
  auto draws = Script({0, 1, 2, 9000, 2, 2, 1, 1, 12000});
  PlaceElement(At(set, 0), 0, 13, set);
  EXPECT_NEAR(X(At(set, 0)), 1.0f, 1e-5f);
  EXPECT_NEAR(Y(At(set, 0)), -1.0f, 1e-5f);
  // Face 0 is the front face, at z = -s = -2.
  EXPECT_NEAR(Z(At(set, 0)), -2.0f, 1e-5f);
  EXPECT_EQ(At(set, 0)->changeTime, 9000.0f);

  PlaceElement(At(set, 1), 1, 13, set);  // face 2: the top, with a quarter roll drawn last
  EXPECT_NEAR(X(At(set, 1)), -1.0f, 1e-5f);
  EXPECT_NEAR(Y(At(set, 1)), 2.0f, 1e-5f);
  EXPECT_NEAR(Z(At(set, 1)), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Pitch(At(set, 1)), 90.0f);
  EXPECT_FLOAT_EQ(Roll(At(set, 1)), 90.0f);
  // The cell ranges arrive reversed, as (2, 1); only the top face adds the (0, 1) roll draw.
  const std::vector<std::pair<int, int>> expected = {{0, 2}, {2, 1}, {2, 1}, {5000, 21000},
                                                     {0, 2}, {2, 1}, {2, 1}, {0, 1}, {5000, 21000}};
  EXPECT_EQ(draws->ranges, expected);
}

TEST_F(ShapePlacement, EveryCubeCardSitsOnTheSurfaceInACellOfItsOwn) {
  struct Case {
    int shape, n, side;
  };
  // Each case gives a shape, a card count and the side s that count is expected to give.
  const Case cases[] = {{13, 8, 2},  {15, 12, 3}, {13, 100, 6}, {14, 18, 2}, {16, 24, 3},
                        {14, 54, 4}, {16, 149, 5}, {15, 2, 1}};
  for (const Case& c : cases) {
    const auto set = Set(c.n);
    PlaceAll(set, c.shape);
    const int s = c.side;
    std::set<std::tuple<int, int, int>> cells;
    for (const auto& card : set) {
      const float position[3] = {X(card.get()), Y(card.get()), Z(card.get())};
      int onFace = 0;
      std::tuple<int, int, int> cell;
      int* parts[3] = {&std::get<0>(cell), &std::get<1>(cell), &std::get<2>(cell)};
      for (int axis = 0; axis < 3; ++axis) {
        // Cube positions are integers.
        const int rounded = static_cast<int>(std::lround(position[axis]));
        EXPECT_NEAR(position[axis], rounded, 1e-4f);
        *parts[axis] = rounded;
        // Exactly one coordinate may be ±s; the card lies on that face.
        if (std::abs(rounded) == s) {
          ++onFace;
        } else {
          EXPECT_LT(std::abs(rounded), s);
          // The other coordinates must share the parity of s + 1: for s = 2 they are -1 or 1, for
          // s = 3 they are -2, 0 or 2.
          EXPECT_EQ(std::abs(rounded + s + 1) % 2, 0) << "between cells";
        }
      }
      EXPECT_EQ(onFace, 1) << "shape " << c.shape << " n " << c.n;
      // Shapes 13 and 15 use only the three faces x = s, y = s and z = -s.
      if (c.shape == 13 || c.shape == 15) {  // the three faces around the corner (s, s, -s)
        const auto [x, y, z] = cell;
        EXPECT_TRUE(x == s || y == s || z == -s) << x << " " << y << " " << z;
      }
      cells.insert(cell);
    }
    // No two cards share a cell.
    EXPECT_EQ(cells.size(), static_cast<size_t>(c.n)) << "shape " << c.shape << " n " << c.n;
  }
}

TEST_F(ShapePlacement, TakenCubeCellIsDrawnAgainFaceAndStayIncluded) {
  const auto set = Set(2);  // s = 1: one cell per face
  // Card 1's first group (0, 1, 1, 6000) lands on card 0's cell, so its whole group of face, cells
  // and stay is drawn again: three groups of four draws, 12 in all.
  auto draws = Script({0, 1, 1, 6000, 0, 1, 1, 7000, 1, 1, 1, 8000});
  PlaceAll(set, 14);
  EXPECT_EQ(draws->ranges.size(), 12u);
  EXPECT_NEAR(Z(At(set, 0)), -1.0f, 1e-5f);
  EXPECT_NEAR(X(At(set, 1)), 1.0f, 1e-5f);
  EXPECT_NEAR(Z(At(set, 1)), 0.0f, 1e-5f);
  // The stay comes from the redrawn group, 8000, not from 6000.
  EXPECT_EQ(At(set, 1)->changeTime, 8000.0f);
}

TEST_F(ShapePlacement, ResolveOverlapPlacesAgainOnlyWhenAnotherCardHoldsTheCell) {
  const auto set = Set(3);
  // Card 0 is placed by hand onto the cell that group 0, 1, 1 gives, at z = -1.
  Script({0, 1, 1, 6000, 3, 1, 1, 7000});
  PositionEntity(At(set, 0)->destination, 0, 0, -1);
  PositionEntity(At(set, 2)->destination, 5, 5, 5);
  ResolveOverlap(At(set, 2), 2, 14, set);
  // A free card draws nothing: the next call still starts from the script's first group.
  EXPECT_EQ(X(At(set, 2)), 5.0f);  // free: left alone

  PositionEntity(At(set, 2)->destination, 0, 0, -1);
  // The group (0, 1, 1, 6000) gives card 0's cell again, and (3, 1, 1, 7000) gives face 3, at z =
  // 1.
  ResolveOverlap(At(set, 2), 2, 14, set);  // first draw lands on the taken cell again, second not
  EXPECT_NEAR(Z(At(set, 2)), 1.0f, 1e-5f);
  EXPECT_EQ(At(set, 2)->changeTime, 7000.0f);
}

TEST_F(ShapePlacement, RedrawsAreBoundedThenTheNearestFreeCellIsTaken) {
  // A generator that always gives the same cell would redraw for ever.
  for (int shape : {4, 14}) {
    const auto set = Set(5);
    // With an empty script every draw returns its lower bound, so every try picks the same cell.
    Script({});
    PlaceAll(set, shape);
    std::set<std::tuple<float, float, float>> cells;
    for (const auto& card : set) cells.insert({X(card.get()), Y(card.get()), Z(card.get())});
    EXPECT_EQ(cells.size(), 5u) << shape;
  }
}

// --- Randomized Flats -----------------------------------------------------------------------------

TEST_F(ShapePlacement, FlatsDrawCellThenTurnThenAStayByTheCardsPose) {
  const auto set = Set(40);  // r = 2.51: x and z from -2 to 2; y to ceil(2.51 x 9 / 16) = 2
  // The draws give the cell's x, y and z, then a quarter turn of 3 (270 degrees), then a lying
  // flag of 0 (standing), then the stay.
  auto draws = Script({1, -2, 2, 3, 0, 30000});
  // CameraPivot is a shared global, so it is saved here and put back at the end of the test.
  const auto savedPivot = CameraPivot;
  CameraPivot = CreatePivot();
  PositionEntity(CameraPivot, 0, 0, -12);
  PlaceElement(At(set, 0), 0, 4, set);
  EXPECT_FLOAT_EQ(X(At(set, 0)), 4.0f);
  EXPECT_FLOAT_EQ(Y(At(set, 0)), -4.0f);
  EXPECT_FLOAT_EQ(Z(At(set, 0)), 2.0f);
  EXPECT_FLOAT_EQ(Yaw(At(set, 0)), 270.0f);
  EXPECT_FLOAT_EQ(Pitch(At(set, 0)), 0.0f);
  EXPECT_EQ(At(set, 0)->changeTime, 30000.0f);
  // A standing card draws its stay from up to 165000.
  std::vector<std::pair<int, int>> expected = {{-2, 2}, {-2, 2}, {-2, 2}, {0, 3}, {0, 1}, {5000, 165000}};
  EXPECT_EQ(draws->ranges, expected);

  // From behind (pivot z above 0) the lying cards face the other way, and lying cards stay shorter.
  PositionEntity(CameraPivot, 0, 0, 12);
  draws = Script({1, 0, 0, 0, -1, 9000});
  PlaceElement(At(set, 1), 1, 4, set);
  EXPECT_FLOAT_EQ(Pitch(At(set, 1)), -90.0f);
  // With the pivot behind, the lying draw's range becomes (-1, 0), so -1 gives a pitch of -90; a
  // lying card draws its stay from only up to 45000.
  expected = {{-2, 2}, {-2, 2}, {-2, 2}, {0, 3}, {-1, 0}, {5000, 45000}};
  EXPECT_EQ(draws->ranges, expected);
  CameraPivot = savedPivot;
}

TEST_F(ShapePlacement, FlatsOfNoPictureStayFinite) {
  const TList<TElement> empty;
  auto alone = std::make_shared<TElement>();
  alone->destination = CreatePivot();
  // The card is placed against an empty list although it is index 0.
  PlaceElement(alone.get(), 0, 4, empty);
  const TPivot* pivot = alone->destination.get();
  for (float value : {EntityX(pivot), EntityY(pivot), EntityZ(pivot)}) {
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_LE(std::fabs(value), 2.0f);
  }
  EXPECT_GE(alone->changeTime, 5000.0f);
}

TEST_F(ShapePlacement, FlatsWithMorePicturesThanCellsFillEveryCellThenShare) {
  // With the graphics closed the grid is a 16:9 screen's: 9 x 7 x 9 = 567 cells for 568 to 624.
  const int n = 600;
  const auto set = Set(n);
  for (const auto& card : set) PositionEntity(card->destination, 0.5f, 0.5f, 0.5f);  // off the grid
  PlaceAll(set, 4);
  std::set<std::tuple<float, float, float>> cells;
  int index = 0;
  for (const auto& card : set) {
    const float x = X(card.get()), y = Y(card.get()), z = Z(card.get());
    EXPECT_TRUE(std::fabs(x) <= 8 && std::fabs(y) <= 6 && std::fabs(z) <= 8) << x << " " << y << " " << z;
    EXPECT_EQ(std::fmod(x, 2.0f), 0.0f);
    cells.insert({x, y, z});
    // Cards are placed in list order, so after the 567th card every cell must be taken once.
    if (++index == 567) {
      EXPECT_EQ(cells.size(), 567u);  // the grid fills before any card shares
    }
  }
  // The remaining 33 cards all land on cells already taken.
  EXPECT_EQ(cells.size(), 567u);
}

}  // namespace
