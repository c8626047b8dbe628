// Walking a picture folder tree into picture elements, drawing the loading screen per picture.
#include "core/folder_loader.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "core/core_globals.h"
#include "core/decode_ahead.h"
#include "core/load_interruption.h"
#include "core/log.h"
#include "core/picture_loading.h"
#include "core/progress_bar.h"
#include "engine/engine.h"
#include "platform/draw2d.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/jpeg_segments.h"
#include "platform/picture_probe.h"

double LoadedBytes = 0.0;

namespace {

std::function<void(const LoadingScreenFrame&)> g_loading_screen;
int g_decode_workers = -1;
bool g_reduced_decoding = true;
int64_t g_decoding_memory_budget = 0;
// Pictures decoding or decoded ahead of the main thread, at most. Reaching far ahead lets the slowest
// files (large progressive JPEGs) start early and decode side by side.
constexpr size_t kDecodedPicturesWaiting = 32;
// The working memory that the decodings running at once may hold together, as DecodingMemory
// estimates it. A single picture above it still decodes, alone. Three pictures of 8 megapixels in
// progressive JPEG fit side by side with a few small ones; more wait, which costs time but keeps the
// peak within reach of decoding one picture at a time.
constexpr int64_t kDecodingMemoryBudget = 192LL << 20;
// Enough of a file for its header: a JPEG's frame header comes after its metadata segments.
constexpr int64_t kHeaderBytes = 256 << 10;
// After a decoding this large, the worker hands its freed buffers back to the system.
constexpr int64_t kTrimAfterBytes = 16LL << 20;

using FolderId = std::pair<dev_t, ino_t>;

// Folders already walked in this load, by device and inode, so that a link back up the tree is
// walked once instead of without end.
bool EnterFolder(const std::string& folder, std::set<FolderId>& visited) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return true;  // listing it will find nothing
  return visited.insert({info.st_dev, info.st_ino}).second;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void DrawLoadingScreen(const LoadingScreenFrame& frame) {
  if (g_loading_screen) {
    g_loading_screen(frame);
    return;
  }
  if (VerboseLoading) {
    const int x = platform::GraphicsWidth() / 2;
    const int y = platform::GraphicsHeight() / 2;
    platform::Cls();
    Text(x, y, "Elements: " + frame.folder);
    Text(x, y + 15, "File: (" + std::to_string(frame.number) + ") " + frame.entry);
    ShowProgress(frame.fraction, 0, 0, 1.0f);
  } else {
    ShowProgress(frame.fraction, 1, 1, 1.0f);
  }
}

// The picture files of a tree in the order the loader will reach them, walked the same way.
void PlanFolder(const std::string& folder, std::set<FolderId>& visited, std::vector<std::string>& plan) {
  for (const std::string& entry : platform::ListFolder(folder)) {
    const std::string path = folder + "/" + entry;
    if (IsPictureFile(path)) {
      plan.push_back(path);
    } else if (platform::FileType(path) == platform::FileKind::Folder && EnterFolder(path, visited)) {
      PlanFolder(path, visited, plan);
    }
  }
}

// What decoding a picture file holds at its height, from the header alone: the file, the decoded
// pixels and the fitted ones in their conversions, and for a progressive JPEG the whole picture's coefficients, kept until the last
// scan (two bytes each, up to three per pixel without colour subsampling). A header that cannot be
// read counts as the whole budget, so that such a file decodes alone.
int64_t DecodingMemory(const std::string& path, int64_t fileBytes, int maxSide, bool reduced, int64_t budget) {
  std::vector<uint8_t> head;
  if (!platform::ReadFileHead(path, static_cast<size_t>(kHeaderBytes), head)) return budget;
  platform::HeaderSides sides;
  bool jpeg = false;
  bool progressive = false;
  if (head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
    platform::JpegLayout layout;
    if (!platform::ReadJpegLayout(head.data(), head.size(), layout)) return budget;
    sides = {layout.width, layout.height};
    jpeg = true;
    progressive = layout.progressive;
  } else if (!platform::ReadPngSides(head.data(), head.size(), sides) &&
             !platform::ReadGifSides(head.data(), head.size(), sides) &&
             !platform::ReadBmpSides(head.data(), head.size(), sides)) {
    return budget;
  }
  if (!platform::PictureSidesAllowed(sides.width, sides.height)) return 0;  // refused before decoding
  // Turning the picture upright swaps both the sides and the fit, which changes none of the products.
  const TextureFit fit = FitPictureToTexture(static_cast<int>(sides.width), static_cast<int>(sides.height), maxSide);
  int64_t divisor = 1;
  if (jpeg && reduced) {
    for (divisor = 8; divisor > 1; divisor /= 2) {
      if ((sides.width + divisor - 1) / divisor >= fit.width && (sides.height + divisor - 1) / divisor >= fit.height) {
        break;
      }
    }
  }
  const int64_t decodedPixels = ((sides.width + divisor - 1) / divisor) * ((sides.height + divisor - 1) / divisor);
  const int64_t fitPixels = static_cast<int64_t>(fit.width) * fit.height;
  int64_t memory = fileBytes + decodedPixels * 4 + fitPixels * 8;
  if (progressive) memory += sides.width * sides.height * 6;
  return memory;
}

// Once a worker's thread has freed a large picture's buffers, the allocator keeps them in that
// thread's arena (it raises its threshold for giving large blocks straight back), so each worker
// would go on holding as much as its largest decoding. Trimming returns them.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Everything one top-level load shares between its folders: the folders walked and, when pictures
// are decoded ahead, the planned files and the workers decoding them.
struct FolderLoad {
  std::set<FolderId> visited;
  std::vector<std::string> plan;
  size_t planned = 0;  // the next planned file the loader expects
  int maxSide = 0;
  std::unique_ptr<DecodeAhead<DecodedPixmap>> ahead;
  int skippedForSize = 0;  // files with a picture's extension but too small or too large
};

// Main thread: a decoding's outcome taken in as picture loading does it, logged and ignore-listed
// on failure, in the order the pictures are reached.
platform::PixmapRef TakeDecoded(const std::string& path, DecodedPixmap decoded) {
  if (IsIgnoredPicture(path)) return nullptr;
  RecordPictureOutcome(path, decoded.pictureWidth, decoded.pictureHeight, decoded.failure, decoded.reason);
  return decoded.failure.empty() ? decoded.pixmap : nullptr;
}

// The pixmap of a picture file, from the workers when it was planned (a file that appeared since
// the plan was made is decoded here).
platform::PixmapRef TakePicture(FolderLoad& load, const std::string& path) {
  if (load.ahead) {
    const auto from = load.plan.begin() + static_cast<std::ptrdiff_t>(load.planned);
    const auto found = std::find(from, load.plan.end(), path);
    if (found != load.plan.end()) {
      const size_t index = static_cast<size_t>(found - load.plan.begin());
      load.planned = index + 1;
      std::optional<DecodedPixmap> decoded = load.ahead->Take(index);
      if (decoded) return TakeDecoded(path, std::move(*decoded));
      return nullptr;
    }
  }
  if (IsIgnoredPicture(path)) return nullptr;
  return TakeDecoded(path, DecodePicturePixmap(path, load.maxSide, g_reduced_decoding));
}

void LoadFolder(FolderLoad& load, const std::string& folder, int background, TElementList& list,
                int quality, double total, bool nested) {
  const std::vector<std::string> entries = platform::ListFolder(folder);
  for (const std::string& entry : entries) total += static_cast<double>(platform::FileSize(folder + "/" + entry));
  // Keys hit before the load were forgotten when it started; an Esc hit since is not.
  if (nested) {
    if (LoadInterrupted()) return;
    platform::FlushKeys();
  }

  for (const std::string& entry : entries) {
    // Esc, the window's close or a terminate request stops the whole load, every folder of it.
    if (LoadInterrupted()) return;
    const std::string path = folder + "/" + entry;
    if (!IsPictureFile(path)) {
      const platform::FileKind kind = platform::FileType(path);
      if (kind == platform::FileKind::File && HasPictureExtension(path)) ++load.skippedForSize;
      if (kind != platform::FileKind::Folder) continue;
      if (!EnterFolder(path, load.visited)) {
        WriteLogLine("Skipping folder already loaded: " + path);
        continue;
      }
      LoadFolder(load, path, background, list, quality, total, true);
      continue;
    }

    // Bytes loaded in sub-folders are not in this folder's total, so the share can pass 1.
    const double share = total > 0.0 ? LoadedBytes / total : 0.0;
    LoadingScreenFrame frame;
    frame.folder = folder;
    frame.number = static_cast<int>(list.size()) + 1;
    frame.entry = entry;
    frame.fraction = static_cast<float>(std::clamp(share, 0.0, 1.0));
    DrawLoadingScreen(frame);

    LoadedBytes += static_cast<double>(platform::FileSize(path));
    platform::PixmapRef pixmap = TakePicture(load, path);
    if (!pixmap) continue;
    auto element = std::make_shared<TElement>();
    element->init(pixmap, entry, background);
    if (element->sprite) list.push_back(std::move(element));
  }
}

}  // namespace

bool HasPictureExtension(const std::string& path) {
  static const char* const kExtensions[] = {"jpg", "jpeg", "png", "gif", "bmp"};
  const std::string extension = LowerCase(platform::FileExtension(path));
  return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

bool IsPictureFile(const std::string& path) {
  if (!HasPictureExtension(path)) return false;
  // FileSize gives 0 for anything but a file, which the lower bound refuses: one look at the disk, not
  // two, as counting a large folder tree reads nothing else per picture.
  const int64_t size = platform::FileSize(path);
  return size > kPictureBytesAbove && size < kPictureBytesBelow;
}

std::shared_ptr<TElementList> LoadFolderElements(const std::string& folder, int background,
                                                 std::shared_ptr<TElementList> list, int quality,
                                                 double total) {
  if (!list) {
    list = std::make_shared<TElementList>();
    LoadedBytes = 0.0;
  }
  // Before the plan, which may take a while on a large tree: a key hit during it belongs to the load.
  platform::FlushKeys();
  FolderLoad load;
  load.maxSide = MaxTextureSide(quality);
  const int workers = DecodeAheadWorkers();
  if (workers > 0) {
    std::set<FolderId> planVisited;
    EnterFolder(folder, planVisited);
    PlanFolder(folder, planVisited, load.plan);
    // Files already on the ignore list are not decoded at all; the loader passes them by as before.
    std::vector<char> ignored(load.plan.size(), 0);
    std::vector<int64_t> bytes(load.plan.size(), 0);  // larger files take longer: they start first
    std::vector<int64_t> memory(load.plan.size(), 0);
    const int64_t budget = DecodingMemoryBudget();
    for (size_t i = 0; i < load.plan.size(); ++i) {
      ignored[i] = IsIgnoredPicture(load.plan[i]);
      bytes[i] = platform::FileSize(load.plan[i]);
      if (!ignored[i]) memory[i] = DecodingMemory(load.plan[i], bytes[i], load.maxSide, g_reduced_decoding, budget);
    }
    load.ahead = std::make_unique<DecodeAhead<DecodedPixmap>>(
        load.plan.size(),
        [plan = load.plan, ignored = std::move(ignored), memory, maxSide = load.maxSide,
         reduced = g_reduced_decoding](size_t index) {
          if (ignored[index]) return DecodedPixmap{};
          DecodedPixmap decoded = DecodePicturePixmap(plan[index], maxSide, reduced);
          if (memory[index] >= kTrimAfterBytes) ReturnFreedMemory();
          return decoded;
        },
        workers, kDecodedPicturesWaiting, std::move(bytes), memory, budget);
  }
  EnterFolder(folder, load.visited);
  LoadFolder(load, folder, background, *list, quality, total, false);
  // Whatever a stopped load left undecoded or untaken goes with the workers here.
  load.ahead.reset();
  // Without this line a folder of large camera photographs would give an empty show and no reason.
  if (load.skippedForSize > 0) {
    WriteLogLine("Skipped " + std::to_string(load.skippedForSize) + " picture file" +
                 (load.skippedForSize == 1 ? "" : "s") + " in " + folder +
                 " for their size: a picture file must be over 2048 bytes and under 10 MB");
  }
  return list;
}

void SetLoadingScreen(std::function<void(const LoadingScreenFrame&)> screen) {
  g_loading_screen = std::move(screen);
}

void SetDecodeAheadWorkers(int workers) { g_decode_workers = workers; }

void SetReducedPictureDecoding(bool reduced) { g_reduced_decoding = reduced; }

void SetDecodingMemoryBudget(int64_t bytes) { g_decoding_memory_budget = bytes; }

int64_t DecodingMemoryBudget() { return g_decoding_memory_budget > 0 ? g_decoding_memory_budget : kDecodingMemoryBudget; }

int DecodeAheadWorkers() {
  if (g_decode_workers >= 0) return g_decode_workers;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, kMostDecodeWorkers);
}

int InitFolderLoader() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  InitPictureLoading();
  InitElements();
  InitProgressBar();
  return 0;
}
