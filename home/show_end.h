// How a show behind "Start" ended, as the settings window needs to know it when it comes back.
#pragma once

struct TShowEnd {
  // A plain flag converts: true goes back to the window, false ends the program at once.
  TShowEnd(bool goOn = true) : goOn(goOn) {}  // NOLINT: implicit on purpose

  bool goOn = true;
  // The show ended by itself because none of the folder's pictures could be shown: the window says so.
  bool nothingShown = false;
};
