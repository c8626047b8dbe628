// TAnimationKeys: copies and resizing of a bone's key arrays.
#include "engine/anim/animation_keys.h"

std::shared_ptr<TAnimationKeys> TAnimationKeys::Copy() const { return std::make_shared<TAnimationKeys>(*this); }

void TAnimationKeys::ResizeFrames(size_t count) {
  flags.resize(count, 0);
  for (auto* array : {&px, &py, &pz, &sx, &sy, &sz, &qw, &qx, &qy, &qz}) array->resize(count, 0.0f);
}
