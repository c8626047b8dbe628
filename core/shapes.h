// The shape table (names and picture counts of the seventeen arrangements) and the placement that
// puts a picture element's destination where its index belongs in a shape.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/element.h"
#include "engine/engine.h"

// Shape indexes 0 .. 17; index 0 is a placeholder.
inline constexpr int ShapeCount = 18;
// Not in the table: the take-down of a set, which sends every card to the lower right of the view.
inline constexpr int TakeDownShape = 100;

// Filled by InitShapes, ShapeCount entries each.
extern std::vector<std::string> ShapeNames;
extern std::vector<int> ShapeMinPics;
extern std::vector<int> ShapeMaxPics;
extern std::vector<int> ShapeHomeUsable;    // 1: the Home's settings window offers the shape
extern std::vector<int> ShapeAutoDuration;  // 1: the set runs until its camera path ends

// Once-only; first runs the engine's and the picture element's initialisers.
int InitShapes();

// Puts the element's destination pivot where picture index of the list belongs in the shape and sets
// its stay (changeTime). The random shapes (4, 13 .. 16) draw again while their cell is taken, a
// bounded number of times, then take the nearest free cell, or share one when every cell is taken.
// Returns 0.
int PlaceElement(TElement* element, int index, int shape, const TList<TElement>& elements);
// When another element's destination sits exactly where this one's does, places this one again.
// Returns 0.
int ResolveOverlap(TElement* element, int index, int shape, const TList<TElement>& elements);

// The integer draw the placement uses (platform::Rand by default, both bounds included, either order).
// Tests put a seeded or scripted generator in its place; an empty function restores the platform's.
void SetPlacementRandom(std::function<int(int, int)> random);
