// A small GL window shared by the GL tests of one test program; nothing opens unless a test asks.
#pragma once

#include <gtest/gtest.h>

#include "support/graphics_required.h"

namespace testsupport {

inline constexpr int kGlTestWindowWidth = 320;
inline constexpr int kGlTestWindowHeight = 240;

// Opens the shared window on the first call (reopening it if a test closed it since) and makes its
// context current. False when no display or no OpenGL is available; a failure is remembered, so later
// calls return at once.
bool OpenGlTestWindow();

}  // namespace testsupport

// Skips the current test when there is no OpenGL (run GL tests under xvfb-run), or fails it when
// QV_REQUIRE_GRAPHICS=1.
#define QV_REQUIRE_GL()                                                           \
  do {                                                                            \
    if (!::testsupport::OpenGlTestWindow()) QV_SKIP_NO_GRAPHICS() << "no OpenGL"; \
  } while (false)
