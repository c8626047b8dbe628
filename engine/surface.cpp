// TSurface: vertex and triangle arrays in OpenGL's layout, their accessors, edits and buffers.
#include "engine/surface.h"

#include <algorithm>

#include <GL/glew.h>

namespace {

// Capacities double from their current value until they exceed the count in use.
int GrownCapacity(int capacity, int count) {
  // A capacity of 0 or less starts from 1 so that doubling makes progress. The result is always
  // greater than count: capacity 4 with count 4 gives 8, capacity 1 with count 5 gives 8.
  if (capacity < 1) capacity = 1;
  while (capacity <= count) capacity *= 2;
  return capacity;
}

}  // namespace

TSurface::~TSurface() { FreeVBO(); }

int TSurface::Compare(const TSurface* other) const {
  // A null other sorts level with everything.
  if (other == nullptr) return 0;
  if (alpha_enable > other->alpha_enable) return 1;
  if (alpha_enable < other->alpha_enable) return -1;
  return 0;
}

std::shared_ptr<TSurface> TSurface::Copy() const {
  auto copy = std::make_shared<TSurface>();
  copy->no_verts = no_verts;
  copy->no_tris = no_tris;
  copy->tris = tris;
  copy->vert_coords = vert_coords;
  copy->vert_tex_coords0 = vert_tex_coords0;
  copy->vert_tex_coords1 = vert_tex_coords1;
  copy->vert_norm = vert_norm;
  copy->vert_col = vert_col;
  copy->vert_bone1_no = vert_bone1_no;
  copy->vert_bone2_no = vert_bone2_no;
  copy->vert_bone3_no = vert_bone3_no;
  copy->vert_bone4_no = vert_bone4_no;
  copy->vert_weight1 = vert_weight1;
  copy->vert_weight2 = vert_weight2;
  copy->vert_weight3 = vert_weight3;
  copy->vert_weight4 = vert_weight4;
  copy->brush = brush;
  copy->vert_array_size = vert_array_size;
  copy->tri_array_size = tri_array_size;
  copy->vmin = vmin;
  copy->vmax = vmax;
  // vbo_id stays all zeros, so the copy's first UpdateVBO generates buffers of its own and uploads
  // every array.
  copy->reset_vbo = kResetAll;
  return copy;
}

int TSurface::PaintSurface(const TBrush* paint) {
  // A null brush changes nothing.
  if (paint == nullptr) return 0;
  brush.PaintFrom(*paint);
  return 0;
}

int TSurface::ClearSurface(int clear_verts, int clear_tris) {
  // Any nonzero flag clears; capacities fall back to 1, so the next AddVertex or AddTriangle grows
  // the arrays from empty (the first vertex finds capacity 1 and grows it to 2).
  if (clear_verts != 0) {
    no_verts = 0;
    vert_coords.clear();
    vert_tex_coords0.clear();
    vert_tex_coords1.clear();
    vert_norm.clear();
    vert_col.clear();
    vert_array_size = 1;
  }
  if (clear_tris != 0) {
    no_tris = 0;
    tris.clear();
    tri_array_size = 1;
  }
  // Marked even when neither flag cleared anything.
  reset_vbo = kResetAll;
  return 0;
}

int TSurface::AddVertex(float x, float y, float z, float u, float v, float /*w*/) {
  // Counts set by hand may be negative or ahead of some arrays; neither may send a write astray.
  if (no_verts < 0) no_verts = 0;
  // no_verts now counts the new vertex, whose number is no_verts - 1.
  ++no_verts;
  // Grows when the count has reached capacity, which keeps capacity at least one ahead, or when
  // any of the five arrays lacks the new row, as one filled by hand with positions only may; every
  // array is resized to the same capacity, new rows zeroed.
  if (no_verts >= vert_array_size || !HasVertex(vert_coords, 3, no_verts - 1) ||
      !HasVertex(vert_tex_coords0, 2, no_verts - 1) || !HasVertex(vert_tex_coords1, 2, no_verts - 1) ||
      !HasVertex(vert_norm, 3, no_verts - 1) || !HasVertex(vert_col, 4, no_verts - 1)) {
    vert_array_size = GrownCapacity(vert_array_size, no_verts);
    const size_t size = static_cast<size_t>(vert_array_size);
    vert_coords.resize(3 * size, 0.0f);
    vert_tex_coords0.resize(2 * size, 0.0f);
    vert_tex_coords1.resize(2 * size, 0.0f);
    vert_norm.resize(3 * size, 0.0f);
    vert_col.resize(4 * size, 0.0f);
  }
  const size_t n = static_cast<size_t>(no_verts - 1);
  vert_coords[3 * n] = x;
  vert_coords[3 * n + 1] = y;
  vert_coords[3 * n + 2] = -z;
  vert_tex_coords0[2 * n] = u;
  vert_tex_coords0[2 * n + 1] = v;
  // The second coordinate set and the normal start at zero, the colour at opaque white (1, 1, 1,
  // 1).
  vert_tex_coords1[2 * n] = vert_tex_coords1[2 * n + 1] = 0.0f;
  vert_norm[3 * n] = vert_norm[3 * n + 1] = vert_norm[3 * n + 2] = 0.0f;
  for (int k = 0; k < 4; ++k) vert_col[4 * n + k] = 1.0f;
  // No reset_vbo bit is set here: the vertex count now differing from vbo_verts is what makes
  // UpdateVBO upload every vertex array again.
  return static_cast<int>(n);
}

int TSurface::AddTriangle(int v0, int v1, int v2) {
  if (no_tris < 0) no_tris = 0;
  ++no_tris;
  // Same growth rule as AddVertex: the second triangle finds capacity 2 and grows it to 4.
  if (no_tris >= tri_array_size || !ValidTriangle(no_tris - 1)) {
    tri_array_size = GrownCapacity(tri_array_size, no_tris);
    tris.resize(3 * static_cast<size_t>(tri_array_size), 0);
  }
  const size_t t = static_cast<size_t>(no_tris - 1);
  // AddTriangle(0, 1, 2) stores 2, 1, 0; TriangleVertex reads them back in the given order.
  tris[3 * t] = static_cast<uint16_t>(v2);
  tris[3 * t + 1] = static_cast<uint16_t>(v1);
  tris[3 * t + 2] = static_cast<uint16_t>(v0);
  reset_vbo |= kResetCoords | kResetTexCoords | kResetTriangles;
  return no_tris;
}

int TSurface::VertexCoords(int vertex, float x, float y, float z) {
  if (!HasVertex(vert_coords, 3, vertex)) return 0;
  vert_coords[3 * vertex] = x;
  vert_coords[3 * vertex + 1] = y;
  vert_coords[3 * vertex + 2] = -z;
  reset_vbo |= kResetCoords;
  return 0;
}

int TSurface::VertexColor(int vertex, float red, float green, float blue, float alpha) {
  if (!HasVertex(vert_col, 4, vertex)) return 0;
  // Red, green and blue come in as 0 to 255 and are stored as 0 to 1 (255 becomes 1.0, 51 becomes
  // 0.2); alpha is stored as given.
  vert_col[4 * vertex] = red / 255.0f;
  vert_col[4 * vertex + 1] = green / 255.0f;
  vert_col[4 * vertex + 2] = blue / 255.0f;
  vert_col[4 * vertex + 3] = alpha;
  reset_vbo |= kResetColors;
  return 0;
}

int TSurface::VertexNormal(int vertex, float nx, float ny, float nz) {
  if (!HasVertex(vert_norm, 3, vertex)) return 0;
  vert_norm[3 * vertex] = nx;
  vert_norm[3 * vertex + 1] = ny;
  vert_norm[3 * vertex + 2] = -nz;
  reset_vbo |= kResetNormals;
  return 0;
}

int TSurface::VertexTexCoords(int vertex, float u, float v, float /*w*/, int coord_set) {
  // An out-of-range vertex returns before reset_vbo is touched, unlike a bad coordinate set.
  if (!ValidVertex(vertex)) return 0;
  if (coord_set == 0 && HasVertex(vert_tex_coords0, 2, vertex)) {
    vert_tex_coords0[2 * vertex] = u;
    vert_tex_coords0[2 * vertex + 1] = v;
  } else if (coord_set == 1 && HasVertex(vert_tex_coords1, 2, vertex)) {
    vert_tex_coords1[2 * vertex] = u;
    vert_tex_coords1[2 * vertex + 1] = v;
  }
  reset_vbo |= kResetTexCoords;
  return 0;
}

// Each read goes through Element, so a missing vertex or a short array gives 0 rather than reading
// past the end. Z and NZ negate the stored value back into scene coordinates; colours scale 0 .. 1
// back up to 0 .. 255.
float TSurface::VertexX(int vertex) const { return Element(vert_coords, 3, vertex, 0); }
float TSurface::VertexY(int vertex) const { return Element(vert_coords, 3, vertex, 1); }
float TSurface::VertexZ(int vertex) const { return -Element(vert_coords, 3, vertex, 2); }
float TSurface::VertexRed(int vertex) const { return Element(vert_col, 4, vertex, 0) * 255.0f; }
float TSurface::VertexGreen(int vertex) const { return Element(vert_col, 4, vertex, 1) * 255.0f; }
float TSurface::VertexBlue(int vertex) const { return Element(vert_col, 4, vertex, 2) * 255.0f; }
float TSurface::VertexAlpha(int vertex) const { return Element(vert_col, 4, vertex, 3); }
float TSurface::VertexNX(int vertex) const { return Element(vert_norm, 3, vertex, 0); }
float TSurface::VertexNY(int vertex) const { return Element(vert_norm, 3, vertex, 1); }
float TSurface::VertexNZ(int vertex) const { return -Element(vert_norm, 3, vertex, 2); }

float TSurface::VertexU(int vertex, int coord_set) const {
  if (coord_set == 0) return Element(vert_tex_coords0, 2, vertex, 0);
  if (coord_set == 1) return Element(vert_tex_coords1, 2, vertex, 0);
  return 0.0f;
}

float TSurface::VertexV(int vertex, int coord_set) const {
  if (coord_set == 0) return Element(vert_tex_coords0, 2, vertex, 1);
  if (coord_set == 1) return Element(vert_tex_coords1, 2, vertex, 1);
  return 0.0f;
}

int TSurface::TriangleVertex(int triangle, int corner) const {
  if (!ValidTriangle(triangle) || corner < 0 || corner > 2) return 0;
  // Stored corners run backwards, so corner c sits in slot 2 - c: corner 0 of triangle 1 is
  // tris[5].
  return tris[3 * triangle + 2 - corner];
}

void TSurface::TriangleNormal(int triangle, float& nx, float& ny, float& nz) const {
  // Vertices are read through the accessors, so positions are in scene coordinates, and a bad
  // triangle reads vertex 0 three times and yields a zero normal.
  const int v0 = TriangleVertex(triangle, 0), v1 = TriangleVertex(triangle, 1), v2 = TriangleVertex(triangle, 2);
  const float ax = VertexX(v1) - VertexX(v0), ay = VertexY(v1) - VertexY(v0), az = VertexZ(v1) - VertexZ(v0);
  const float bx = VertexX(v2) - VertexX(v1), by = VertexY(v2) - VertexY(v1), bz = VertexZ(v2) - VertexZ(v1);
  // Cross product a x b. For the square's triangle (0, 1, 2): p0 (-1, -1, 0), p1 (-1, 1, 0), p2
  // (1, 1, 0) give a = (0, 2, 0), b = (2, 0, 0) and the normal (0, 0, -4).
  nx = ay * bz - az * by;
  ny = az * bx - ax * bz;
  nz = ax * by - ay * bx;
}

float TSurface::TriangleNX(int triangle) const {
  // Each of the three computes the whole normal and keeps one component.
  float nx, ny, nz;
  TriangleNormal(triangle, nx, ny, nz);
  return nx;
}

float TSurface::TriangleNY(int triangle) const {
  float nx, ny, nz;
  TriangleNormal(triangle, nx, ny, nz);
  return ny;
}

float TSurface::TriangleNZ(int triangle) const {
  float nx, ny, nz;
  TriangleNormal(triangle, nx, ny, nz);
  return nz;
}

int TSurface::UpdateVBO() {
  // Without the buffer-object entry points nothing is uploaded and reset_vbo keeps its bits for a
  // later call.
  if (glGenBuffersARB == nullptr || glBindBufferARB == nullptr || glBufferDataARB == nullptr) return 0;
  // All six names come from one call, so a first name of 0 means none have been made; FreeVBO
  // zeroes them all.
  if (vbo_id[0] == 0) glGenBuffersARB(6, vbo_id.data());
  // kResetAll (-1) becomes 31, all five bits 1 + 2 + 4 + 8 + 16, so every buffer is uploaded.
  if (reset_vbo == kResetAll) reset_vbo = 31;
  // Vertices added or removed since the last upload change the size of every vertex buffer, not
  // only of the ones whose contents were marked.
  if (no_verts != vbo_verts) reset_vbo |= kResetCoords | kResetTexCoords | kResetNormals | kResetColors;

  // The counts are public fields that other code writes too (the model reader, the animation), so
  // an upload never takes more than its array holds, whatever the count claims.
  const auto upload = [](GLenum target, GLuint name, const auto& array, int count, size_t bytes_each) {
    // bytes_each is the row size: 12 for three floats, 8 for two, 16 for four, 6 for three 16-bit
    // corners. Four vertices of coordinates ask for 48 bytes; an array of 24 floats (96 bytes)
    // allows all of them, one of 6 floats caps the upload at 24.
    const size_t wanted = static_cast<size_t>(std::max(count, 0)) * bytes_each;
    const size_t bytes = std::min(wanted, array.size() * sizeof(array[0]));
    glBindBufferARB(target, name);
    // A zero size gives an empty store with no source pointer.
    glBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), bytes > 0 ? array.data() : nullptr,
                    GL_STATIC_DRAW_ARB);
  };
  if (reset_vbo & kResetCoords) upload(GL_ARRAY_BUFFER_ARB, vbo_id[0], vert_coords, no_verts, 12);
  if (reset_vbo & kResetTexCoords) {
    upload(GL_ARRAY_BUFFER_ARB, vbo_id[1], vert_tex_coords0, no_verts, 8);
    upload(GL_ARRAY_BUFFER_ARB, vbo_id[2], vert_tex_coords1, no_verts, 8);
  }
  if (reset_vbo & kResetNormals) upload(GL_ARRAY_BUFFER_ARB, vbo_id[3], vert_norm, no_verts, 12);
  if (reset_vbo & kResetColors) upload(GL_ARRAY_BUFFER_ARB, vbo_id[4], vert_col, no_verts, 16);
  if (reset_vbo & kResetTriangles) upload(GL_ELEMENT_ARRAY_BUFFER_ARB, vbo_id[5], tris, no_tris, 6);
  // Client-array drawing that follows must not read through a buffer left bound here.
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);

  // Recorded so the next call can tell whether the vertex count changed.
  vbo_verts = no_verts;
  reset_vbo = 0;
  return 0;
}

int TSurface::FreeVBO() {
  // A first name of 0 means no buffers exist or they were freed already, so a second FreeVBO
  // deletes nothing.
  if (vbo_id[0] == 0) return 0;
  if (glDeleteBuffersARB != nullptr) glDeleteBuffersARB(6, vbo_id.data());
  // Deleted names may be handed to another surface; forget them so that this surface neither
  // draws from nor deletes someone else's buffers, and upload everything into fresh ones.
  vbo_id.fill(0);
  vbo_verts = 0;
  reset_vbo = kResetAll;
  return 0;
}

int TSurface::RemoveTri(TSurface* surface, int t) {
  if (surface == nullptr) return 0;
  // Corners are read out first through TriangleVertex, in the order given, because ClearSurface
  // below discards the triangle array.
  const int count = std::max(surface->CountTriangles(), 0);  // a hand-set count may be negative
  std::vector<int> corners(3 * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) corners[3 * i + k] = surface->TriangleVertex(i, k);
  }
  // Vertices stay; ClearSurface also marks every buffer for upload.
  surface->ClearSurface(0, 1);
  for (int i = 0; i < count; ++i) {
    // A t outside 0 .. count - 1 matches no triangle, so all are added back unchanged; AddTriangle
    // reverses the corners into storage again.
    if (i != t) surface->AddTriangle(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
  }
  return 0;
}

int TSurface::RemoveVerts(TSurface* surface) {
  if (surface == nullptr) return 0;
  struct Vertex {
    bool used = false;
    float x, y, z, nx, ny, nz, red, green, blue, u0, v0, w0, u1, v1, w1;
  };
  const int vertex_count = std::max(surface->CountVertices(), 0);  // hand-set counts may be negative
  const int triangle_count = std::max(surface->CountTriangles(), 0);
  std::vector<Vertex> vertices(static_cast<size_t>(vertex_count));
  std::vector<int> corners;
  corners.reserve(3 * static_cast<size_t>(triangle_count));
  for (int t = 0; t < triangle_count; ++t) {
    const int c[3] = {surface->TriangleVertex(t, 0), surface->TriangleVertex(t, 1), surface->TriangleVertex(t, 2)};
    // A corner naming a vertex the surface does not hold cannot be kept (and has no row to mark).
    if (c[0] >= vertex_count || c[1] >= vertex_count || c[2] >= vertex_count) continue;
    for (int v : c) {
      // A vertex used by several triangles is recorded again each time with the same values; its
      // number is pushed once per corner, repeats included.
      Vertex& row = vertices[v];
      row.used = true;
      row.x = surface->VertexX(v), row.y = surface->VertexY(v), row.z = surface->VertexZ(v);
      row.nx = surface->VertexNX(v), row.ny = surface->VertexNY(v), row.nz = surface->VertexNZ(v);
      row.red = surface->VertexRed(v), row.green = surface->VertexGreen(v), row.blue = surface->VertexBlue(v);
      row.u0 = surface->VertexU(v, 0), row.v0 = surface->VertexV(v, 0), row.w0 = surface->VertexW(v, 0);
      row.u1 = surface->VertexU(v, 1), row.v1 = surface->VertexV(v, 1), row.w1 = surface->VertexW(v, 1);
      corners.push_back(v);
    }
  }

  // Both arrays are cleared only after every kept value has been copied out above.
  surface->ClearSurface(1, 1);
  // renumbered maps an old vertex number to its new one, kept in the old order: with vertices 0
  // and 2 unused among 0 .. 3, old 1 becomes 0 and old 3 becomes 1.
  std::vector<int> renumbered(static_cast<size_t>(vertex_count), 0);
  for (int v = 0; v < vertex_count; ++v) {
    const Vertex& row = vertices[v];
    if (!row.used) continue;
    // AddVertex sets the position and defaults; normal, colour (alpha forced to 1) and both
    // coordinate sets follow. Colours go back through VertexColor as 0 .. 255, the scale VertexRed
    // returned.
    const int n = surface->AddVertex(row.x, row.y, row.z, 0, 0, 0);
    surface->VertexNormal(n, row.nx, row.ny, row.nz);
    surface->VertexColor(n, row.red, row.green, row.blue, 1.0f);
    surface->VertexTexCoords(n, row.u0, row.v0, row.w0, 0);
    surface->VertexTexCoords(n, row.u1, row.v1, row.w1, 1);
    renumbered[v] = n;
  }
  // Kept corners were pushed three at a time, so they rebuild the kept triangles in their old
  // order.
  for (size_t i = 0; i + 2 < corners.size(); i += 3) {
    surface->AddTriangle(renumbered[corners[i]], renumbered[corners[i + 1]], renumbered[corners[i + 2]]);
  }
  return 0;
}
