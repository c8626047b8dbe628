// A Home show's surroundings for GL tests: a program folder with "Settings.txt" for a 320x240
// window and "Logs/", a picture folder beside it (not inside it, as a user's folder is), the core
// started and 3D opened; everything closed and put back afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <SDL.h>

#include "core/core_module.h"
#include "core/log.h"
#include "core/set_list.h"
#include "core/show.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "support/gl_test_window.h"
#include "support/picture_fixtures.h"
#include "support/temp_folder.h"

class HomeShow : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_REQUIRE_GL();
    InitCoreModule();
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::create_directories(Program() + "/Logs");
    folder_.Write("program/Settings.txt", "3\n0\n320\n240\n60\n");
    std::filesystem::create_directories(Pictures());
    std::filesystem::current_path(Program());
    ready_ = true;
  }
  void TearDown() override {
    if (!ready_) return;
    if (platform::GraphicsOpen()) StopGraphics();
    platform::SetClockSource(nullptr);
    platform::Input().Reset();
    platform::ShowPointer();
    CloseLogFile();
    std::filesystem::current_path(previousFolder_);
  }

  std::string Program() const { return folder_.Path("program"); }
  std::string Pictures() const { return folder_.Path("my pictures"); }

  // count small pictures in the picture folder, each different.
  void WritePictures(int count) {
    for (int i = 0; i < count; ++i) {
      const std::vector<uint8_t> png = testsupport::NoisePng(40, 40, static_cast<unsigned>(i));
      ASSERT_GT(png.size(), 2048u) << "a picture too small to count";
      folder_.Write("my pictures/picture " + std::to_string(1000 + i) + ".png", png);
    }
  }

  void Open3D() {
    StartGraphics(320, 240, 0, 2, 60, "");
    // Other test programs' windows open and close over ours on the shared display, centred as ours
    // is; with the real pointer beneath, each one gone sends our window an enter at the pointer's
    // place, which the show takes for a movement. In a corner the pointer is under no test window.
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) SDL_WarpMouseGlobal(mode.w - 1, mode.h - 1);
  }

  testsupport::TempFolder folder_;
  std::filesystem::path previousFolder_;
  bool ready_ = false;
};
