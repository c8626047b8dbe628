// TOvix2D: switches between the engine's 3D GL state and the 2D drawing layer's state, and draws
// text over a 3D frame.
#pragma once

#include <string>

class TOvix2D {
 public:
  // Text in the built-in font with its top-left corner at window pixel (x, y). Returns 0.
  static int Text(int x, int y, const std::string& text);
  // Puts back the 2D drawing state that GraphicsInit (or the last EndPlen2D) saved. Returns 0.
  static int BeginPlen2D();
  // Saves the 2D drawing state again and re-applies the engine's 3D state. Returns 0.
  static int EndPlen2D();

  // Saves the current state on the GL stacks: all attributes, all client attributes, then the
  // model-view, projection, texture and colour matrices. Does nothing when a saved state is
  // already waiting in the current context, so the stacks never hold two.
  static void PushDrawingState();
  // Whether a state saved by PushDrawingState is on the stacks of the current context.
  static bool DrawingStateSaved();
  // Whether the current context has a colour matrix stack (GL_ARB_imaging).
  static bool HasColorMatrixStack();
};
