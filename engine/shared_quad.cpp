// The shared sprite square: recognising it, its buffers per graphics context, and its pointers.
#include "engine/shared_quad.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <GL/glew.h>

#include "engine/draw_state.h"
#include "engine/sprite.h"
#include "engine/surface.h"
#include "platform/graphics.h"

namespace shared_quad {
namespace {

// Counts the shared square must match exactly; Holds rejects a surface whose counts differ before
// comparing any value.
constexpr int kVertices = 4;
constexpr int kTriangles = 2;

// Offsets in floats of each array in the one vertex buffer.
constexpr size_t kCoordsAt = 0;
constexpr size_t kNormalsAt = kCoordsAt + 3 * kVertices;
constexpr size_t kColoursAt = kNormalsAt + 3 * kVertices;
constexpr size_t kTexCoords0At = kColoursAt + 4 * kVertices;
constexpr size_t kTexCoords1At = kTexCoords0At + 2 * kVertices;
// Laid out one array after another, the offsets come to 0, 12, 24, 40 and 48 floats, and the
// buffer holds 56 floats, 224 bytes.
constexpr size_t kFloats = kTexCoords1At + 2 * kVertices;

// The square as a new sprite's surface stores it, made by the sprite's own code so that the two
// cannot drift apart.
const TSurface& Square() {
  // Built on the first call and kept for the rest of the run; the surface is never deleted, so its
  // destructor never runs.
  static const TSurface* square = [] {
    auto* surface = new TSurface;
    TSprite::AddSquare(*surface);
    return surface;
  }();
  return *square;
}

template <class T>
bool SameStart(const std::vector<T>& array, const std::vector<T>& reference, size_t count) {
  // Only the first count elements are compared, because arrays grow in doubling steps: AddSquare
  // leaves room for 8 vertices (capacity 1 becomes 2, 4, then 8 as the fourth vertex goes in) and
  // 4 triangles, so two equal squares need not have arrays of the same length.
  return array.size() >= count && std::memcmp(array.data(), reference.data(), count * sizeof(T)) == 0;
}

// The buffers of the open context; names of an earlier context went with it.
struct Buffers {
  // 0 until buffers have been made; compared with the platform's context generation to tell
  // whether the names belong to the open context.
  uint64_t generation = 0;
  GLuint vertices = 0, triangles = 0;
};
Buffers buffers;

// With an array buffer bound, GL takes the pointer argument as a byte offset into it: 12 floats
// becomes 48 bytes.
void* Offset(size_t floats) { return reinterpret_cast<void*>(floats * sizeof(float)); }

bool MakeBuffers() {
  const uint64_t generation = platform::GraphicsContextGeneration();
  // Already made in this context: nothing to do.
  if (buffers.generation == generation && buffers.vertices != 0) return true;
  // Cleared before any step that can fail, so a failure leaves no old names recorded as current.
  buffers = Buffers{};
  if (!platform::GraphicsOpen() || glGenBuffersARB == nullptr || glBindBufferARB == nullptr ||
      glBufferDataARB == nullptr) {
    return false;
  }
  const TSurface& square = Square();
  // Packs the five arrays of the square's first four vertices into one block at the offsets above;
  // the spare capacity rows are left out.
  std::vector<float> data(kFloats);
  std::memcpy(&data[kCoordsAt], square.vert_coords.data(), 3 * kVertices * sizeof(float));
  std::memcpy(&data[kNormalsAt], square.vert_norm.data(), 3 * kVertices * sizeof(float));
  std::memcpy(&data[kColoursAt], square.vert_col.data(), 4 * kVertices * sizeof(float));
  std::memcpy(&data[kTexCoords0At], square.vert_tex_coords0.data(), 2 * kVertices * sizeof(float));
  std::memcpy(&data[kTexCoords1At], square.vert_tex_coords1.data(), 2 * kVertices * sizeof(float));
  GLuint names[2] = {0, 0};
  glGenBuffersARB(2, names);
  if (names[0] == 0 || names[1] == 0) return false;
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, names[0]);
  glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(kFloats * sizeof(float)), data.data(),
                  GL_STATIC_DRAW_ARB);
  glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, names[1]);
  glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(kCorners * sizeof(uint16_t)),
                  square.tris.data(), GL_STATIC_DRAW_ARB);
  // The binds above go around draw_state, so its record of bound buffers is dropped rather than
  // left disagreeing with GL.
  draw_state::ForgetBuffers();
  buffers = {generation, names[0], names[1]};
  return true;
}

}  // namespace

bool Holds(const TSurface& surface) {
  if (surface.no_verts != kVertices || surface.no_tris != kTriangles) return false;
  const TSurface& square = Square();
  return SameStart(surface.tris, square.tris, kCorners) &&
         SameStart(surface.vert_coords, square.vert_coords, 3 * kVertices) &&
         SameStart(surface.vert_tex_coords0, square.vert_tex_coords0, 2 * kVertices) &&
         SameStart(surface.vert_tex_coords1, square.vert_tex_coords1, 2 * kVertices) &&
         SameStart(surface.vert_norm, square.vert_norm, 3 * kVertices) &&
         SameStart(surface.vert_col, square.vert_col, 4 * kVertices);
}

bool BindArrays() {
  // Pointers set by an earlier call in this pass and this context still stand; only the element
  // buffer is bound again.
  if (draw_state::VertexSource() == &buffers && buffers.generation == platform::GraphicsContextGeneration()) {
    draw_state::BindElementBuffer(buffers.triangles);
    return true;
  }
  // Failure returns before any pointer or binding is touched.
  if (!MakeBuffers()) return false;
  draw_state::BindArrayBuffer(buffers.vertices);
  glVertexPointer(3, GL_FLOAT, 0, Offset(kCoordsAt));
  glNormalPointer(GL_FLOAT, 0, Offset(kNormalsAt));
  glColorPointer(4, GL_FLOAT, 0, Offset(kColoursAt));
  draw_state::BindElementBuffer(buffers.triangles);
  // The address of buffers is the token saying the pass's vertex arrays point into this buffer.
  draw_state::SetVertexSource(&buffers);
  return true;
}

void BindTexCoords(int unit, int set) {
  // One token per coordinate set: the address of the offset constant.
  static const size_t kSets[2] = {kTexCoords0At, kTexCoords1At};
  // Any set other than 0 selects set 1.
  const size_t* token = &kSets[set != 0 ? 1 : 0];
  // Nothing to do when the unit already reads this set.
  if (draw_state::TexCoordSource(unit) == token) return;
  draw_state::BindArrayBuffer(buffers.vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, Offset(*token));
  draw_state::SetTexCoordSource(unit, token);
}

}  // namespace shared_quad
