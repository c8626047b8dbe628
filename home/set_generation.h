// The Home's display sets: the chosen folder's pictures shuffled, cut into batches of the shape's
// largest size, and made into sets chained one after another behind the root set.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

// One batch of pictures and the name of the set it becomes.
struct THomeBatch {
  std::string name;
  std::vector<std::string> files;
};

// Cuts files, in order, into batches of the shape's ShapeMaxPics (one batch when that is 0). Full
// batches are named "Generated set #n" and the last one "Generated Set #n", even when it is full,
// n counting from firstNumber; a last batch below the shape's ShapeMinPics is dropped. stopRequested
// is asked after each file is taken: true keeps the files taken so far and uses no more. Needs the
// shape table (InitShapes).
std::vector<THomeBatch> CutBatches(const std::list<std::string>& files, int shape, int firstNumber,
                                   const std::function<bool()>& stopRequested);
// How many batches CutBatches makes of that many pictures for the shape, so that the settings window
// promises only the batches that will be shown. Needs the shape table.
int64_t CountBatches(int64_t pictures, int shape);

// Makes one set per batch for the shape with the view time in seconds (0: each shape lasts until its
// camera path ends), appends them to SetList and chains every set of SetList behind RootSet, in
// order. A set whose pictures all fail to load hands over at once (moveOnWhenEmpty). Returns 0.
int AddGeneratedSets(const std::vector<THomeBatch>& batches, int shape, int seconds);
// Collects and shuffles the folder's pictures, cuts them into batches, makes them into chained sets
// (AddGeneratedSets) and switches to the first, which becomes CurrentSet. Without any batch no set is
// made and CurrentSet stays null. Esc during the cut keeps the pictures taken so far. Needs the 3D
// graphics open. Returns 0.
int GenerateSets(const std::string& folder, int shape, int seconds);
