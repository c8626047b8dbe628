// The B3D reader over a stream: chunks, nesting, the entities, surfaces, brushes, textures, bones and
// keys they describe, and the budget that bounds what a file can make it allocate.
#include "engine/model/model.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/anim/bone.h"
#include "engine/brush.h"
#include "engine/collide/smooth_normals.h"
#include "engine/engine_state.h"
#include "engine/mesh.h"
#include "engine/quaternion.h"
#include "engine/surface.h"
#include "engine/texture.h"

namespace {

using platform::LittleEndianStream;

// Index bound for node_end_: OpenNode refuses a level that reaches this value, so levels 0 .. 99
// always index inside the array.
constexpr int kMaxNodeDepth = 100;
// Trim refuses a wider range, so a rebased corner runs from 0 to at most 65535.
constexpr int64_t kMaxSurfaceSpan = 65536;  // corners are stored in 16 bits
// Turns the TEXS angle, taken as radians, into the degrees the texture stores.
constexpr float kRadiansToDegrees = 57.29577951308232f;
// Memory counted per object the reader makes, beyond its arrays: the object itself plus the list
// nodes, control blocks and small members it brings along.
constexpr int64_t kEntityBytes = static_cast<int64_t>(sizeof(TMesh) > sizeof(TBone) ? sizeof(TMesh) : sizeof(TBone)) + 512;
// Charged for the VRTS holding surface, for each surface made for triangles and for each animation
// surface.
constexpr int64_t kSurfaceBytes = static_cast<int64_t>(sizeof(TSurface)) + 64;
// A vertex as a surface stores it: position, two coordinate sets, normal and colour.
constexpr int64_t kVertexBytes = (3 + 2 + 2 + 3 + 4) * sizeof(float);
// An animation surface's vertex: its position, four bone numbers and four weights.
constexpr int64_t kAnimatedVertexBytes = 3 * sizeof(float) + 4 * sizeof(int) + 4 * sizeof(float);

// Every format error goes through here; Read's catch frees what was made and rethrows the
// runtime_error unchanged.
[[noreturn]] void Invalid() { throw std::runtime_error(TModel::kInvalidFile); }

// Thrown by a read that would cross the end of the chunk being read; never leaves the reader.
struct PastChunkEnd {};

// A function-local static shared by every read; an empty function means LoadTextureEntry falls
// back to TTexture::LoadTexture.
TModel::TextureLoader& Loader() {
  static TModel::TextureLoader loader;
  return loader;
}

// Every TEXS entry is loaded through here, so a loader set with SetTextureLoader sees each entry's
// file name, its flags without the coordinate-set bit and the prepared texture.
std::shared_ptr<TTexture> LoadTextureEntry(const std::string& file, int flags, std::shared_ptr<TTexture> texture) {
  const TModel::TextureLoader& loader = Loader();
  if (loader) return loader(file, flags, std::move(texture));
  return TTexture::LoadTexture(file, flags, std::move(texture));
}

// Keeps rows vmin .. vmax of every vertex array (as far as each array holds them).
void KeepVertexRows(TSurface& surface, int vmin, int vmax) {
  // Row r occupies entries r*stride .. r*stride+stride-1; both ends are clamped to the array's
  // size, so a short array yields fewer rows instead of reading past it. With vmin 2, vmax 4 and
  // stride 3 the entries 6 .. 14 are kept, three rows.
  const auto keep = [vmin, vmax](std::vector<float>& array, size_t stride) {
    const size_t begin = std::min(array.size(), static_cast<size_t>(vmin) * stride);
    const size_t end = std::min(array.size(), (static_cast<size_t>(vmax) + 1) * stride);
    array = std::vector<float>(array.begin() + static_cast<std::ptrdiff_t>(begin),
                               array.begin() + static_cast<std::ptrdiff_t>(end));
  };
  keep(surface.vert_coords, 3);
  keep(surface.vert_col, 4);
  keep(surface.vert_norm, 3);
  keep(surface.vert_tex_coords0, 2);
  keep(surface.vert_tex_coords1, 2);
  // no_verts follows the range even where an array held fewer rows; vert_array_size stays at least
  // 1.
  surface.no_verts = vmax - vmin + 1;
  surface.vert_array_size = std::max(1, surface.no_verts);
  surface.reset_vbo = TSurface::kResetAll;
}

// Inserts (bone, weight) into a vertex's four slots, kept in descending weight; an equal weight does
// not displace the one already there, and the lightest falls off the end.
void InsertWeight(TSurface& surface, size_t v, int bone, float weight) {
  // Pointers to the four parallel slot arrays at row v, so one loop can shift bone numbers and
  // weights together.
  std::array<int*, 4> numbers = {&surface.vert_bone1_no[v], &surface.vert_bone2_no[v], &surface.vert_bone3_no[v],
                                 &surface.vert_bone4_no[v]};
  std::array<float*, 4> weights = {&surface.vert_weight1[v], &surface.vert_weight2[v], &surface.vert_weight3[v],
                                   &surface.vert_weight4[v]};
  for (size_t slot = 0; slot < 4; ++slot) {
    // Written as a negated greater-than so an equal weight, or a NaN one, never takes a slot. With
    // weights 0.5, 0.3, 0, 0 a new 0.4 goes into slot 1, 0.3 moves to slot 2 and the 0 in slot 3
    // drops off.
    if (!(weight > *weights[slot])) continue;
    for (size_t k = 3; k > slot; --k) {
      *numbers[k] = *numbers[k - 1];
      *weights[k] = *weights[k - 1];
    }
    *numbers[slot] = bone;
    *weights[slot] = weight;
    // One insertion per call; a weight not above any slot is dropped.
    return;
  }
}

// The values of the last NODE chunk, which the entity it describes takes.
struct NodeValues {
  // Each entity made after this NODE takes these values through NewEntity, until the next NODE
  // replaces them.
  std::string name;
  float px = 0.0f, py = 0.0f, pz = 0.0f;  // pz negated
  float sx = 0.0f, sy = 0.0f, sz = 0.0f;
  // Left as read; the sign changes are applied where the values are used, in NewEntity, FinishMesh
  // and ReadBone.
  float qw = 0.0f, qx = 0.0f, qy = 0.0f, qz = 0.0f;  // as read
};

// Holds all state for one pass over one stream. ReadChunk peeks each tag, bounds the chunk by its
// enclosing NODE, updates the nesting level and the parent for new entities, then hands the chunk
// to its reader. Chunk readers share state through the members: VRTS fills holding_, TRIS copies
// it into surfaces, ANIM builds animation surfaces that BONE fills with weights, and KEYS write
// into the bone the last BONE made. Every allocation a file's counts cause is charged to the
// budget first.
class B3dReader {
 public:
  // The budget comes from the whole stream's size, even when reading starts part way in.
  B3dReader(LittleEndianStream& stream, TEntity* parent)
      : s_(stream), parent_arg_(parent), budget_(TModel::MemoryBudget(stream.Size())) {}

  // Header, then chunks until the stream ends, then the last surface and bone are closed; Trim and
  // Register do nothing when that was already done.
  std::shared_ptr<TMesh> Read() {
    try {
      ReadHeader();
      while (!s_.Eof()) ReadChunk();
      Trim();
      Register();
      // A root that is a bone, or no root at all, gives a null cast, and everything made is freed
      // before null is returned.
      auto mesh = std::dynamic_pointer_cast<TMesh>(root_);
      if (!mesh) FreeAll();
      // On success the tree owns the entities, so the reader's references are dropped and nothing
      // is freed when it goes away.
      created_.clear();
      return mesh;
    } catch (...) {
      // Catches every exception, including the stream's own read error, so no partly built tree
      // outlives a failed read.
      FreeAll();
      throw;
    }
  }

 private:
  // --- Budget ------------------------------------------------------------------------------------
  void Charge(int64_t bytes) {
    // Comparing against what remains rather than adding first keeps a huge count from overflowing
    // used_bytes_; a negative amount, as from a negative count, is refused too.
    if (bytes < 0 || bytes > budget_ - used_bytes_) Invalid();
    used_bytes_ += bytes;
  }
  // Memory given back: trimming a surface frees the rows its triangles do not use.
  void Release(int64_t bytes) { used_bytes_ -= std::min(bytes, used_bytes_); }
  void Work(int64_t steps) {
    // Steps are counted apart from bytes, each against the same budget size.
    if (steps < 0 || steps > budget_ - used_steps_) Invalid();
    used_steps_ += steps;
  }

  // --- Reads bounded by the chunk's end ----------------------------------------------------------
  void Need(int64_t bytes) const {
    // The only guard that keeps chunk-bounded reads inside end_; PastChunkEnd is caught only by
    // the entry loops and Header.
    if (bytes > end_ - s_.Position()) throw PastChunkEnd{};
  }
  int32_t Int() {
    Need(4);
    return s_.ReadInt();
  }
  float Float() {
    Need(4);
    return s_.ReadFloat();
  }
  std::string String() {
    std::string text;
    for (;;) {
      Need(1);
      // Each byte is checked against the chunk's end, so a string with no terminator inside its
      // chunk stops there instead of running on.
      const uint8_t byte = s_.ReadByte();
      if (byte == 0) return text;
      text.push_back(static_cast<char>(byte));
    }
  }
  // A chunk's fields read once at its start must fit within the chunk.
  template <class Fields>
  void Header(Fields fields) {
    // A header field that crosses the chunk's end makes the whole file invalid, unlike a short
    // entry tail, which is only skipped.
    try {
      fields();
    } catch (const PastChunkEnd&) {
      Invalid();
    }
  }
  // Number of fixed-size entries in the rest of the chunk.
  int64_t EntriesLeft(int64_t entry_bytes) const { return (end_ - s_.Position()) / entry_bytes; }
  // Lands exactly on the chunk's end whatever the reader consumed, so the next chunk header is
  // read at its boundary.
  void SkipToEnd() { s_.Seek(end_); }
  // Peeks without moving; the readers use it to decide whether a run of TRIS or KEYS chunks goes
  // on.
  std::string NextTag() { return TModel::ReadTag(s_); }

  // --- Chunks ------------------------------------------------------------------------------------
  void ReadHeader() {
    // These reads are not bounded by a chunk, so a file too short for its header raises the
    // stream's read error.
    if (TModel::ReadTag(s_) != "BB3D") Invalid();
    // The eight bytes of tag and length are consumed together; the length is not used, and chunks
    // are read to the end of the stream.
    s_.ReadLong();  // tag and length
    const int32_t version = s_.ReadInt();
    // Integer division accepts versions up to 99 and refuses 100 and above; a version of 150 gives
    // 1.
    if (version / 100 > 0) throw std::runtime_error(TModel::kInvalidVersion);
  }

  void ReadChunk() {
    // An unknown tag moves on by one byte only, so a known tag starting at any later offset is
    // still found; clearing current_tag_ stops a later TRIS from counting as a continuation across
    // the junk.
    const int64_t start = s_.Position();
    const std::string tag = TModel::ReadTag(s_);
    if (TModel::NewTag(tag) == 0) {
      current_tag_.clear();
      s_.Seek(start + 1);
      return;
    }
    previous_tag_ = current_tag_;
    current_tag_ = tag;
    // The tag as an int, then the length, both raw stream reads: a header cut by the end of the
    // file raises the stream's error.
    s_.ReadInt();
    const int32_t length = s_.ReadInt();
    if (length < 0) Invalid();
    // Positions are 64-bit, so a length up to the int32 maximum cannot overflow the end.
    end_ = s_.Position() + length;

    // A NODE is bounded by its parent node's end and records its own end at its level; any other
    // chunk is bounded by the innermost open node that contains its start.
    int64_t bound = s_.Size();
    if (tag == "NODE") {
      OpenNode(start);
      if (level_ > 0) bound = node_end_[static_cast<size_t>(level_) - 1];
      node_end_[static_cast<size_t>(level_)] = end_;
    } else {
      bound = EnclosingEnd(start);
    }
    // A NODE ending at 500 holding a MESH at 400 with length 200 gives an end of 608, past 500, so
    // the file is invalid.
    if (end_ > bound) Invalid();
    // Run after the bound check and before the chunk's reader, so an entity made by this chunk
    // gets the parent of its level.
    FollowLevel();

    if (tag == "TEXS") ReadTextures();
    else if (tag == "BRUS") ReadBrushes();
    else if (tag == "NODE") ReadNode();
    else if (tag == "MESH") ReadMesh();
    else if (tag == "VRTS") ReadVertices();
    else if (tag == "TRIS") ReadTriangles();
    else if (tag == "ANIM") ReadAnim();
    else if (tag == "BONE") ReadBone();
    else ReadKeys();
  }

  // A NODE goes one level deeper than the node before it, then out of every node it starts after.
  void OpenNode(int64_t start) {
    // Example: node A at 8 ending at 300 is level 0, child B at 100 ending at 200 is level 1; a
    // NODE starting at 300 first becomes level 2, then drops past B's end and A's end, to level 0,
    // a sibling of A.
    ++level_;
    while (level_ > 0 && start >= node_end_[static_cast<size_t>(level_) - 1]) --level_;
    // Refused before node_end_ is written at this level.
    if (level_ >= kMaxNodeDepth) Invalid();
  }

  // The end of the innermost open node that holds position, else the end of the file.
  int64_t EnclosingEnd(int64_t position) const {
    // Searches from the current level outward; with no node open yet (level_ -1) the loop does
    // nothing and the file's end is the bound.
    for (int level = std::min(level_, kMaxNodeDepth - 1); level >= 0; --level) {
      if (position < node_end_[static_cast<size_t>(level)]) return node_end_[static_cast<size_t>(level)];
    }
    return s_.Size();
  }

  // The parent of the next entity, when the nesting level changed since the last chunk.
  void FollowLevel() {
    // One level deeper: the parent is the entity made last, a node's mesh or a registered bone.
    // Same level: parent_ stays as it was.
    if (level_ > followed_level_) {
      parent_ = level_ > 0 ? last_entity_ : nullptr;
    } else if (level_ < followed_level_) {
      parent_ = nullptr;
      if (level_ > 0 && root_) {
        // Down the last children from the root, as far as the level or the tree goes.
        TEntity* entity = root_.get();
        // Reaching level L takes L-1 steps from the root; for level 2 the parent is the root's
        // last child. The walk stops early when a branch ends.
        for (int step = 1; step < level_ && !entity->child_list.empty(); ++step) {
          entity = entity->child_list.back().get();
        }
        parent_ = entity;
      }
    }
    followed_level_ = level_;
  }

  // Entries are read until one no longer fits the chunk; the number of entries sets the range of
  // valid texture ids for later BRUS chunks.
  void ReadTextures() {
    for (;;) {
      std::string file;
      int32_t flags = 0, blend = 0;
      float u_pos = 0.0f, v_pos = 0.0f, u_scale = 0.0f, v_scale = 0.0f, angle = 0.0f;
      try {
        file = String();
        flags = Int();
        blend = Int();
        u_pos = Float();
        v_pos = Float();
        u_scale = Float();
        v_scale = Float();
        angle = Float();
      } catch (const PastChunkEnd&) {
        break;
      }
      // Charged before the texture is made, including the name's length.
      Charge(static_cast<int64_t>(sizeof(TTexture)) + static_cast<int64_t>(file.size()));
      auto texture = std::make_shared<TTexture>();
      texture->coords = 0;
      // This flag bit selects coordinate set 1 and is taken out before the flags reach the loader.
      if ((flags & 0x10000) != 0) {
        texture->coords = 1;
        flags -= 0x10000;
      }
      texture->blend = blend;
      texture->u_pos = u_pos;
      texture->v_pos = v_pos;
      texture->u_scale = u_scale;
      texture->v_scale = v_scale;
      texture->angle = angle * kRadiansToDegrees;
      // Entry order gives the texture id; whatever the loader returns is stored at that index.
      textures_.push_back(LoadTextureEntry(file, flags, std::move(texture)));
    }
    SkipToEnd();
  }

  void ReadBrushes() {
    int32_t layers = 0;
    // The layer count is a chunk header field, so a chunk too short for it is invalid.
    Header([&] { layers = Int(); });
    // ids is sized for the maximum, so a checked count always indexes inside it.
    if (layers < 0 || layers > TBrush::kMaxLayers) Invalid();
    for (;;) {
      std::string name;
      float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f, shine = 0.0f;
      int32_t blend = 0, fx = 0;
      // Zero-filled, so layers beyond the count are never read uninitialised.
      std::array<int32_t, TBrush::kMaxLayers> ids{};
      try {
        name = String();
        red = Float();
        green = Float();
        blue = Float();
        alpha = Float();
        shine = Float();
        blend = Int();
        fx = Int();
        for (int32_t i = 0; i < layers; ++i) ids[static_cast<size_t>(i)] = Int();
      } catch (const PastChunkEnd&) {
        break;
      }
      Charge(static_cast<int64_t>(sizeof(TBrush)) + static_cast<int64_t>(name.size()));
      // The values passed here are overwritten at once by the entry's own fields.
      std::shared_ptr<TBrush> brush = TBrush::CreateBrush(255.0f, 255.0f, 255.0f);
      brush->no_texs = layers;
      brush->name = std::move(name);
      brush->red = red;
      brush->green = green;
      brush->blue = blue;
      brush->alpha = alpha;
      brush->shine = shine;
      brush->blend = blend;
      brush->fx = fx;
      for (int32_t i = 0; i < layers; ++i) {
        const int32_t id = ids[static_cast<size_t>(i)];
        // Checked against the textures of TEXS chunks read before this BRUS; a negative id leaves
        // the layer empty.
        if (id >= static_cast<int64_t>(textures_.size())) Invalid();
        if (id >= 0) brush->tex[i] = textures_[static_cast<size_t>(id)];
      }
      brushes_.push_back(std::move(brush));
    }
    SkipToEnd();
  }

  void ReadNode() {
    // Stored for the entity that follows; the z position is negated as it is read.
    Header([&] {
      node_.name = String();
      node_.px = Float();
      node_.py = Float();
      node_.pz = -Float();
      node_.sx = Float();
      node_.sy = Float();
      node_.sz = Float();
      node_.qw = Float();
      node_.qx = Float();
      node_.qy = Float();
      node_.qz = Float();
    });
    // KEYS that follow belong to this node and need a BONE of its own.
    bone_ = nullptr;
    const std::string next = NextTag();
    // Followed by another NODE or by ANIM, this node gets no MESH or BONE to take its values, so
    // it becomes an empty mesh and still takes part in the tree.
    if (next == "NODE" || next == "ANIM") FinishMesh(NewEntity<TMesh>("Mesh"));
  }

  void ReadMesh() {
    int32_t brush_id = -1;
    Header([&] { brush_id = Int(); });
    // -1 means no brush; any other id must index a BRUS entry read before.
    CheckBrushId(brush_id);
    auto mesh = NewEntity<TMesh>("Mesh");
    mesh_ = mesh.get();
    mesh_brush_ = brush_id;
    // Per-mesh state is reset, and holding_ too, so a TRIS needs a VRTS of this mesh.
    mesh_surfaces_.clear();
    normals_done_ = 0;
    animation_surfaces_made_ = false;
    holding_.reset();
    surface_ = nullptr;
    pending_corners_.clear();
    FinishMesh(mesh);
  }

  // VRTS fills holding_, which each new surface of a following TRIS copies from.
  void ReadVertices() {
    if (mesh_ == nullptr) Invalid();
    int32_t flags = 0, sets = 0, per_set = 0;
    Header([&] {
      flags = Int();
      sets = Int();
      per_set = Int();
    });
    // A negative count would make the per-vertex size negative, so it is refused here.
    if (sets < 0 || per_set < 0) Invalid();
    Charge(kSurfaceBytes);
    holding_ = std::make_shared<TSurface>();
    vertex_flags_ = flags;

    const int64_t values = int64_t{sets} * per_set;  // texture-coordinate values per vertex
    // Bytes per vertex before the coordinates: 12 for position, 12 more with flag 1 (normal), 16
    // more with flag 2 (colour).
    const int64_t fixed = 12 + ((flags & 1) != 0 ? 12 : 0) + ((flags & 2) != 0 ? 16 : 0);
    const int64_t left = end_ - s_.Position();
    // The guard gives no vertices when even one would not fit, and keeps fixed + 4 * values from
    // overflowing for huge set counts. Flags 3, one set of 2 values: 48 bytes per vertex, so 100
    // bytes left give 2 vertices and 4 bytes skipped.
    const int64_t count = values > (left - fixed) / 4 ? 0 : left / (fixed + 4 * values);
    // Arrays grow by doubling, so up to twice the rows are held.
    Charge(2 * count * kVertexBytes);
    const int kept_sets = std::min(sets, 2);
    const int kept_values = std::min(per_set, 3);
    for (int64_t i = 0; i < count; ++i) {
      // Raw reads: count was derived from the bytes left, so every vertex fits in the chunk.
      const float x = s_.ReadFloat(), y = s_.ReadFloat(), z = s_.ReadFloat();
      // With a flag clear, the normal_ or colour_ members keep the values they last held, zero
      // until first read.
      if ((flags & 1) != 0) {
        for (float& n : normal_) n = s_.ReadFloat();
      }
      if ((flags & 2) != 0) {
        for (float& c : colour_) c = s_.ReadFloat();
      }
      for (int set = 0; set < kept_sets; ++set) {
        for (int k = 0; k < kept_values; ++k) tex_coords_[static_cast<size_t>(set)][static_cast<size_t>(k)] = s_.ReadFloat();
        // Steps over the values of a kept set past the third; with 4 values per set, 4 bytes after
        // each.
        s_.Seek(s_.Position() + 4 * int64_t{per_set - kept_values});
      }
      // Steps over the whole sets past the second: 3 sets of 4 values leave 4 * (12 - 8) = 16
      // bytes.
      s_.Seek(s_.Position() + 4 * (values - int64_t{kept_sets} * per_set));
      const int v = holding_->AddVertex(x, y, z, 0.0f, 0.0f, 0.0f);
      // Red, green and blue are scaled by 255; alpha is passed as read.
      holding_->VertexColor(v, colour_[0] * 255.0f, colour_[1] * 255.0f, colour_[2] * 255.0f, colour_[3]);
      holding_->VertexNormal(v, normal_[0], normal_[1], normal_[2]);
      for (int set = 0; set < 2; ++set) {
        const auto& uvw = tex_coords_[static_cast<size_t>(set)];
        holding_->VertexTexCoords(v, uvw[0], uvw[1], uvw[2], set);
      }
    }
    SkipToEnd();
  }

  void ReadTriangles() {
    if (mesh_ == nullptr || !holding_) Invalid();
    int32_t brush_id = -1;
    Header([&] { brush_id = Int(); });
    CheckBrushId(brush_id);
    // Continues the current surface only when the chunk right before was TRIS, it names the same
    // brush and the surface was not yet trimmed.
    const bool continues = previous_tag_ == "TRIS" && brush_id == tris_brush_ && surface_ != nullptr && !trimmed_;
    if (!continues) {
      Trim();
      NewSurface();
    }
    tris_brush_ = brush_id;

    // A corner is three 32-bit ints, so entries are 12 bytes.
    const int64_t count = EntriesLeft(12);
    Charge(count * (3 * static_cast<int64_t>(sizeof(int32_t)) + 2 * 3 * static_cast<int64_t>(sizeof(uint16_t))));
    pending_corners_.reserve(pending_corners_.size() + static_cast<size_t>(3 * count));
    const int vertices = holding_->no_verts;
    for (int64_t i = 0; i < count; ++i) {
      for (int k = 0; k < 3; ++k) {
        const int32_t corner = s_.ReadInt();
        // Corners index the current VRTS vertices; vmin and vmax give the rows Trim will keep.
        if (corner < 0 || corner >= vertices) Invalid();
        surface_->vmin = std::min(surface_->vmin, corner);
        surface_->vmax = std::max(surface_->vmax, corner);
        pending_corners_.push_back(corner);
      }
    }
    SkipToEnd();

    // The mesh's brush costs work per TRIS, while a surface brush costs memory, since the surface
    // takes a copy of its name.
    if (mesh_brush_ != -1) {
      const TBrush& paint = *brushes_[static_cast<size_t>(mesh_brush_)];
      Work(static_cast<int64_t>(paint.name.size()));
      mesh_->PaintEntity(&paint);
    }
    if (brush_id != -1) {
      const TBrush& paint = *brushes_[static_cast<size_t>(brush_id)];
      Charge(static_cast<int64_t>(paint.name.size()));
      surface_->PaintSurface(&paint);
    }
    // The run of TRIS ends here: the surface is trimmed, and if the VRTS had no normals the
    // surfaces made since the last run get smooth ones.
    if (NextTag() != "TRIS") {
      Trim();
      if ((vertex_flags_ & 1) == 0) SmoothNewSurfaces();
    }
  }

  void ReadAnim() {
    int32_t frames = 0;
    Header([&] {
      Int();  // flags
      frames = Int();
      Float();  // frames per second
    });
    if (frames < 0) Invalid();
    // Kept even without a mesh, since later bones size their key arrays by it.
    frames_ = frames;
    if (mesh_ == nullptr) return;
    mesh_->anim = 1;
    mesh_->anim_seqs_first[0] = 0;
    mesh_->anim_seqs_last[0] = frames;
    // Only the first ANIM of a mesh makes animation surfaces; surfaces made afterwards get none.
    if (animation_surfaces_made_) return;
    animation_surfaces_made_ = true;
    for (TSurface* base : mesh_surfaces_) {
      const int rows = std::max(base->no_verts, 0);
      // Bone arrays hold one row more than the vertices, as the charge counts.
      Charge(kSurfaceBytes + (int64_t{rows} + 1) * kAnimatedVertexBytes);
      auto animated = std::make_shared<TSurface>();
      animated->no_verts = rows;
      const size_t coords = std::min(base->vert_coords.size(), 3 * static_cast<size_t>(rows));
      animated->vert_coords.assign(base->vert_coords.begin(), base->vert_coords.begin() + static_cast<std::ptrdiff_t>(coords));
      for (auto* numbers : {&animated->vert_bone1_no, &animated->vert_bone2_no, &animated->vert_bone3_no,
                            &animated->vert_bone4_no}) {
        numbers->assign(static_cast<size_t>(rows) + 1, 0);
      }
      for (auto* weights : {&animated->vert_weight1, &animated->vert_weight2, &animated->vert_weight3,
                            &animated->vert_weight4}) {
        weights->assign(static_cast<size_t>(rows) + 1, 0.0f);
      }
      animated->vert_array_size = std::max(1, rows);
      // The base surface's range lets ReadBone map a file vertex number to a row: vertex minus
      // vmin.
      animated->vmin = base->vmin;
      animated->vmax = base->vmax;
      mesh_->anim_surf_list.push_back(std::move(animated));
    }
  }

  void ReadBone() {
    // Weight entries are a vertex int and a weight float, 8 bytes each.
    const int64_t count = EntriesLeft(8);
    if (count > 0 && mesh_ == nullptr) Invalid();
    // Counted for every BONE in the file, even one without weights; it is the bone's number in the
    // weight slots and its index plus one in the mesh's bones array.
    const int number = ++bones_read_;
    if (count > 0) {
      // Each weight is tried against every animation surface, so the steps are weights times
      // surfaces.
      Work(count * static_cast<int64_t>(std::max<size_t>(1, mesh_->anim_surf_list.size())));
      for (int64_t i = 0; i < count; ++i) {
        const int32_t vertex = s_.ReadInt();
        const float weight = s_.ReadFloat();
        for (const auto& animated : mesh_->anim_surf_list) {
          // A vertex outside a surface's range leaves that surface alone; one inside several
          // ranges gets the weight in each.
          if (vertex < animated->vmin || vertex > animated->vmax) continue;
          const auto index = static_cast<size_t>(vertex - animated->vmin);
          if (index < animated->vert_bone1_no.size() && index < animated->vert_weight1.size()) {
            InsertWeight(*animated, index, number, weight);
          }
        }
      }
    }
    SkipToEnd();

    // Keys hold frames 0 .. frames_, so one frame more than the count.
    Charge((int64_t{frames_} + 1) * static_cast<int64_t>(TAnimationKeys::BytesPerFrame()));
    auto bone = NewEntity<TBone>("Bone");
    // The rest pose copies the entity's position, scale and Euler angles; the rest rotation uses
    // the node's quaternion with w and z negated.
    bone->n_px = bone->px, bone->n_py = bone->py, bone->n_pz = bone->pz;
    bone->n_sx = bone->sx, bone->n_sy = bone->sy, bone->n_sz = bone->sz;
    bone->n_rx = bone->rx, bone->n_ry = bone->ry, bone->n_rz = bone->rz;
    bone->n_qw = -node_.qw, bone->n_qx = node_.qx, bone->n_qy = node_.qy, bone->n_qz = -node_.qz;
    bone->keys = std::make_shared<TAnimationKeys>();
    bone->keys->frames = frames_;
    bone->keys->ResizeFrames(static_cast<size_t>(frames_) + 1);
    Place(*bone);
    TMatrix local;
    TQuaternion::QuatToMat(bone->n_qw, bone->n_qx, bone->n_qy, bone->n_qz, local);
    local[3][0] = bone->n_px;
    local[3][1] = bone->n_py;
    local[3][2] = bone->n_pz;
    // Chained only through a parent bone; under a mesh the bone's matrix is its local one.
    if (dynamic_cast<const TBone*>(bone->parent) != nullptr) {
      TMatrix chain = bone->parent->mat;
      chain.Multiply(local);
      local = chain;
    }
    bone->mat = local;
    bone->inv_mat = local.Inverse();
    bone_ = bone.get();
    bone_number_ = number;
    bone_registered_ = false;
    // Registered now unless KEYS follow, in which case the last KEYS chunk does it.
    if (NextTag() != "KEYS") Register();
  }

  void ReadKeys() {
    int32_t flags = 0;
    Header([&] { flags = Int(); });
    // Entry size from the channel bits: 4 for the frame, 12 position, 12 scale, 16 rotation; flags
    // 5 gives 32. Other bits do not change it.
    const int64_t entry = 4 + ((flags & 1) != 0 ? 12 : 0) + ((flags & 2) != 0 ? 12 : 0) + ((flags & 4) != 0 ? 16 : 0);
    const int64_t count = EntriesLeft(entry);
    // Without a bone of this node, entries are still read so the stream stays in step, then
    // dropped.
    TAnimationKeys* keys = bone_ != nullptr ? bone_->keys.get() : nullptr;
    for (int64_t i = 0; i < count; ++i) {
      const int32_t frame = s_.ReadInt();
      float p[3] = {}, sc[3] = {}, q[4] = {};
      if ((flags & 1) != 0) {
        for (float& v : p) v = s_.ReadFloat();
      }
      if ((flags & 2) != 0) {
        for (float& v : sc) v = s_.ReadFloat();
      }
      if ((flags & 4) != 0) {
        for (float& v : q) v = s_.ReadFloat();
      }
      if (keys == nullptr) continue;
      // Frames outside 0 .. the bone's frame count make the file invalid.
      if (frame < 0 || frame > keys->frames || static_cast<size_t>(frame) >= keys->flags.size()) Invalid();
      const auto f = static_cast<size_t>(frame);
      keys->flags[f] += flags & (TAnimationKeys::kPositionKey | TAnimationKeys::kScaleKey | TAnimationKeys::kRotationKey);
      if ((flags & 1) != 0) keys->px[f] = p[0], keys->py[f] = p[1], keys->pz[f] = -p[2];
      if ((flags & 2) != 0) keys->sx[f] = sc[0], keys->sy[f] = sc[1], keys->sz[f] = sc[2];
      // Position z and quaternion w and z are negated, the same conversion NewEntity and ReadBone
      // use.
      if ((flags & 4) != 0) keys->qw[f] = -q[0], keys->qx[f] = q[1], keys->qy[f] = q[2], keys->qz[f] = -q[3];
    }
    SkipToEnd();
    if (NextTag() != "KEYS") Register();
  }

  // --- Entities ----------------------------------------------------------------------------------
  // A new entity with the last NODE's values; kept for freeing until the read succeeds.
  template <class T>
  std::shared_ptr<T> NewEntity(const char* class_name) {
    // Charged before it is made, with the node name it copies.
    Charge(kEntityBytes + static_cast<int64_t>(node_.name.size()));
    auto entity = std::make_shared<T>();
    // Recorded before placement, so a later failure frees it as well.
    created_.push_back(entity);
    entity->class_name = class_name;
    entity->name = node_.name;
    entity->px = node_.px, entity->py = node_.py, entity->pz = node_.pz;
    entity->sx = node_.sx, entity->sy = node_.sy, entity->sz = node_.sz;
    float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
    // Euler angles come from the converted quaternion, pitch then negated; qw .. qz keep the
    // file's values.
    TQuaternion::QuatToEuler(-node_.qw, node_.qx, node_.qy, -node_.qz, pitch, yaw, roll);
    entity->rx = -pitch, entity->ry = yaw, entity->rz = roll;
    entity->qw = node_.qw, entity->qx = node_.qx, entity->qy = node_.qy, entity->qz = node_.qz;
    return entity;
  }

  // The first entity is the root, under the caller's parent; later ones go under the current parent
  // when inside a node, and under the root where they would otherwise have none.
  void Place(TEntity& entity) {
    // AddParent receives the caller's parent as given, which may be null.
    if (!root_) {
      root_ = entity.shared_from_this();
      entity.AddParent(parent_arg_);
    } else if (level_ > 0 && parent_ != nullptr) {
      entity.AddParent(parent_);
    } else {
      // Outside any node, or with no parent found, the entity goes under the root so the model
      // stays one tree.
      entity.AddParent(root_.get());
    }
  }

  void FinishMesh(const std::shared_ptr<TMesh>& mesh) {
    mesh->EntityListAdd(entity_list);
    last_entity_ = mesh.get();
    Place(*mesh);
    TMatrix local;
    // Rotation from the converted quaternion, translation in the last row, then scale, then
    // premultiplied by the parent's matrix.
    TQuaternion::QuatToMat(-node_.qw, node_.qx, node_.qy, -node_.qz, local);
    local[3][0] = mesh->px;
    local[3][1] = mesh->py;
    local[3][2] = mesh->pz;
    local.Scale(mesh->sx, mesh->sy, mesh->sz);
    if (mesh->parent != nullptr) {
      TMatrix global = mesh->parent->mat;
      global.Multiply(local);
      local = global;
    }
    mesh->mat = local;
  }

  // Enters the current node's bone into the lists and its mesh's bone array, once.
  void Register() {
    if (bone_ == nullptr || bone_registered_) return;
    bone_registered_ = true;
    bone_->EntityListAdd(entity_list);
    if (mesh_ != nullptr) {
      auto& bones = mesh_->bones;
      // Grows to bones_read_ so the slot of number minus one exists; only the growth is charged.
      const auto size = std::max(bones.size(), static_cast<size_t>(bones_read_));
      Charge(static_cast<int64_t>((size - bones.size()) * sizeof(bones[0])));
      bones.resize(size);
      bones[static_cast<size_t>(bone_number_) - 1] = std::static_pointer_cast<TBone>(bone_->shared_from_this());
    }
    last_entity_ = bone_;
  }

  void FreeAll() {
    // Reverse creation order frees children, made after their parents, first.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) (*it)->FreeEntity();
    created_.clear();
    root_.reset();
  }

  // --- Surfaces ----------------------------------------------------------------------------------
  void CheckBrushId(int32_t id) const {
    // -1 means no brush; other ids must index a BRUS entry read before.
    if (id < -1 || id >= static_cast<int64_t>(brushes_.size())) Invalid();
  }

  // A new surface of the current mesh holding a copy of the VRTS vertices.
  void NewSurface() {
    const int rows = std::max(holding_->no_verts, 0);
    // Until it is trimmed the copy holds every row; the copying is work that trimming does not undo.
    Charge(kSurfaceBytes + int64_t{rows} * kVertexBytes);
    // The copy costs one step per row even after trimming returns its memory.
    Work(rows);
    surface_ = mesh_->CreateSurface(nullptr);
    mesh_surfaces_.push_back(surface_);
    // Copies at most rows entries per array, fewer where the holding array is shorter.
    const auto copy_rows = [rows](const std::vector<float>& from, std::vector<float>& to, size_t stride) {
      const size_t size = std::min(from.size(), stride * static_cast<size_t>(rows));
      to.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(size));
    };
    copy_rows(holding_->vert_coords, surface_->vert_coords, 3);
    copy_rows(holding_->vert_tex_coords0, surface_->vert_tex_coords0, 2);
    copy_rows(holding_->vert_tex_coords1, surface_->vert_tex_coords1, 2);
    copy_rows(holding_->vert_norm, surface_->vert_norm, 3);
    copy_rows(holding_->vert_col, surface_->vert_col, 4);
    surface_->no_verts = rows;
    surface_->vert_array_size = std::max(1, rows);
    // Each new surface starts with no pending corners and is open until Trim.
    trimmed_ = false;
    pending_corners_.clear();
  }

  // Cuts the current surface to the vertices its triangles use and stores them, rebased.
  void Trim() {
    if (surface_ == nullptr || trimmed_) return;
    // Marked even with no corners, so a surface is never trimmed twice.
    trimmed_ = true;
    if (pending_corners_.empty()) return;
    const int vmin = surface_->vmin, vmax = surface_->vmax;
    if (int64_t{vmax} - vmin + 1 > kMaxSurfaceSpan) Invalid();
    // Gives back the rows dropped: with 100 rows and a range 10 .. 19, 90 rows are released, 10
    // kept, and corner 15 is stored as 5.
    Release(int64_t{surface_->no_verts - (vmax - vmin + 1)} * kVertexBytes);
    KeepVertexRows(*surface_, vmin, vmax);
    // Only whole triangles are added.
    for (size_t i = 0; i + 2 < pending_corners_.size(); i += 3) {
      surface_->AddTriangle(pending_corners_[i] - vmin, pending_corners_[i + 1] - vmin, pending_corners_[i + 2] - vmin);
    }
    pending_corners_.clear();
  }

  // Smooth normals for the current mesh's surfaces made since the last time: a finished surface's
  // geometry no longer changes, so computing each once gives what recomputing them all would.
  void SmoothNewSurfaces() {
    for (; normals_done_ < mesh_surfaces_.size(); ++normals_done_) {
      TSurface& surface = *mesh_surfaces_[normals_done_];
      // Counts are clamped to what the arrays hold, and a surface with too few coordinates is
      // skipped but still marked for a normal refresh.
      const int vertices = std::min(surface.no_verts, static_cast<int>(surface.vert_norm.size() / 3));
      const int triangles = std::min(surface.no_tris, static_cast<int>(surface.tris.size() / 3));
      if (vertices > 0 && static_cast<size_t>(vertices) * 3 <= surface.vert_coords.size()) {
        SmoothNormals(triangles, vertices, surface.tris.data(), surface.vert_coords.data(), surface.vert_norm.data());
      }
      surface.reset_vbo |= TSurface::kResetNormals;
    }
  }

  LittleEndianStream& s_;
  TEntity* parent_arg_;
  const int64_t budget_;
  int64_t used_bytes_ = 0;
  int64_t used_steps_ = 0;
  int64_t end_ = 0;  // end of the chunk being read

  std::string current_tag_, previous_tag_;
  // -1 is outside any NODE; the first NODE is level 0.
  int level_ = -1;
  int followed_level_ = -1;
  // node_end_[L] is the end of the open node at level L; entries above level_ are stale and not
  // read.
  std::array<int64_t, kMaxNodeDepth> node_end_{};

  std::vector<std::shared_ptr<TTexture>> textures_;
  std::vector<std::shared_ptr<TBrush>> brushes_;
  NodeValues node_;
  std::vector<std::shared_ptr<TEntity>> created_;
  std::shared_ptr<TEntity> root_;
  // The parent FollowLevel gives when the level rises: the last mesh finished or bone registered.
  TEntity* last_entity_ = nullptr;
  TEntity* parent_ = nullptr;

  TMesh* mesh_ = nullptr;
  int mesh_brush_ = -1;
  std::vector<TSurface*> mesh_surfaces_;
  size_t normals_done_ = 0;
  bool animation_surfaces_made_ = false;
  std::shared_ptr<TSurface> holding_;  // the VRTS vertices every new surface starts from
  int vertex_flags_ = 0;
  float normal_[3] = {};
  float colour_[4] = {};
  std::array<std::array<float, 3>, 2> tex_coords_{};
  TSurface* surface_ = nullptr;
  int tris_brush_ = -1;
  // Starts true so Trim before any surface does nothing.
  bool trimmed_ = true;
  std::vector<int32_t> pending_corners_;

  int frames_ = 0;
  // Counts over the whole file, not per mesh.
  int bones_read_ = 0;
  TBone* bone_ = nullptr;  // the current node's own bone
  int bone_number_ = 0;
  // Starts true so Register before any bone does nothing.
  bool bone_registered_ = true;
};

}  // namespace

// Returns the previous loader; an empty one given makes entries load through TTexture::LoadTexture
// again.
TModel::TextureLoader TModel::SetTextureLoader(TextureLoader loader) { return std::exchange(Loader(), std::move(loader)); }

std::shared_ptr<TMesh> TModel::ReadB3D(LittleEndianStream& stream, TEntity* parent) {
  // A fresh reader per call, so no state carries over between reads.
  return B3dReader(stream, parent).Read();
}

int TModel::TrimVerts(TSurface* surface) {
  // A surface with no triangles is left as it is.
  if (surface == nullptr || surface->no_tris <= 0) return 0;
  const int vmin = surface->vmin, vmax = surface->vmax;
  // A range that is inverted or reaches past the vertices is left alone.
  if (vmin < 0 || vmin > vmax || vmax >= surface->no_verts) return 0;
  KeepVertexRows(*surface, vmin, vmax);
  const size_t corners = std::min(surface->tris.size(), 3 * static_cast<size_t>(surface->no_tris));
  // Corners are rebased on vmin and stored back as 16 bits.
  for (size_t i = 0; i < corners; ++i) surface->tris[i] = static_cast<uint16_t>(surface->tris[i] - vmin);
  return 0;
}

// Delegates to the stream's own string read.
std::string TModel::b3dReadString(LittleEndianStream& stream) { return stream.ReadString(); }

std::string TModel::ReadTag(LittleEndianStream& stream) {
  const int64_t start = stream.Position();
  std::string tag;
  while (tag.size() < 4 && stream.Position() < stream.Size()) tag.push_back(static_cast<char>(stream.ReadByte()));
  // Restores the position, so the tag is peeked, not consumed.
  stream.Seek(start);
  return tag;
}

int TModel::NewTag(const std::string& tag) {
  static const char* const kTags[] = {"TEXS", "BRUS", "NODE", "ANIM", "MESH", "VRTS", "TRIS", "BONE", "KEYS"};
  for (const char* known : kTags) {
    // An exact match of all four bytes is needed.
    if (tag == known) return 1;
  }
  return 0;
}
