// A 320 x 240 window with the camera rig built, for tests of what hangs on the overlay camera (sparks,
// buttons, menus); each test's own module is set up and freed through the two hooks.
#pragma once

#include <algorithm>

#include <gtest/gtest.h>

#include "core/camera_rig.h"
#include "engine/engine.h"
#include "platform/graphics.h"
#include "support/graphics_required.h"

class OverlayWorld : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  void SetUp() override {
    InitModule();
    Graphics3D(kWidth, kHeight, 0, 2, 60);
    if (!platform::GraphicsOpen()) QV_SKIP_NO_GRAPHICS() << "no OpenGL";
    CreateCameraRig();
    CreateModule();
  }
  void TearDown() override {
    FreeModule();
    FreeCameraRig();
    ClearWorld(1, 1, 1);
  }

  // The module's once-only init, what it builds once the rig stands, and what frees it again.
  virtual void InitModule() = 0;
  virtual void CreateModule() {}
  virtual void FreeModule() = 0;

  static bool Alive(const TEntity* entity) {
    return std::any_of(entity_list.begin(), entity_list.end(),
                       [entity](const auto& item) { return item.get() == entity; });
  }
};
