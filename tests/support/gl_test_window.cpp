// The shared GL test window: a plain 320 x 240 window with back and depth buffers.
#include "support/gl_test_window.h"

#include "platform/graphics.h"

namespace testsupport {

bool OpenGlTestWindow() {
  static bool unavailable = false;
  if (unavailable) return false;
  if (platform::GraphicsOpen()) return true;
  const int flags = platform::kGraphicsBackBuffer | platform::kGraphicsDepthBuffer;
  if (!platform::OpenGraphics(kGlTestWindowWidth, kGlTestWindowHeight, 0, 60, flags)) {
    unavailable = true;
    return false;
  }
  return true;
}

}  // namespace testsupport
