// TAnimation: posing a skinned mesh's bones from their keys, skinning its vertices on the processor,
// and the per-step advance of every playing animation.
#pragma once

class TEntity;
class TMesh;

// Frames are absolute frame numbers. Choices where the keys or sequences do not cover a request:
// - A frame that is not finite (NaN or infinite) poses the first frame of the range.
// - Frames outside a bone's key arrays hold no key, so searches never read past the arrays and take
//   time in the length of the arrays, not of the range asked for.
// - A vertex's bone number that names no bone of the mesh adds nothing to its skinned position; a
//   vertex none of whose numbers names a bone keeps its animated position. Vertices past either
//   surface of a pair, or past its bone and weight arrays, are left alone.
// Nothing here allocates: an animation step only rewrites existing arrays and matrices.
class TAnimation {
 public:
  // Poses every bone of a mesh with anim set at the frame (clamped into first .. last) by
  // interpolating its neighbouring position and rotation keys, then skins. Returns 0.
  static int AnimateMesh(TEntity* entity, float frame, int first, int last);
  // One transition step: every bone from the pose of its last AnimateMesh toward its first keys in
  // first .. last, by blend (0 .. 1); then skins. Returns 0.
  static int AnimateMesh2(TEntity* entity, float blend, int first, int last);
  // Writes the skinned position of every bone-weighted vertex into the animated surfaces and marks
  // their positions for upload. Returns 0.
  static int VertexDeform(TMesh* mesh);
  // Rescales each animated vertex's four weights to sum 1 unless they sum to 0.99 .. 1.01 already.
  static int NormaliseWeights(TMesh* mesh);

  // The animation step of the world update, run after the collision update: advances every entity
  // of entity_list with anim set and anim_update 1 by speed times its anim_speed, by its mode (0 stop
  // after this pose, 1 loop, 2 ping-pong, 3 once), or runs one step of its transition. Whenever a
  // transition ends (its count reaches 1 or 0) anim_time becomes the sequence's first frame, so a
  // transition of 1 step leads straight into the sequence. A loop step that overshoots the last
  // frame by more than the sequence's length wraps into the sequence all the same. Returns 0.
  static int UpdateAnimations(float speed);

  // The first and last frames of a sequence; false (and both 0) unless seq lies in 0 .. no_seqs and
  // within both sequence arrays.
  static bool SequenceFrames(const TEntity& entity, int seq, int& first, int& last);
  // A frame brought into first .. last by whole sequence lengths, in one step: a frame above last
  // lands in (first, last], one below first in [first, last). A sequence without length leaves the
  // frame as it is; a frame that is not finite becomes first.
  static double WrapFrame(double frame, int first, int last);
};
