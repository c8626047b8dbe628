// Reading a rectangle of the screen's pixels through Xlib, on a connection of our own.
#include "platform/screen_capture.h"

#include <bit>
#include <cstdint>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

// The X protocol carries positions in 16 signed bits and sizes in 16 unsigned bits; Xlib truncates
// larger values without a word, which would read some other rectangle.
constexpr int kLeastPosition = -32768;
constexpr int kMostPosition = 32767;
constexpr int kMostSide = 65535;

// The connection that a capture is reading on, and whether the server refused it something.
Display* capturing = nullptr;
bool refused = false;
XErrorHandler previousHandler = nullptr;

// An error on our own connection is the read failing (BadMatch for a rectangle off the screen), not
// a reason to end the process as Xlib's default handler would. Errors on other connections (the
// graphics window's) go on to whoever handled them before.
int NoteError(Display* display, XErrorEvent* error) {
  if (display == capturing) {
    refused = true;
    return 0;
  }
  return previousHandler ? previousHandler(display, error) : 0;
}

// One colour channel of a TrueColor pixel value: where its bits sit and how many there are.
struct Channel {
  int shift = 0;
  int bits = 0;
};

Channel ChannelOf(unsigned long mask) {
  Channel channel;
  if (mask == 0) return channel;
  channel.shift = std::countr_zero(mask);
  channel.bits = std::popcount(mask);
  return channel;
}

uint8_t Take(unsigned long pixel, Channel channel) {
  const unsigned long value = (pixel >> channel.shift) & ((1ul << channel.bits) - 1ul);
  if (channel.bits >= 8) return static_cast<uint8_t>(value >> (channel.bits - 8));
  return static_cast<uint8_t>(value * 255ul / ((1ul << channel.bits) - 1ul));
}

// The image's pixels into the pixmap. The usual 24-bit screen stores each pixel as the bytes b, g,
// r, x already; other TrueColor layouts go pixel by pixel. False for a screen without colour masks
// (a colour-mapped visual), which is not read.
bool CopyPixels(XImage& image, Pixmap& pixmap) {
  const Channel red = ChannelOf(image.red_mask);
  const Channel green = ChannelOf(image.green_mask);
  const Channel blue = ChannelOf(image.blue_mask);
  if (red.bits == 0 || green.bits == 0 || blue.bits == 0 || red.bits > 16 || green.bits > 16 || blue.bits > 16)
    return false;
  const bool bytesInOrder = image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
                            image.red_mask == 0xFF0000ul && image.green_mask == 0x00FF00ul &&
                            image.blue_mask == 0x0000FFul;
  for (int y = 0; y < pixmap.Height(); ++y) {
    uint8_t* out = pixmap.Row(y);
    const auto* in = reinterpret_cast<const uint8_t*>(image.data) + static_cast<ptrdiff_t>(y) * image.bytes_per_line;
    for (int x = 0; x < pixmap.Width(); ++x, out += 4) {
      if (bytesInOrder) {
        out[0] = in[x * 4];
        out[1] = in[x * 4 + 1];
        out[2] = in[x * 4 + 2];
      } else {
        const unsigned long pixel = XGetPixel(&image, x, y);
        out[0] = Take(pixel, blue);
        out[1] = Take(pixel, green);
        out[2] = Take(pixel, red);
      }
      out[3] = 255;
    }
  }
  return true;
}

}  // namespace

PixmapRef CaptureScreen(int x, int y, int width, int height) {
  if (x < kLeastPosition || x > kMostPosition || y < kLeastPosition || y > kMostPosition || width <= 0 ||
      height <= 0 || width > kMostSide || height > kMostSide)
    return nullptr;
  // Made first, so that a size too large for memory is refused before the server is asked.
  PixmapRef pixmap = Pixmap::Create(width, height, PixelFormat::BGRA8888);
  if (!pixmap) return nullptr;
  // Xlib reads DISPLAY itself; the program does not.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;

  // The handler is the process's, not the connection's: it is ours only for the read, and the one
  // before it (the graphics window's, or Xlib's default) is put back afterwards.
  capturing = display;
  refused = false;
  previousHandler = XSetErrorHandler(NoteError);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previousHandler);
  previousHandler = nullptr;
  capturing = nullptr;

  bool copied = false;
  if (image) {
    copied = !refused && image->width == width && image->height == height && CopyPixels(*image, *pixmap);
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return copied ? pixmap : nullptr;
}

}  // namespace platform
