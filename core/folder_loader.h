// The picture folder loader: a tree of picture files turned into a list of picture elements, with
// the loading screen drawn once per picture and a request to end stopping the load.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "core/element.h"

using TElementList = std::list<std::shared_ptr<TElement>>;

// Bytes of the picture files loaded so far by the current top-level LoadFolderElements.
extern double LoadedBytes;

// Appends an element for every picture file of the folder and, recursively, of its sub-folders
// (entries in sorted order; a folder reached a second time, through a link, is skipped with a log
// line). With no list given, a new list is made and LoadedBytes starts from 0. total is the byte
// total the caller has counted so far; this folder's entries are added to it. quality -1 means
// TextureQuality. Keys hit before the load are forgotten; Esc, the window's close or a terminate
// request during it stops the whole load (LoadInterrupted), with the pictures loaded so far. Files
// with a picture's extension that the size limits leave out are counted in one log line at the end.
std::shared_ptr<TElementList> LoadFolderElements(const std::string& folder, int background,
                                                 std::shared_ptr<TElementList> list, int quality,
                                                 double total);

// Picture files: a file with the extension jpg, jpeg, png, gif or bmp in any case, of more than
// kPictureBytesAbove and less than kPictureBytesBelow bytes.
inline constexpr int64_t kPictureBytesAbove = 2048;
inline constexpr int64_t kPictureBytesBelow = 10485760;
bool IsPictureFile(const std::string& path);
// The extension test alone, for a walk that has the file's size already.
bool HasPictureExtension(const std::string& path);

// One frame of the loading screen: the folder being loaded, the picture's number in the list
// (count + 1), its entry name, and the share of bytes loaded before it, within 0 .. 1.
struct LoadingScreenFrame {
  std::string folder;
  int number = 0;
  std::string entry;
  float fraction = 0.0f;
};
// Replaces the loading screen's drawing (tests and benchmarks watch it this way); an empty function
// brings back the drawing of the progress bar and, with VerboseLoading, the file text.
void SetLoadingScreen(std::function<void(const LoadingScreenFrame&)> screen);

// How many worker threads decode the next pictures while the current one is made into a card:
// 0 decodes each picture in turn on the calling thread; negative means one per core but one, at
// most kMostDecodeWorkers.
inline constexpr int kMostDecodeWorkers = 4;
void SetDecodeAheadWorkers(int workers);
int DecodeAheadWorkers();
// True (the default): a JPEG decodes already reduced where its texture size allows. False decodes
// every picture whole before rescaling it, the plain path that the loading benchmark compares with.
void SetReducedPictureDecoding(bool reduced);

// The working memory, estimated from each file's header, that the decodings running at once may hold
// together; a larger picture still decodes, alone. 0 or less brings back the default. The loading
// benchmark tunes it this way.
void SetDecodingMemoryBudget(int64_t bytes);
int64_t DecodingMemoryBudget();

int InitFolderLoader();
