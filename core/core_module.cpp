// The order in which the core's files initialise, and the start and end of the core.
#include "core/core_module.h"

#include <string>

#include "core/camera_rig.h"
#include "core/fades.h"
#include "core/frame_timer.h"
#include "core/links_file.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/osd_items.h"
#include "core/picture_loading.h"
#include "core/pools.h"
#include "core/progress_bar.h"
#include "core/set_list.h"
#include "core/shapes.h"
#include "core/sparks.h"
#include "platform/clock.h"
#include "platform/graphics.h"

int InitCoreModule() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;

  // Each file's init runs once and first runs the inits of the files it builds on, so a file that an
  // earlier init already reached is not initialised again. The order is fixed; each file adds its
  // init at its place:
  //   1. shared globals (core_globals: constant-initialised, nothing to run)
  //   2. camera rig
  //   3. frame timer (frame_timer: constant-initialised, nothing to run)
  //   4. picture loading, which first runs the log's (log: nothing to run)
  //   5. links file
  //   6. shape table, which first runs the picture element's, which first runs the progress bar's
  //   7. fade queue
  //   8. sparks
  //   9. touch menus
  //  10. on-screen buttons
  //  11. pools
  //  12. display sets (creates the set list and the empty root set)
  InitCameraPaths();
  InitPictureLoading();
  InitLinksFile();
  InitShapes();
  InitFades();
  InitSparks();
  InitMenus();
  InitOSDItems();
  InitPools();
  InitImageSets();
  return 0;
}

int StartCore() {
  // The wall clock, not the millisecond clock: a monotonic clock starts near the same value every
  // run, which would replay the same "random" show.
  platform::SeedRnd(platform::WallClockMilliSecs());
  OpenLogFile();
  // What the graphics layer has to say (why a window did not open, X errors, a lost display) belongs
  // in the log beside the show's own lines, not on the console alone.
  platform::SetGraphicsLog([](const std::string& line) { WriteLogLine(line); });
  UpdateFrameDelta();
  return 0;
}

int StopCore() {
  platform::SetGraphicsLog(nullptr);
  CloseLogFile();
  return 0;
}
