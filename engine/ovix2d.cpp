// TOvix2D: the pop and push of the saved 2D drawing state, and text drawn over a 3D frame.
#include "engine/ovix2d.h"

#include <cstdint>
#include <string>

#include <GL/glew.h>

#include "engine/global.h"
#include "engine/hardware_info.h"
#include "platform/draw2d.h"
#include "platform/graphics.h"

namespace {

// The generation of the graphics context that holds a saved state; 0 when none is waiting. A
// state saved in a context that has since been closed is gone with it.
uint64_t saved_in_context = 0;

constexpr GLbitfield kAllAttribBits = 0xFFFFF;

}  // namespace

bool TOvix2D::HasColorMatrixStack() {
  // Without GL_ARB_imaging, GL_COLOR is not a matrix mode and pushing it raises GL_INVALID_ENUM.
  // GLEW's own flag cannot tell: it is set whenever the entry points load, as they do on Mesa,
  // which does not offer the extension. So the context's list decides, read once per context.
  static uint64_t checked_context = 0;
  static bool has_stack = false;
  if (!platform::GraphicsOpen()) return false;
  const uint64_t context = platform::GraphicsContextGeneration();
  if (checked_context != context) {
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    has_stack = extensions != nullptr &&
                THardwareInfo::HasExtension(reinterpret_cast<const char*>(extensions), "GL_ARB_imaging");
    checked_context = context;
  }
  return has_stack;
}

bool TOvix2D::DrawingStateSaved() {
  return platform::GraphicsOpen() && saved_in_context == platform::GraphicsContextGeneration();
}

void TOvix2D::PushDrawingState() {
  if (!platform::GraphicsOpen() || DrawingStateSaved()) return;
  glPushAttrib(kAllAttribBits);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  if (HasColorMatrixStack()) {
    glMatrixMode(GL_COLOR);
    glPushMatrix();
  }
  glMatrixMode(static_cast<GLenum>(mode));  // the stacks are walked, the caller's mode stays
  saved_in_context = platform::GraphicsContextGeneration();
}

int TOvix2D::BeginPlen2D() {
  if (!DrawingStateSaved()) {
    // A second Begin, or one before GraphicsInit, would only underflow the GL stacks.
    platform::GraphicsLog("BeginPlen2D without a saved 2D state: ignored");
    return 0;
  }
  // The attributes come back first, so that the texture matrix popped below is that of the
  // texture unit that was active when the state was saved.
  glPopClientAttrib();
  glPopAttrib();
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  if (HasColorMatrixStack()) {
    glMatrixMode(GL_COLOR);
    glPopMatrix();
  }
  glMatrixMode(static_cast<GLenum>(mode));  // the matrix mode the 2D layer had when it was saved
  saved_in_context = 0;
  return 0;
}

int TOvix2D::EndPlen2D() {
  if (!platform::GraphicsOpen()) return 0;
  PushDrawingState();  // an End without a Begin finds the state saved already and pushes nothing
  TGlobal::EnableStates();
  glDisable(GL_TEXTURE_2D);
  TGlobal::ApplyRenderSettings();
  return 0;
}

int TOvix2D::Text(int x, int y, const std::string& text) {
  if (!platform::GraphicsOpen()) return 0;
  if (glActiveTextureARB) glActiveTextureARB(GL_TEXTURE0);
  if (glClientActiveTextureARB) glClientActiveTextureARB(GL_TEXTURE0);
  glDisable(GL_LIGHTING);
  glColor3f(1.0f, 1.0f, 1.0f);
  glEnable(GL_BLEND);
  platform::DrawText(text, static_cast<float>(x), static_cast<float>(y));
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  return 0;
}
