// The sprite's square in one GL buffer, shared by every surface that still holds it unchanged, so
// that thousands of picture cards draw without handing GL arrays of their own.
#pragma once

class TSurface;

namespace shared_quad {

// True when the surface holds exactly the square a new sprite gets: four vertices (positions,
// normals, colours and both coordinate sets) and its two triangles, nothing more.
bool Holds(const TSurface& surface);

// Inside a drawing pass: points the vertex, normal and colour arrays into the shared buffer and
// binds its triangles, unless the pass's pointers are there already. Makes the buffer the first
// time in each graphics context. False, with nothing changed, when there is no buffer to be had.
bool BindArrays();
// Points the selected texture unit's coordinate array at coordinate set 0 or 1 of the buffer.
void BindTexCoords(int unit, int set);
// Triangle corners to draw from the bound element buffer, at offset 0.
inline constexpr int kCorners = 6;

}  // namespace shared_quad
