// The desktop's pixels, read from the X server: what a capture of a monitor is made from.
#pragma once

#include "platform/pixmap.h"

namespace platform {

// The pixels of the rectangle (x, y, width, height) of the screen, in root-window pixels (the
// coordinates monitors are reported in), as a BGRA 8888 pixmap, top row first, alpha 255. Null when
// there is no X display, a side is not positive or the rectangle is too large for a pixmap, the
// rectangle is not wholly on the screen, or the server refuses the read; the server's refusal never
// ends the process. Opens a connection of its own for the read, and closes it again.
PixmapRef CaptureScreen(int x, int y, int width, int height);

}  // namespace platform
