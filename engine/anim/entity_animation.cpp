// TEntity's animation control: sequences, starting and posing by hand, and the queries.
#include "engine/entity.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/anim/animation.h"

namespace {

// Fits a 64-bit result into int by clamping; for example INT_MAX + 5 gives INT_MAX.
int ClampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// Appends a sequence and returns its number, or 0 when seq is unknown. first and last count from
// seq's first frame, or are absolute for seq 0. Example: seq 2 spanning 100 .. 150 with first 10
// and last 20 gives a new sequence 110 .. 120.
int TEntity::ExtractAnimSeq(int first, int last, int seq) {
  int seq_first = 0, seq_last = 0;
  if (!TAnimation::SequenceFrames(*this, seq, seq_first, seq_last)) return 0;
  const int64_t offset = seq != 0 ? seq_first : 0;
  ++no_seqs;
  // Sequences are indexed from 1, so each array holds no_seqs + 1 entries and slot 0 is never
  // written here.
  anim_seqs_first.resize(static_cast<size_t>(no_seqs) + 1, 0);
  anim_seqs_last.resize(static_cast<size_t>(no_seqs) + 1, 0);
  anim_seqs_first[static_cast<size_t>(no_seqs)] = ClampToInt(first + offset);
  anim_seqs_last[static_cast<size_t>(no_seqs)] = ClampToInt(last + offset);
  return no_seqs;
}

int TEntity::Animate(int mode, float speed, int seq, int trans) {
  int first = 0, last = 0;
  if (!TAnimation::SequenceFrames(*this, seq, first, last)) return 0;
  anim_mode = mode;
  anim_speed = speed;
  anim_seq = seq;
  anim_trans = trans;
  // In a transition anim_time is the blend factor, which starts at 0.
  anim_time = trans > 0 ? 0.0f : static_cast<float>(first);
  anim_update = 1;
  return 0;
}

// Poses the entity at once and stops playback; mode -1 marks a hand pose, which AnimTime still
// reports.
int TEntity::SetAnimTime(float time, int seq) {
  int first = 0, last = 0;
  if (!TAnimation::SequenceFrames(*this, seq, first, last)) return 0;
  anim_mode = -1;
  anim_speed = 0.0f;
  anim_seq = seq;
  anim_trans = 0;
  anim_update = 0;
  // time counts from the sequence's first frame: with first 100, time 5 asks for frame 105, then
  // WrapFrame applies the sequence's bounds.
  const auto frame = static_cast<float>(TAnimation::WrapFrame(static_cast<double>(time) + first, first, last));
  TAnimation::AnimateMesh(this, frame, first, last);
  anim_time = frame;
  return 0;
}

int TEntity::AnimLength() const {
  int first = 0, last = 0;
  if (!TAnimation::SequenceFrames(*this, anim_seq, first, last)) return 0;
  // The difference is taken in 64 bits so extreme frame numbers cannot overflow before the clamp.
  return ClampToInt(int64_t{last} - first);
}

float TEntity::AnimTime() const {
  // 0 during a transition, where anim_time is a blend factor, and when stopped; a hand pose (mode
  // -1) still reports its frame.
  if (anim_trans > 0 || (anim_mode <= 0 && anim_mode != -1)) return 0.0f;
  int first = 0, last = 0;
  if (!TAnimation::SequenceFrames(*this, anim_seq, first, last)) return 0.0f;
  return anim_time - static_cast<float>(first);
}

int TEntity::Animating() const { return anim_trans > 0 || anim_mode > 0 ? 1 : 0; }
