// The Kiosk edition's own procedures: its settings reader, its keys, its two menu buttons and its
// menus. The program around them is in kiosk.cpp.
#pragma once

// Button ids of the two menu buttons.
inline constexpr int kHideMenusButton = 1;
inline constexpr int kShowMenusButton = 2;

// Reads "Settings.txt" as the Home does, always opens the 3D graphics, and takes the spark image from
// "Data/spark.png" (the embedded one when that file is missing). Returns 0.
int ReadKioskSettings();
// Creates the Hide Menus and Show Menus buttons at the top left, Show Menus fading in, and puts the
// menus at their hidden place at once. A button whose image is missing is simply absent. Returns 0.
int CreateMenuButtons();
// Loads each folder under "Menus/" as a touch menu, in listing order. Returns 0.
int LoadMenus();
// One pass's keys: N advances the shape (Shift+N moves to another set), and the first shape key hit
// forces its shape; a later shape key hit in the same pass waits for the next pass. Returns 0.
int HandleKioskKeys();
