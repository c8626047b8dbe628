// The desktop's monitors, colour depth, refresh rate and cursor, behind a provider that tests replace.
#pragma once

#include <memory>
#include <vector>

namespace platform {

// One monitor as the system reports it: its handle and its rectangle in virtual-screen pixels
// (right and bottom exclusive).
struct MonitorInfo {
  int handle = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};

class DisplayProvider {
 public:
  virtual ~DisplayProvider() = default;
  // The monitors in the system's order; empty when there is no desktop.
  virtual std::vector<MonitorInfo> Monitors() = 0;
  // The desktop's bits per pixel and refresh rate in Hz; false when there is no desktop to ask.
  virtual bool DesktopMode(int& depthBits, int& refreshHz) = 0;
  // The size of the rectangle that holds every monitor; false when there is no desktop.
  virtual bool VirtualScreenSize(int& width, int& height) = 0;
  // How many monitors the system reports now (0 without a desktop).
  virtual int MonitorCount() = 0;
  // The pointer in virtual-screen pixels; false when it cannot be read.
  virtual bool CursorPosition(int& x, int& y) = 0;
  // Lets go of whatever the queries keep open between calls; the next query opens it again.
  virtual void Release() {}
};

// The provider in use: the SDL one unless a test has put its own in place.
DisplayProvider& Displays();
// Puts a provider in place; null restores the SDL one.
void SetDisplayProvider(std::shared_ptr<DisplayProvider> provider);

// The provider over SDL's video subsystem. It initialises only that subsystem and opens no window;
// without a display server every query reports "no desktop". It keeps the subsystem, and with it
// connections to the display server, from the first query until Release; the graphics window's own
// use of the subsystem is its own.
std::shared_ptr<DisplayProvider> MakeSdlDisplayProvider();

// What the show expects of a desktop mode: a 24-bit desktop counts as 32 (its pixels are stored in
// 32 bits, and graphics are opened with that depth), and an unknown refresh rate (0) as 60 Hz.
void NormaliseDesktopMode(int& depthBits, int& refreshHz);

}  // namespace platform
