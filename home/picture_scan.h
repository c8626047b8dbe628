// Counting and collecting the usable pictures of the folder the user chose, four levels of
// sub-folders deep and within a time limit, from directory entries and file sizes alone. Each call
// enters every folder once and takes every file once, by device and inode, so links that lead back
// up the tree or to a file already met add nothing; the first name in listing order wins. Each call
// logs one line, when there are any, with the number of picture files left out for their size.
#pragma once

#include <cstdint>
#include <list>
#include <string>

// How long a scan may take before it stops with what it has, in ms.
inline constexpr int64_t kPictureScanMs = 5000;
// Sub-folders below this depth (the chosen folder is depth 0) are not entered.
inline constexpr int kPictureScanDepth = 4;

// The usable pictures of the folder and, with recurse set, its sub-folders. deadline is a reading of
// platform::MilliSecs, 0 for now + kPictureScanMs; every sub-folder gets a fresh deadline of its own.
// Once the deadline has passed, the count so far is returned, negated at depth 0 only.
int CountPictures(const std::string& folder, int recurse, int depth, int64_t deadline);

// The full paths of the usable pictures, in listing order, appended to list. The whole collection
// shares one deadline (0 for now + kPictureScanMs): once it has passed, every level returns at its
// next entry. Returns list.
std::list<std::string>& CollectPictures(const std::string& folder, int recurse, int depth, int64_t deadline,
                                        std::list<std::string>& list);
// The same into a new list.
std::list<std::string> CollectPictures(const std::string& folder, int recurse, int depth, int64_t deadline);
