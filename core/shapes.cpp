// The shape table and the placement of picture elements in rings, spirals, walls, cubes and flats.
#include "core/shapes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "platform/clock.h"
#include "platform/graphics.h"

std::vector<std::string> ShapeNames;
std::vector<int> ShapeMinPics;
std::vector<int> ShapeMaxPics;
std::vector<int> ShapeHomeUsable;
std::vector<int> ShapeAutoDuration;

namespace {

std::function<int(int, int)> placementRandom;

int Rand(int low, int high) {
  return placementRandom ? placementRandom(low, high) : platform::Rand(low, high);
}

// A cell that is still taken after this many draws is looked for by a scan of every cell instead:
// past the grid's size random draws would never end, and near it they would take long.
constexpr int kMaxDraws = 100;

constexpr float kTubeRadius = 2.864789f;    // 9 / pi: a ring of 9 cards, 2 units each
constexpr float kTowerRadius = 1.2732395f;  // 4 / pi: a ring of 4

// A stay in ms drawn from 5000 to (perPicture x n + 5) x 1000; large sets cannot overflow the bound.
int DrawStay(int perPicture, int n) {
  const int64_t high = (static_cast<int64_t>(perPicture) * n + 5) * 1000;
  return Rand(5000, static_cast<int>(std::min<int64_t>(high, INT_MAX)));
}

float DepthJitter() { return static_cast<float>(Rand(-5, 5)) / 10.0f; }

void Place(TPivot* pivot, double x, double y, double z, float pitch, float yaw, float roll) {
  PositionEntity(pivot, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0);
  RotateEntity(pivot, pitch, yaw, roll, 0);
}

// Brings the stored local yaw back to -360 or above (strictly above with inclusive) in whole turns,
// so that the card's blended turn toward it stays short.
void UnwindYaw(TPivot* pivot, bool inclusive) {
  const double yaw = EntityYaw(pivot);
  if (!std::isfinite(yaw)) return;
  const double below = -360.0 - yaw;
  double turns = 0.0;
  if (inclusive) {
    if (yaw <= -360.0) turns = std::floor(below / 360.0) + 1.0;
  } else if (yaw < -360.0) {
    turns = std::ceil(below / 360.0);
  }
  if (turns > 0.0) TurnEntity(pivot, 0.0f, static_cast<float>(360.0 * turns), 0.0f, 0);
}

bool Clashes(const TElement* element, const TList<TElement>& elements) {
  const TPivot* pivot = element->destination.get();
  const float x = EntityX(pivot), y = EntityY(pivot), z = EntityZ(pivot);
  for (const auto& other : elements) {
    if (!other || other.get() == element || !other->destination) continue;
    const TPivot* theirs = other->destination.get();
    if (EntityX(theirs) == x && EntityY(theirs) == y && EntityZ(theirs) == z) return true;
  }
  return false;
}

// The destinations of every other element, gathered once per placement: a full grid is scanned cell
// by cell, and a scan against the whole list per cell would grow with the square of the set.
class TakenCells {
 public:
  TakenCells(const TElement* element, const TList<TElement>& elements) {
    for (const auto& other : elements) {
      if (!other || other.get() == element || !other->destination) continue;
      const TPivot* theirs = other->destination.get();
      cells_.insert({EntityX(theirs), EntityY(theirs), EntityZ(theirs)});
    }
  }
  bool Holds(const TPivot* pivot) const {
    return cells_.count({EntityX(pivot), EntityY(pivot), EntityZ(pivot)}) != 0;
  }

 private:
  std::set<std::tuple<float, float, float>> cells_;
};

float SquaredDistance(float ax, float ay, float az, float bx, float by, float bz) {
  return (ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz);
}

// --- Cubes --------------------------------------------------------------------------------------

struct CubeCell {
  int face = 0;
  int a = 1, b = 1;  // 1 .. s
  int roll = 0;      // 0 or 1: quarter turns of a corner cube's top face
};

bool IsCornerCube(int shape) { return shape == 13 || shape == 15; }

int CubeSide(int n, int faces) {
  int s = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n / faces))));
  while (static_cast<int64_t>(faces) * s * s <= n) ++s;
  return s;
}

void PutInCubeCell(TPivot* pivot, int shape, int s, const CubeCell& cell) {
  const double A = 2 * cell.a - s - 1;
  const double B = 2 * cell.b - s - 1;
  switch (cell.face) {
    case 0: Place(pivot, B, A, 0, 0, 0, 0); break;
    case 1: Place(pivot, 0, B, A, 0, 90, 0); break;
    case 2: Place(pivot, B, 0, A, 90, 0, IsCornerCube(shape) ? 90.0f * cell.roll : 0.0f); break;
    case 3: Place(pivot, B, A, 0, 0, 180, 0); break;
    case 4: Place(pivot, 0, B, A, 0, 270, 0); break;
    default: Place(pivot, B, 0, A, 270, 0, 0); break;
  }
  MoveEntity(pivot, 0.0f, 0.0f, -static_cast<float>(s));
}

void PlaceOnCube(TElement* element, int shape, int n, const TakenCells& taken) {
  TPivot* pivot = element->destination.get();
  const int faces = IsCornerCube(shape) ? 3 : 6;
  const int s = CubeSide(n, faces);
  CubeCell drawn;
  for (int draw = 1;; ++draw) {
    drawn.face = Rand(0, faces - 1);
    drawn.a = Rand(s, 1);
    drawn.b = Rand(s, 1);
    drawn.roll = IsCornerCube(shape) && drawn.face == 2 ? Rand(0, 1) : 0;
    PutInCubeCell(pivot, shape, s, drawn);
    element->changeTime = static_cast<float>(DrawStay(2, n));
    if (!taken.Holds(pivot) || draw == kMaxDraws) break;
  }
  if (!taken.Holds(pivot)) return;

  const float x = EntityX(pivot), y = EntityY(pivot), z = EntityZ(pivot);
  CubeCell best = drawn;
  float bestDistance = -1.0f;
  for (int face = 0; face < faces; ++face) {
    for (int a = 1; a <= s; ++a) {
      for (int b = 1; b <= s; ++b) {
        const CubeCell cell{face, a, b, face == drawn.face ? drawn.roll : 0};
        PutInCubeCell(pivot, shape, s, cell);
        if (taken.Holds(pivot)) continue;
        const float distance = SquaredDistance(EntityX(pivot), EntityY(pivot), EntityZ(pivot), x, y, z);
        if (bestDistance < 0.0f || distance < bestDistance) {
          best = cell;
          bestDistance = distance;
        }
      }
    }
  }
  PutInCubeCell(pivot, shape, s, best);
}

// --- Randomized Flats ---------------------------------------------------------------------------

// Height over width of the open graphics as a real (an integer ratio would flatten a landscape
// screen's grid to one layer); while the graphics are closed, that of a 16:9 screen.
float GraphicsAspect() {
  const int width = platform::GraphicsWidth();
  const int height = platform::GraphicsHeight();
  if (width <= 0 || height <= 0) return 9.0f / 16.0f;
  return static_cast<float>(height) / static_cast<float>(width);
}

void PlaceOnFlats(TElement* element, int n, const TakenCells& taken) {
  TPivot* pivot = element->destination.get();
  float r = std::sqrt(std::sqrt(static_cast<float>(n)));
  if (!(r >= 1.0f)) r = 1.0f;
  const int across = static_cast<int>(r);
  const int up = static_cast<int>(std::ceil(r * GraphicsAspect()));
  int kx = 0, ky = 0, kz = 0;
  for (int draw = 1;; ++draw) {
    kz = Rand(-across, across);
    ky = Rand(-up, up);
    kx = Rand(-across, across);
    PositionEntity(pivot, 2.0f * kx, 2.0f * ky, 2.0f * kz, 0);
    const bool pivotNotBehind = EntityZ(CameraPivot) <= 0.0f;
    const int low = pivotNotBehind ? 0 : -1;
    const int high = pivotNotBehind ? 1 : 0;
    const int yaw = 90 * Rand(0, 3);
    const int pitch = 90 * Rand(low, high);
    RotateEntity(pivot, static_cast<float>(pitch), static_cast<float>(yaw), 0.0f, 0);
    element->changeTime = static_cast<float>(EntityPitch(pivot) == 0.0f ? DrawStay(4, n) : DrawStay(1, n));
    if (!taken.Holds(pivot) || draw == kMaxDraws) break;
  }
  if (!taken.Holds(pivot)) return;

  // Keep the drawn turn and stay; only the cell moves, to the free one nearest the drawn cell.
  int bestX = kx, bestY = ky, bestZ = kz;
  int bestDistance = -1;
  for (int z = -across; z <= across; ++z) {
    for (int y = -up; y <= up; ++y) {
      for (int x = -across; x <= across; ++x) {
        PositionEntity(pivot, 2.0f * x, 2.0f * y, 2.0f * z, 0);
        if (taken.Holds(pivot)) continue;
        const int distance = (x - kx) * (x - kx) + (y - ky) * (y - ky) + (z - kz) * (z - kz);
        if (bestDistance < 0 || distance < bestDistance) {
          bestX = x, bestY = y, bestZ = z;
          bestDistance = distance;
        }
      }
    }
  }
  PositionEntity(pivot, 2.0f * bestX, 2.0f * bestY, 2.0f * bestZ, 0);
}

}  // namespace

int InitShapes() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  InitEngineModule();
  InitElements();
  ShapeNames = {"Unused",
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
                "Corner Cube -\x10 Front",
                "Cube Rotating",
                "Corner Cube -\x10 Back",
                "Cube All Corners - Track",
                "Crossed Walls"};
  ShapeMinPics = {0, 7, 9, 9, 40, 3, 18, 18, 4, 24, 4, 4, 15, 8, 18, 8, 18, 7};
  ShapeMaxPics = {0, 100, 45, 45, 200, 25, 54, 54, 100, 200, 40, 64, 100, 100, 149, 100, 149, 200};
  ShapeHomeUsable = {0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0};
  ShapeAutoDuration = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0};
  return 0;
}

int PlaceElement(TElement* element, int index, int shape, const TList<TElement>& elements) {
  if (element == nullptr) return 0;
  element->changeTime = 0.0f;
  TPivot* pivot = element->destination.get();
  if (pivot == nullptr) return 0;
  // The element itself is in the list, so an empty one can only be a caller's slip: count it as one.
  const int n = std::max<int>(1, static_cast<int>(elements.size()));
  const int i = index;
  const double ring9 = std::floor(i / 9.0);
  const double spiralY = 3.0 * i / 9.0 - 3.0 * (n / 9.0) / 2.0;

  switch (shape) {
    case 1:
    case 5:
      Place(pivot, 0, 0, 0, 0.0f, static_cast<float>(-(360.0 / n) * i), 0.0f);
      MoveEntity(pivot, 0.0f, 0.0f, -static_cast<float>(CircleRadius(n)));
      break;
    case 2:
      Place(pivot, 0, 2.1 * ring9 - 2.1 * (n / 9.0) / 2.0 + 1.0, 0, 0.0f, -40.0f * i, 0.0f);
      UnwindYaw(pivot, false);
      MoveEntity(pivot, 0.0f, 0.0f, -kTubeRadius);
      break;
    case 6:
      Place(pivot, 0, 2.1 * ring9 - (n / 9.0) * 2.1 / 2.1, 0, 0.0f, -40.0f * i, 90.0f);
      UnwindYaw(pivot, true);
      MoveEntity(pivot, 0.0f, 0.0f, -kTubeRadius);
      break;
    case 3:
    case 7:
    case 9:
      Place(pivot, 0, spiralY, 0, 0.0f, -40.0f * i, shape == 3 ? -10.0f : shape == 7 ? 80.0f : -15.0f);
      MoveEntity(pivot, 0.0f, 0.0f, -kTubeRadius);
      if (shape == 9) TurnEntity(pivot, -25.0f, 180.0f, 0.0f, 0);
      break;
    case 10:
      Place(pivot, 0, 2.1 * std::floor(i / 4.0) - 2.1 * (n / 4.0) / 2.0 + 1.0, 0, 0.0f, -90.0f * i, 0.0f);
      UnwindYaw(pivot, false);
      MoveEntity(pivot, 0.0f, 0.0f, -kTowerRadius);
      break;
    case 8:
    case 11: {
      const int c = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
      const int row = i / c;
      const int col = i - c * row;
      const float jitter = DepthJitter();
      if (shape == 8) {
        Place(pivot, 2.1 * col - c, 2.1 * row - c, jitter, 0, 0, 0);
        element->changeTime = 5000.0f;
      } else {
        Place(pivot, 2.1 * col, 2.1 * row, jitter, 0, 0, 0);
        element->changeTime = static_cast<float>(DrawStay(2, n));
      }
      break;
    }
    case 12: {
      const int row = i / 5;
      const int col = i - 5 * row;
      Place(pivot, 2.0 * col, -1.68 * row, -0.9 * row, row % 2 != 0 ? 45.0f : 10.0f, 0, 0);
      break;
    }
    case 17: {
      const int half = n / 2;
      // One picture leaves the first wall empty: its column count must still be at least 1.
      const int c = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(half)))));
      const int j = i < half ? i : i - half;
      const int row = j / c;
      const int col = j - c * row;
      const float jitter = DepthJitter();
      if (i < half) {
        Place(pivot, 2 * col - c + 1, 2 * row - c + 1, jitter, 0, 0, 0);
      } else {
        Place(pivot, jitter, 2 * row - c + 1, 2 * col - c + 1, 0, 90, 0);
      }
      element->changeTime = 5000.0f;
      break;
    }
    case 13:
    case 14:
    case 15:
    case 16:
      PlaceOnCube(element, shape, n, TakenCells(element, elements));
      break;
    case 4:
      PlaceOnFlats(element, n, TakenCells(element, elements));
      break;
    case TakeDownShape:
      EntityParent(pivot, MainCamera, 1);
      Place(pivot, 4, -2, 0, 0, 0, 0);
      break;
    default:
      break;
  }
  return 0;
}

int ResolveOverlap(TElement* element, int index, int shape, const TList<TElement>& elements) {
  if (element == nullptr || !element->destination) return 0;
  if (Clashes(element, elements)) PlaceElement(element, index, shape, elements);
  return 0;
}

void SetPlacementRandom(std::function<int(int, int)> random) { placementRandom = std::move(random); }
