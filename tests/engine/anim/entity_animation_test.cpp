// Tests of an entity's animation control (sequences, playing, posing by hand, queries) and of the
// animation step that advances every playing entity.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/engine.h"
#include "tests/engine/anim/skinned_mesh_fixture.h"

namespace {

// Non-finite times passed to SetAnimTime; the wrap cases below expect each of them to land on the
// sequence's first frame, 20.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A mesh animated over frames 0 .. 40 whose one bone stands at x = 10 * frame at frames 0, 10, 20,
// 30 and 40 (linear between), with sequence 1 covering frames 20 .. 30.
class EntityAnimation : public SkinnedWorld {
 protected:
  // Builds a 40-frame mesh with one bone keyed every 10 frames at x = 10 * frame, then extracts
  // frames 20 .. 30. The ASSERT stops the test if that first extraction is not numbered 1, because
  // every test below refers to sequence 1.
  void SetUp() override {
    SkinnedWorld::SetUp();
    mesh_ = SkinnedMesh(40);
    bone_ = &AddBone(*mesh_, 40);
    for (int frame = 0; frame <= 40; frame += 10) PositionKey(*bone_, frame, 10.0f * frame, 0, 0);
    ASSERT_EQ(mesh_->ExtractAnimSeq(20, 30, 0), 1);
  }

  // Divides kx by the keys' scale of 10 per frame, so a bone posed at x = 225 reads as frame 22.5.
  float PosedFrame() const { return bone_->kx / 10.0f; }

  // Owns the mesh; the mesh's bone list holds the bone that bone_ points to, so bone_ stays valid
  // while mesh_ lives.
  std::shared_ptr<TMesh> mesh_;
  TBone* bone_ = nullptr;
};

// The new sequence gets the next number, 2. Frames given relative to sequence 1 start at its first
// frame, so 0 .. 5 becomes 20 .. 25.
TEST_F(EntityAnimation, ExtractAnimSeqCountsFromTheStartOfTheGivenSequence) {
  EXPECT_EQ(mesh_->ExtractAnimSeq(0, 5, 1), 2);
  EXPECT_EQ(mesh_->no_seqs, 2);
  EXPECT_EQ(mesh_->anim_seqs_first[2], 20);
  EXPECT_EQ(mesh_->anim_seqs_last[2], 25);
  // From sequence 0 the frames are absolute.
  EXPECT_EQ(ExtractAnimSeq(mesh_, 3, 7, 0), 3);
  // Sequence 0 starts at frame 0, so 3 .. 7 is stored unchanged.
  EXPECT_EQ(mesh_->anim_seqs_first[3], 3);
  EXPECT_EQ(mesh_->anim_seqs_last[3], 7);
}

// Animate takes mode, speed, sequence, transition. With no transition the time starts at the
// sequence's first frame, 20. With a transition of 5 the time starts at 0, and AnimTime answers 0
// until the blend ends.
TEST_F(EntityAnimation, AnimateStartsAtTheSequenceOrAtTheTransitionsBlend) {
  mesh_->Animate(1, 1, 1, 0);
  EXPECT_EQ(mesh_->anim_time, 20.0f);
  EXPECT_EQ(mesh_->anim_update, 1);
  EXPECT_EQ(mesh_->AnimSeq(), 1);
  EXPECT_EQ(Animating(mesh_), 1);

  mesh_->Animate(1, 1, 1, 5);
  EXPECT_EQ(mesh_->anim_time, 0.0f);
  EXPECT_EQ(mesh_->anim_trans, 5);
  EXPECT_EQ(mesh_->AnimTime(), 0.0f);  // in a transition
}

// Sequence 1 is 10 frames long, so a time of 12 wraps to 2, which is absolute frame 22. Posing by
// hand sets mode -1 and clears anim_update, so the entity no longer counts as animating.
TEST_F(EntityAnimation, SetAnimTimePosesWithinTheSequenceAndStops) {
  mesh_->Animate(1, 1, 0, 0);
  SetAnimTime(mesh_, 12, 1);
  EXPECT_NEAR(PosedFrame(), 22, 1e-4f);
  EXPECT_NEAR(mesh_->anim_time, 22, 1e-4f);
  EXPECT_NEAR(AnimTime(mesh_), 2, 1e-4f);
  EXPECT_EQ(mesh_->anim_mode, -1);
  EXPECT_EQ(mesh_->anim_update, 0);
  EXPECT_EQ(Animating(mesh_), 0);
  EXPECT_EQ(AnimLength(mesh_), 10);
}

// Each time is folded into 20 .. 30 directly, with no loop: -3 gives 27, 10 stays at the end frame
// 30, 25 gives 25. Huge magnitudes may land anywhere in the range, and infinities and NaN land at
// 20.
TEST_F(EntityAnimation, SetAnimTimeWrapsAnyTimeInOneStep) {
  struct Case {
    float time;
    float low, high;  // the posed frame lies in low .. high
  };
  const std::vector<Case> cases = {
      {-3, 27, 27},     {10, 30, 30},  {25, 25, 25},          {0, 20, 20},
      {1e30f, 20, 30},  {-1e30f, 20, 30}, {3e9f, 20, 30},     {kInf, 20, 20},
      {-kInf, 20, 20},  {kNaN, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    mesh_->SetAnimTime(c.time, 1);
    EXPECT_GE(mesh_->anim_time, c.low);
    EXPECT_LE(mesh_->anim_time, c.high);
    // The pose must match the stored time whatever the input, so anim_time and the bone never
    // disagree.
    EXPECT_NEAR(PosedFrame(), mesh_->anim_time, 1e-3f);
  }
}

// Only sequences 0 and 1 exist. For -1, 2 and 1000, Animate and SetAnimTime keep mode 2 and
// sequence 1, and ExtractAnimSeq returns 0 without adding a sequence.
TEST_F(EntityAnimation, SequencesOutsideTheDefinedOnesDoNothingAndQueryZero) {
  mesh_->Animate(2, 3, 1, 0);
  for (int seq : {-1, 2, 1000}) {
    SCOPED_TRACE(seq);
    mesh_->Animate(1, 1, seq, 0);
    mesh_->SetAnimTime(5, seq);
    EXPECT_EQ(mesh_->ExtractAnimSeq(0, 1, seq), 0);
    EXPECT_EQ(mesh_->anim_mode, 2);
    EXPECT_EQ(mesh_->anim_seq, 1);
    EXPECT_EQ(mesh_->no_seqs, 1);
  }
  // A sequence number written by hand past the arrays reads as nothing.
  mesh_->anim_seq = 7;
  // Sequence 7 is past the arrays, so the length and time queries answer 0, and the step leaves
  // the time at 20.
  EXPECT_EQ(mesh_->AnimLength(), 0);
  EXPECT_EQ(mesh_->AnimTime(), 0.0f);
  TAnimation::UpdateAnimations(1);
  EXPECT_EQ(mesh_->anim_time, 20.0f);
}

// Before Animate the mesh is on sequence 0, which spans 0 .. 40. AnimTime is relative to the
// sequence start: 23.5 - 20 = 3.5.
TEST_F(EntityAnimation, QueriesFollowTheMode) {
  EXPECT_EQ(AnimLength(mesh_), 40);
  mesh_->Animate(1, 1, 1, 0);
  mesh_->anim_time = 23.5f;
  EXPECT_FLOAT_EQ(mesh_->AnimTime(), 3.5f);
  mesh_->anim_mode = 0;  // stopped
  EXPECT_EQ(mesh_->AnimTime(), 0.0f);
  EXPECT_EQ(mesh_->Animating(), 0);
  // A pending transition counts as animating even in mode 0.
  mesh_->anim_trans = 1;
  EXPECT_EQ(mesh_->Animating(), 1);
  // Null entities are answered by the procedures with 0.
  EXPECT_EQ(AnimSeq(nullptr), 0);
  EXPECT_EQ(Animate(nullptr, 1), 0);
}

TEST_F(EntityAnimation, StepAdvancesEachModeFromNinePointFive) {
  struct Case {
    const char* what;
    int mode, dir;
    float speed;
    float time;
    int mode_after, dir_after, update_after;
  };
  const std::vector<Case> cases = {
      {"loop wraps to the start", 1, 1, 1, 0.5f, 1, 1, 1},
      {"loop overshooting by more than the length still lands inside", 1, 1, 25, 4.5f, 1, 1, 1},
      {"one-shot stops at the last frame", 3, 1, 1, 10, 0, 1, 1},
      {"ping-pong turns back", 2, 1, 1, 8.5f, 2, -1, 1},
      {"ping-pong going down keeps going down", 2, -1, 1, 8.5f, 2, -1, 1},
      {"stop poses once and ends", 0, 1, 1, 9.5f, 0, 1, 0},
  };
  mesh_->ExtractAnimSeq(0, 10, 0);  // sequence 2: frames 0 .. 10
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mesh_->Animate(c.mode, c.speed, 2, 0);
    mesh_->anim_time = 9.5f;
    mesh_->anim_dir = c.dir;
    TAnimation::UpdateAnimations(1);
    // Every mode poses at the time it held, 9.5, before moving the time.
    EXPECT_NEAR(PosedFrame(), 9.5f, 1e-4f);  // posed before advancing
    EXPECT_NEAR(mesh_->anim_time, c.time, 1e-4f);
    EXPECT_EQ(mesh_->anim_mode, c.mode_after);
    EXPECT_EQ(mesh_->anim_dir, c.dir_after);
    EXPECT_EQ(mesh_->anim_update, c.update_after);
  }
  // Ping-pong at the bottom turns up again.
  mesh_->Animate(2, 1, 2, 0);
  mesh_->anim_time = 0.5f;
  mesh_->anim_dir = -1;
  TAnimation::UpdateAnimations(1);
  EXPECT_NEAR(mesh_->anim_time, 0.5f, 1e-4f);
  EXPECT_EQ(mesh_->anim_dir, 1);
}

// Mode 3 at speed 4 from 20: step 1 poses 20 and moves to 24, step 2 poses 24 and moves to 28,
// step 3 poses 28 and clamps at 30 in mode 0 (no longer animating), and step 4 poses 30 once and
// clears anim_update.
TEST_F(EntityAnimation, OneShotEndsAnimatingAtTheLastFrame) {
  Animate(mesh_, 3, 4, 1);
  std::vector<int> animating;
  for (int step = 0; step < 4; ++step) {
    TAnimation::UpdateAnimations(1);
    animating.push_back(Animating(mesh_));
  }
  EXPECT_EQ(animating, (std::vector<int>{1, 1, 0, 0}));
  EXPECT_NEAR(PosedFrame(), 30, 1e-4f);
  EXPECT_EQ(mesh_->anim_update, 0);
}

// With anim_update 0 the step skips the entity: its time stays at 20 and anim_render stays 0.
TEST_F(EntityAnimation, StepLeavesEntitiesThatAreNotUpdating) {
  mesh_->Animate(1, 1, 1, 0);
  mesh_->anim_update = 0;
  TAnimation::UpdateAnimations(1);
  EXPECT_EQ(mesh_->anim_time, 20.0f);
  EXPECT_EQ(mesh_->anim_render, 0);
}

// The blend runs from x = 0 at frame 0 toward x = 200 at frame 20 in quarters: 50, 100, 150, then
// 200 at step 4, when the time jumps to 20. Step 5 poses frame 20 without advancing, and step 6
// advances to 21.
TEST_F(EntityAnimation, TransitionOfFiveBlendsFourStepsThenPlaysFromTheFirstFrame) {
  mesh_->SetAnimTime(0, 0);  // the pose the transition starts from: x = 0
  mesh_->Animate(1, 1, 1, 5);
  std::vector<float> poses, times;
  for (int step = 0; step < 6; ++step) {
    TAnimation::UpdateAnimations(1);
    poses.push_back(bone_->px);
    times.push_back(mesh_->anim_time);
  }
  const std::vector<float> expected_poses = {50, 100, 150, 200, 200, 200};
  const std::vector<float> expected_times = {0.25f, 0.5f, 0.75f, 20, 20, 21};
  for (size_t i = 0; i < poses.size(); ++i) {
    EXPECT_NEAR(poses[i], expected_poses[i], 1e-3f) << "step " << i + 1;
    EXPECT_NEAR(times[i], expected_times[i], 1e-5f) << "step " << i + 1;
  }
  EXPECT_EQ(mesh_->anim_trans, 0);
}

// A transition of 1 ends on the first step with the time at frame 20. The next step poses frame 20
// and advances by the speed of 1.
TEST_F(EntityAnimation, TransitionOfOneLeadsStraightIntoTheSequence) {
  mesh_->Animate(1, 1, 1, 1);
  TAnimation::UpdateAnimations(1);
  EXPECT_EQ(mesh_->anim_trans, 0);
  EXPECT_EQ(mesh_->anim_time, 20.0f);
  TAnimation::UpdateAnimations(1);
  EXPECT_NEAR(PosedFrame(), 20, 1e-4f);
  EXPECT_EQ(mesh_->anim_time, 21.0f);
}

}  // namespace
