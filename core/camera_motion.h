// The camera's motion each frame: the rig circles, closes in or flies its path as the shape asks,
// while the main camera eases toward its target angles.
#pragma once

// activeCount: the touched elements of the current set (0 without a set). While one is touched the
// main camera turns 30 degrees aside. Returns 0.
int UpdateCamera(float delta, int activeCount);
