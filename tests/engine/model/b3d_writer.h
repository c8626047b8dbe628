// A little writer of B3D model files for the reader's tests and the fuzzer's seeds: chunks with their
// lengths filled in on closing, and the entries of each chunk kind.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct B3dVec3 {
  float x, y, z;
};

struct B3dQuat {
  float w, x, y, z;
};

// A key of one frame; the channels written are those the KEYS chunk's flags name.
struct B3dKey {
  int32_t frame;
  B3dVec3 position{0, 0, 0};
  B3dVec3 scale{1, 1, 1};
  B3dQuat rotation{1, 0, 0, 0};
};

class B3dWriter {
 public:
  // --- Raw pieces --------------------------------------------------------------------------------
  B3dWriter& Tag(const std::string& tag) { return Bytes(tag.data(), tag.size()); }
  B3dWriter& Int(int32_t value) { return Bytes(&value, 4); }
  B3dWriter& Float(float value) { return Bytes(&value, 4); }
  B3dWriter& String(const std::string& text) { return Bytes(text.c_str(), text.size() + 1); }
  B3dWriter& Vec3(B3dVec3 v) { return Float(v.x).Float(v.y).Float(v.z); }
  B3dWriter& Quat(B3dQuat q) { return Float(q.w).Float(q.x).Float(q.y).Float(q.z); }

  // A chunk whose length is filled in by the matching End.
  B3dWriter& Begin(const std::string& tag) {
    Tag(tag);
    open_.push_back(bytes_.size());
    return Int(0);
  }
  B3dWriter& End() {
    if (open_.empty()) throw std::logic_error("End without Begin");
    const size_t at = open_.back();
    open_.pop_back();
    const auto length = static_cast<int32_t>(bytes_.size() - at - 4);
    std::memcpy(bytes_.data() + at, &length, 4);
    return *this;
  }
  // The file so far with every open chunk closed.
  std::vector<uint8_t> Finish() {
    while (!open_.empty()) End();
    return bytes_;
  }

  // --- Chunks ------------------------------------------------------------------------------------
  B3dWriter& Header(int32_t version = 1) { return Begin("BB3D").Int(version); }

  struct Texture {
    std::string file;
    int32_t flags = 1, blend = 2;
    float u_pos = 0, v_pos = 0, u_scale = 1, v_scale = 1, rotation = 0;
  };
  B3dWriter& Texs(std::initializer_list<Texture> textures) {
    Begin("TEXS");
    for (const Texture& t : textures) {
      String(t.file).Int(t.flags).Int(t.blend).Float(t.u_pos).Float(t.v_pos).Float(t.u_scale).Float(t.v_scale);
      Float(t.rotation);
    }
    return End();
  }

  struct Brush {
    std::string name;
    float red = 1, green = 1, blue = 1, alpha = 1, shine = 0;
    int32_t blend = 1, fx = 0;
    std::vector<int32_t> textures = {};
  };
  B3dWriter& Brus(int32_t layers, std::initializer_list<Brush> brushes) {
    Begin("BRUS").Int(layers);
    for (const Brush& b : brushes) {
      String(b.name).Float(b.red).Float(b.green).Float(b.blue).Float(b.alpha).Float(b.shine).Int(b.blend).Int(b.fx);
      for (int32_t id : b.textures) Int(id);
    }
    return End();
  }

  // Opens a NODE; its contents follow and End closes it.
  B3dWriter& Node(const std::string& name, B3dVec3 position = {0, 0, 0}, B3dVec3 scale = {1, 1, 1},
                  B3dQuat rotation = {1, 0, 0, 0}) {
    return Begin("NODE").String(name).Vec3(position).Vec3(scale).Quat(rotation);
  }
  // Opens a MESH; its VRTS and TRIS follow.
  B3dWriter& Mesh(int32_t brush = -1) { return Begin("MESH").Int(brush); }

  // A VRTS chunk of positions only (flags 0, no texture coordinates).
  B3dWriter& Vrts(std::initializer_list<B3dVec3> positions) {
    Begin("VRTS").Int(0).Int(0).Int(0);
    for (const B3dVec3& p : positions) Vec3(p);
    return End();
  }
  // A VRTS chunk of `count` positions along x (x = i, y = 0, z = 0).
  B3dWriter& VrtsRow(int count) {
    Begin("VRTS").Int(0).Int(0).Int(0);
    for (int i = 0; i < count; ++i) Vec3({static_cast<float>(i), 0, 0});
    return End();
  }
  B3dWriter& Tris(int32_t brush, std::initializer_list<int32_t> corners) {
    Begin("TRIS").Int(brush);
    for (int32_t c : corners) Int(c);
    return End();
  }
  B3dWriter& Anim(int32_t frames, float fps = 30) { return Begin("ANIM").Int(0).Int(frames).Float(fps).End(); }
  B3dWriter& Bone(std::initializer_list<std::pair<int32_t, float>> weights) {
    Begin("BONE");
    for (const auto& [vertex, weight] : weights) Int(vertex).Float(weight);
    return End();
  }
  // flags: 1 position, 2 scale, 4 rotation.
  B3dWriter& Keys(int32_t flags, std::initializer_list<B3dKey> keys) {
    Begin("KEYS").Int(flags);
    for (const B3dKey& k : keys) {
      Int(k.frame);
      if (flags & 1) Vec3(k.position);
      if (flags & 2) Vec3(k.scale);
      if (flags & 4) Quat(k.rotation);
    }
    return End();
  }

 private:
  B3dWriter& Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return *this;
  }

  std::vector<uint8_t> bytes_;
  std::vector<size_t> open_;
};

// The skinned model most tests start from: a root mesh "body" with a triangle of vertices
// (0,0,0), (1,0,0), (0,1,0), ten frames, and a bone "arm" that moves the whole triangle from
// (0,0,0) at frame 0 to (10,0,0) at frame 10.
inline std::vector<uint8_t> SkinnedTriangleModel() {
  B3dWriter w;
  w.Header().Node("body").Mesh().Vrts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).Tris(-1, {0, 1, 2}).End();
  w.Anim(10);
  w.Node("arm").Bone({{0, 1.0f}, {1, 1.0f}, {2, 1.0f}});
  w.Keys(1, {{0, {0, 0, 0}}, {10, {10, 0, 0}}});
  return w.Finish();
}

// A textured two-surface model: two textures (the first with its coordinate-set bit), two brushes,
// a root mesh painted with brush 0 whose VRTS carries normals, colours and two coordinate sets, one
// surface per brush, and a child node with a mesh of its own.
inline std::vector<uint8_t> TexturedModel() {
  B3dWriter w;
  w.Header().Texs({{"wood.png", 0x10009, 2, 0.5f, 0.25f, 2, 4, 1.5f}, {"leaf.png"}});
  w.Brus(2, {{"bark", 1, 0.5f, 0.25f, 1, 0.1f, 1, 2, {0, -1}}, {"leaves", 0, 1, 0, 0.5f, 0, 3, 0, {1, 0}}});
  w.Node("tree", {0, 1, 2}, {1, 1, 1}, {0.9238795f, 0, 0.3826834f, 0}).Mesh(0);
  w.Begin("VRTS").Int(3).Int(2).Int(2);
  for (int i = 0; i < 6; ++i) {
    const float f = static_cast<float>(i);
    w.Vec3({f, f * f, -f}).Vec3({0, 0, -1}).Float(1).Float(f / 8).Float(0).Float(1);
    w.Float(f / 5).Float(1 - f / 5).Float(f / 10).Float(f / 20);
  }
  w.End();
  w.Tris(0, {0, 1, 2, 2, 1, 3}).Tris(1, {3, 4, 5}).End();
  w.Node("branch", {3, 0, 0}, {2, 2, 2}, {0.7071068f, 0.7071068f, 0, 0}).Mesh(1);
  w.Vrts({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}).Tris(1, {0, 1, 2});
  return w.Finish();
}

// A skeleton: a root mesh of four vertices, twenty frames, a bone chain "hip" -> "knee" with
// position and rotation keys, a third bone "toe" without keys, and vertices weighted to two bones.
inline std::vector<uint8_t> SkeletonModel() {
  B3dWriter w;
  w.Header().Node("legs").Mesh().Vrts({{0, 0, 0}, {0, -1, 0}, {0, -2, 0}, {1, -2, 0}});
  w.Tris(-1, {0, 1, 2, 1, 3, 2}).End().Anim(20);
  w.Node("hip", {0, 0, 0}).Bone({{0, 1.0f}, {1, 0.5f}});
  w.Keys(5, {{0, {0, 0, 0}, {1, 1, 1}, {1, 0, 0, 0}}, {20, {0, 1, 0}, {1, 1, 1}, {0.7071068f, 0, 0.7071068f, 0}}});
  w.Node("knee", {0, -1, 0}, {1, 1, 1}, {0.9659258f, 0.258819f, 0, 0}).Bone({{1, 0.5f}, {2, 1.0f}, {3, 1.0f}});
  w.Keys(4, {{0, {}, {}, {1, 0, 0, 0}}, {10, {}, {}, {0.7071068f, 0.7071068f, 0, 0}}}).Keys(1, {{5, {0, -1, 0.5f}}});
  w.Node("toe", {1, -1, 0}).Bone({}).End().End().End();
  return w.Finish();
}

}  // namespace testsupport
