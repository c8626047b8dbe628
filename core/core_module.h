// The core's start-up and end: the initialisation of its files, then the log and the frame timer.
#pragma once

// Initialises every file of the core, once (later calls return at once). The front end calls it after
// the engine's and the display module's initialisers. Returns 0.
int InitCoreModule();
// Seeds the random generator from the wall clock, opens the log file, sends the graphics layer's lines
// to the log and resets the frame timer. Returns 0.
int StartCore();
// Hands the graphics layer's lines back to standard error and closes the log file: the last thing
// either program does. Returns 0.
int StopCore();
