// TAnimationKeys: one bone's keyframes, a slot per frame for position, scale and rotation.
#pragma once

#include <memory>
#include <vector>

class TAnimationKeys {
 public:
  // Bits of flags: which channels hold a key at that frame.
  static constexpr int kPositionKey = 1;
  static constexpr int kScaleKey = 2;
  static constexpr int kRotationKey = 4;

  int frames = 0;  // last frame number; the model reader makes every array frames + 1 long
  std::vector<int> flags = {0};
  std::vector<float> px = {0.0f}, py = {0.0f}, pz = {0.0f};  // OpenGL space: pz is the negated scene z
  std::vector<float> sx = {0.0f}, sy = {0.0f}, sz = {0.0f};
  // Rotation keys as the engine stores them, (-w, x, y, -z) of the file's quaternion.
  std::vector<float> qw = {0.0f}, qx = {0.0f}, qy = {0.0f}, qz = {0.0f};

  // A new key set with the same frames and copies of the eleven arrays.
  std::shared_ptr<TAnimationKeys> Copy() const;
  // Every array resized to `count` entries; new entries hold no key.
  void ResizeFrames(size_t count);
  // Bytes the eleven arrays take for `count` frames, for the model reader's memory budget.
  static constexpr size_t BytesPerFrame() { return sizeof(int) + 10 * sizeof(float); }

  // The flags of a frame; a frame outside the arrays holds no key.
  int FlagsAt(long long frame) const {
    return frame >= 0 && static_cast<size_t>(frame) < flags.size() ? flags[static_cast<size_t>(frame)] : 0;
  }
};
