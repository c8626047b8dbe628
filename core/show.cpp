// Opening and closing 3D, the per-frame update and the touch dispatch.
#include "core/show.h"

#include <memory>

#include "core/camera_motion.h"
#include "core/camera_rig.h"
#include "core/fades.h"
#include "core/frame_timer.h"
#include "core/image_set.h"
#include "core/load_interruption.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/osd_items.h"
#include "core/pools.h"
#include "core/progress_bar.h"
#include "core/set_list.h"
#include "core/sparks.h"
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "platform/graphics.h"
#include "platform/input.h"

int StartGraphics(int width, int height, int depth, int mode, int hertz, const std::string& sparkFile) {
  WriteLogLine("- Starting 3D");
  // A show that a request ended during its load does not end the next one.
  ForgetLoadInterruption();
  Graphics3D(width, height, depth, mode, hertz);
  CreateCameraRig();
  CreateSparkTemplate(sparkFile);
  CreateMenuAnchors();
  CreateOSDAnchor();
  // No filter may add load flags to the core's textures.
  ClearTextureFilters();
  return 0;
}

int StopGraphics() {
  WriteLogLine("killing pools");
  FreeAllPools();
  WriteLogLine("killing sets");
  FreeAllSets();
  // The queued backgrounds were just freed with their sets, and the bar goes with the window: a second
  // show must start without either.
  ClearFades();
  ResetProgress();
  WriteLogLine("killing sparks");
  FreeSparks();
  WriteLogLine("killing OSDs");
  FreeOSDItems();
  WriteLogLine("killing menus");
  FreeMenus();
  WriteLogLine("killing cameras");
  FreeCameraRig();
  ClearWorld(1, 1, 1);
  texture_list.clear();
  platform::CloseGraphics();
  platform::ShowPointer();
  WriteLogLine("- 3D Ended Cleanly");
  return 0;
}

int UpdateFrame(int mayMoveOn, int updateTimer) {
  if (updateTimer) UpdateFrameDelta();
  if (platform::MouseDown(1)) {
    SparkAtCursor(static_cast<float>(platform::MouseX()), static_cast<float>(platform::MouseY()));
  }
  // Held for the frame: the set may hand over to another one inside AdvanceTime.
  const std::shared_ptr<TImageSet> shown = CurrentSet;
  const int active = shown ? shown->AdvanceTime(FrameDelta, mayMoveOn) : 0;
  if (UpdateFades(FrameDelta)) {
    const std::shared_ptr<TImageSet> current = CurrentSet;
    if (current && !current->expired) {
      QueueBackground(current->backgrounds);
    } else if (RootSet) {
      QueueBackground(RootSet->backgrounds);
    }
  }
  UpdateOSDItems(FrameDelta);
  UpdateMenus(FrameDelta);
  UpdateSparks(FrameDelta);
  UpdateCamera(FrameDelta, active);
  return 0;
}

int HandleMouseHit(int x, int y) {
  const std::shared_ptr<TImageSet> current = CurrentSet;
  if (PickMenu(x, y)) {
    if (current) current->DeactivateAllElements();
    return 1;
  }
  if (!current) return 0;
  return current->HandleInputHit(x, y) ? 2 : 0;
}
