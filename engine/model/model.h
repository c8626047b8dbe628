// TModel: the B3D model reader, which builds meshes, surfaces, brushes, textures, bones and keys
// from a little-endian chunk file; the file handling around it lives apart from the reader proper.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/stream.h"

class TEntity;
class TMesh;
class TSurface;
class TTexture;

// Errors are std::runtime_error with one of these texts, or the stream's StreamReadError (also a
// runtime_error) for a file that ends inside a chunk header. Whatever the error, the reader first
// frees every entity it made and the current folder is as it was before the call; textures it had
// loaded stay in the texture cache, as any loaded texture does.
//
// What the reader accepts, beyond the bare format:
// - A chunk's entries end at its length. A chunk that reaches past its enclosing NODE or past the
//   file, or a header that does not fit its chunk, is invalid; a tail too short for one more entry
//   is skipped, so a texture named "TRIS.png" cannot end a chunk early. Bytes between chunks that
//   spell no known tag are skipped one at a time.
// - Invalid: a texture id at or past the TEXS entries, a brush id other than -1 at or past the BRUS
//   entries, a BRUS layer count outside 0 .. 8, negative counts (VRTS sets or values per set, ANIM
//   frames), a corner outside the VRTS entries, a KEYS frame outside 0 .. the bone's frame count,
//   NODE nesting deeper than 100, VRTS without a MESH, TRIS without a MESH and its VRTS, and BONE
//   weights without a MESH. A negative texture id is an empty layer.
// - Texture coordinates: sets 0 and 1 are kept, three values per set at most; further values and
//   sets are read past.
// - Corners stay 32-bit until their surface is trimmed and are stored rebased on its lowest vertex;
//   a surface whose triangles span more than 65,536 vertices is invalid. TRIS chunks continue a
//   surface only while nothing else came between them.
// - A node's Euler angles, its matrix, a bone's rest rotation and the rotation keys all use
//   (-w, x, y, -z) of the file's quaternion, so moving a loaded entity keeps its children's turn;
//   qw .. qz keep the values as read.
// - KEYS add only the channel bits 1, 2 and 4 of the chunk's flags to a frame; KEYS of a NODE
//   that has no BONE of its own are read past; a bone is entered into the lists once.
// - A mesh gets its animation surfaces from its first ANIM chunk only.
// - The parent walk for a NODE that closes deeper ones stops at the deepest entity there is; an
//   entity that would stay without a parent beside the root (a second top-level NODE or MESH) is
//   put under the root, so the model is one tree and freeing the root frees it all.
// - Budget: what the file's counts make the reader hold at once (entities, each surface's copy of
//   the VRTS vertices until it is trimmed, animation surfaces, key arrays of frames x bones, bone
//   lists, names) and the work its counts cause without reading bytes (vertex rows copied into new
//   surfaces, bone weights x animation surfaces, names copied) may each reach MemoryBudget(file
//   size), in bytes and in steps; past either the file is invalid. A hostile file is thereby
//   refused or read in time linear in its size.
class TModel {
 public:
  inline static const std::string kFileNotFound = "File not found";
  inline static const std::string kInvalidFile = "Invalid b3d file";
  inline static const std::string kInvalidVersion = "Invalid b3d file version";

  static constexpr int64_t kBudgetPerFileByte = 16;
  static constexpr int64_t kBudgetBaseBytes = int64_t{64} << 20;
  static int64_t MemoryBudget(int64_t file_bytes) { return kBudgetPerFileByte * file_bytes + kBudgetBaseBytes; }

  // How a TEXS entry's picture is loaded: the file name as written in the model (found relative to
  // the model's folder), the load flags and a new texture carrying the entry's settings to fill.
  // Null leaves the texture's layers empty.
  using TextureLoader =
      std::function<std::shared_ptr<TTexture>(const std::string& file, int flags, std::shared_ptr<TTexture> texture)>;
  // Replaces the loader (null restores TTexture::LoadTexture) and returns the one it replaced.
  static TextureLoader SetTextureLoader(TextureLoader loader);

  // Reads a model file: opens it, works in the model's folder so that texture names are found
  // beside it, reads it with ReadB3D and changes back. Raises kFileNotFound when it cannot be opened.
  static std::shared_ptr<TMesh> LoadAnimB3D(const std::string& file, TEntity* parent);
  // Reads a model from a stream, from its position to its end: the root entity under parent when it
  // is a mesh; when it is a bone, everything read is freed and the result is null. Touches no file
  // but through the texture loader.
  static std::shared_ptr<TMesh> ReadB3D(platform::LittleEndianStream& stream, TEntity* parent);

  // Cuts a surface's vertex arrays to its vmin .. vmax and rebases its corners on vmin; a surface
  // without triangles, or whose range lies outside its vertices, is left alone. Returns 0.
  static int TrimVerts(TSurface* surface);
  // A 0-terminated byte string; the stream's read error when it has no end.
  static std::string b3dReadString(platform::LittleEndianStream& stream);
  // The next four bytes as text without consuming them (fewer at the end of the stream).
  static std::string ReadTag(platform::LittleEndianStream& stream);
  // 1 for one of the nine chunk tags the reader knows, else 0.
  static int NewTag(const std::string& tag);
};
