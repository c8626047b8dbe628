// The loading screen: a bar, its trough and a label drawn in 2D over the scene while pictures load,
// faded in before the first picture and out when a set has loaded.
#pragma once

#include "platform/draw2d.h"

// 1 while the bar is on screen.
extern int ProgressVisible;
// The bar (drawn squeezed to the fill), its trough and the label above it; loaded by InitProgressBar
// from "incbin::Data/ProgressBar.png", "incbin::Data/ProgressBarBack.png" and
// "incbin::Data/ProgressBarLabel.png".
extern platform::ImageRef ProgressBarImage;
extern platform::ImageRef ProgressBarBackImage;
extern platform::ImageRef ProgressBarLabelImage;

// Loads the three images, once. Needs no open graphics. Returns 0.
int InitProgressBar();

// Draws and flips one frame of the loading screen: fraction 0 .. 1 is the bar's fill, clear and render
// clear the screen and render the scene first, alpha is the bar's opacity. When the bar is not yet on
// screen it first fades in over 700 ms. Returns 0.
int ShowProgress(float fraction, int clear, int render, float alpha);
// Fades the bar in (out 0, an empty bar) or out (out 1, a full bar) over ms milliseconds, rendering
// the scene behind it in every frame; blocks until done. Out leaves ProgressVisible 0. Returns 0.
int FadeProgress(int out, int ms);
// Forgets that the bar is on screen, without drawing: for closing the graphics, which takes the
// screen away with the bar on it, so that the next load fades the bar in again. Returns 0.
int ResetProgress();
