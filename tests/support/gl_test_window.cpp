// The shared GL test window: a 320 x 240 window with the engine's back, depth and accumulation buffers.
#include "support/gl_test_window.h"

#include "platform/graphics.h"

namespace testsupport {

bool OpenGlTestWindow() {
  static bool unavailable = false;
  if (unavailable) return false;
  if (platform::GraphicsOpen()) return true;
  const int flags =
      platform::kGraphicsBackBuffer | platform::kGraphicsDepthBuffer | platform::kGraphicsAccumBuffer;
  if (!platform::OpenGraphics(kGlTestWindowWidth, kGlTestWindowHeight, 0, 60, flags)) {
    unavailable = true;
    return false;
  }
  return true;
}

}  // namespace testsupport
