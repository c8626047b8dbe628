// qvhome, the Home edition: a small settings window for a picture folder, a shape and a batch
// duration; "Start" shows the folder's pictures in chained sets and comes back to the window.
#include <cstdio>
#include <cstdlib>

#include "core/core_module.h"
#include "core/display.h"
#include "core/log.h"
#include "core/settings.h"
#include "engine/engine.h"
#include "home/fltk_toolkit.h"
#include "home/picture_scan.h"
#include "home/settings_window.h"
#include "home/show_loop.h"
#include "home/user_folders.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/object_memory.h"
#include "platform/program_folder.h"
#include "platform/terminate_request.h"

int main() {
  platform::SetUpProcessMemory();
  // Neither the command line nor the environment is read: everything comes from the program's folder.
  const bool inOwnFolder = platform::ChangeToProgramFolder();
  // Before the display module starts SDL, which would otherwise take both signals for itself.
  platform::CatchTerminateSignals();
  // The show's button images are compiled in from assets/Bin as "incbin::Bin/..." files.
  InitEngineModule();
  InitDisplayModule();
  InitUserFolderModule();
  InitCoreModule();
  platform::SetAppTitle("QV Home");
  StartCore();
  if (!inOwnFolder) WriteLogLine("Could not change to the program's folder; reading from " + platform::CurrentFolder());
  ReadSettings(0, "");

  const THomeActions actions{
      [](const std::string& folder) { return CountPictures(folder, 1, 0, 0); },
      [] { return GetUserHomeDir(); },
      [](const std::string& folder, int shape, int seconds) {
        const TShowEnd end = PlayShow(folder, shape, seconds);
        // The show's settings opened it again; the window's wait would leave it unread.
        ReleaseDisplays();
        return end;
      },
      [](const std::string& folder) { return platform::FileType(folder) == platform::FileKind::Folder; },
  };
  WindowEnd end;
  {
    TFltkToolkit toolkit;
    end = RunSettingsWindow(toolkit, actions);
  }
  if (end == WindowEnd::EndAtOnce) {
    // Every log line is already flushed; the log is left open as it is.
    std::fflush(stdout);
    std::exit(0);
  }
  StopCore();
  return 0;
}
