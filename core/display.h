// The monitors, listed once at start-up, and the size, depth and refresh questions asked about them.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "platform/pixmap.h"

// One monitor. Display numbers in the queries are 0-based: display n is the TDisplay whose id is n + 1.
struct TDisplay {
  int id = 0;      // 1-based position in DisplayList
  int handle = 0;  // the handle the enumeration reported
  int x = 0;       // left edge in virtual-screen pixels
  int y = 0;       // top edge
  int width = 0;
  int height = 0;
};

// A monitor rectangle as the enumeration hands it over (right and bottom exclusive).
struct TRect {
  int rLeft = 0;
  int rTop = 0;
  int rRight = 0;
  int rBottom = 0;
};

// Filled by InitDisplayModule in the system's order and never changed afterwards.
extern std::list<std::shared_ptr<TDisplay>> DisplayList;

// Lists the monitors of platform::Displays() into DisplayList, once per run, then releases the display
// server as ReleaseDisplays does.
int InitDisplayModule();
// Lets go of the display server connection the queries keep, until the next query opens it again. A
// program that waits between shows calls it after each: nobody reads that connection meanwhile, and
// the server queues every pointer event of the screen in it.
int ReleaseDisplays();
// The enumeration callback: appends one display for the rectangle. Returns true to go on.
bool AddDisplay(int handle, const TRect& rect);

// Sets depth and hertz to the desktop's, and width and height to display n's (n = -1: the virtual
// screen; an unknown n leaves them unchanged). Returns -1 with nothing changed when there is no
// desktop, else 0.
int DisplayMetrics(int& width, int& height, int& depth, int& hertz, int n);
// 0 for an unknown display or without a desktop. Depth and refresh are the desktop's, whatever n is.
int DisplayWidth(int n);
int DisplayHeight(int n);
int DisplayDepth(int n);
int DisplayHertz(int n);
// Left or top edge of display n (a negative n counts as 0); 0 when there is no such display.
int DisplayX(int n);
int DisplayY(int n);

// The number of monitors the system reports now.
int CountDisplays();
// There is no wallpaper setting common to Linux desktops: always "".
std::string DesktopWallpaper();
// Display n's sides reduced by their greatest common divisor, as "w:h"; "8:5" is given as "16:10".
// A display without width or height (an unknown one) gives "0:0".
std::string DisplayAspect(int n);
// Greatest common divisor by Euclid's algorithm, of the sides' magnitudes. A side of 0 leaves the
// other side's magnitude; both 0 give 0.
int GreatestCommonDivisor(int a, int b);
// The pixels of display n read from the screen, 3 bytes a pixel in blue, green, red order. Flip 1
// gives the rows top row first (row 0 of the pixmap is the display's top); any other flip keeps the
// system's bottom-up order, so row 0 is the display's bottom row. Null when n is not a display (-1
// included), there is no desktop or X display, or the read fails.
platform::PixmapRef CaptureDisplay(int flip, int n);
// The pointer in screen pixels; 0 when it cannot be read.
int CursorX();
int CursorY();
