// TMesh::Update: draws one mesh with fixed-function OpenGL (brushes, blending, effects, texture
// layers, vertex buffers or client arrays).
#include "engine/mesh.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <GL/glew.h>

#include "engine/global.h"
#include "engine/hardware_info.h"
#include "engine/sprite.h"
#include "engine/surface.h"
#include "engine/texture.h"

namespace {

// Below this many triangles a surface draws from client arrays: every picture card is two
// triangles, and thousands of tiny buffers would cost more than they save.
constexpr int kVboMinTriangles = 250;

// Whether the surface's triangles and arrays can be handed to GL without a read past their end.
// Corners at or past no_verts are left behind by ClearSurface(1, 0) or an unchecked AddTriangle.
bool SurfaceDrawable(const TSurface& surface) {
  if (surface.no_tris <= 0 || surface.no_verts <= 0) return false;
  const size_t corners = 3 * static_cast<size_t>(surface.no_tris);
  const size_t verts = static_cast<size_t>(surface.no_verts);
  if (surface.tris.size() < corners) return false;
  if (surface.vert_coords.size() < 3 * verts || surface.vert_norm.size() < 3 * verts ||
      surface.vert_col.size() < 4 * verts || surface.vert_tex_coords0.size() < 2 * verts ||
      surface.vert_tex_coords1.size() < 2 * verts) {
    return false;
  }
  const uint16_t highest = *std::max_element(surface.tris.begin(), surface.tris.begin() + corners);
  return highest < surface.no_verts;
}

// Whether an animated surface holds a position for every vertex its base surface draws.
bool AnimatedCoversBase(const TSurface* animated, const TSurface& base) {
  return animated != nullptr && animated->no_verts >= base.no_verts &&
         animated->vert_coords.size() >= 3 * static_cast<size_t>(base.no_verts);
}

bool BuffersAvailable() {
  return glGenBuffersARB != nullptr && glBindBufferARB != nullptr && glBufferDataARB != nullptr &&
         glDeleteBuffersARB != nullptr;
}

// The surface's buffers, uploaded again where reset_vbo says so (everything on first use).
void RefreshBuffers(TSurface& surface) {
  if (surface.reset_vbo != 0) {
    surface.UpdateVBO();
  } else if (surface.vbo_id[0] == 0) {
    surface.reset_vbo = TSurface::kResetAll;
    surface.UpdateVBO();
  }
}

// An animated surface holds positions only; uploading its other (empty) arrays would hand GL
// sizes it cannot read, so only the position buffer is filled.
void RefreshAnimatedBuffer(TSurface& animated) {
  const bool fresh = animated.vbo_id[0] == 0;
  if (!fresh && animated.reset_vbo == 0 && animated.vbo_verts == animated.no_verts) return;
  if (fresh) glGenBuffersARB(6, animated.vbo_id.data());  // six names, as FreeVBO deletes six
  const size_t verts = std::min(static_cast<size_t>(std::max(animated.no_verts, 0)),
                                animated.vert_coords.size() / 3);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, animated.vbo_id[0]);
  glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(verts * 3 * sizeof(float)),
                  verts > 0 ? animated.vert_coords.data() : nullptr, GL_STATIC_DRAW_ARB);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  animated.vbo_verts = static_cast<int>(verts);
  animated.reset_vbo = 0;
}

// How many texture units the drawing may use.
int UsableTextureUnits() {
  if (glActiveTextureARB == nullptr || glClientActiveTextureARB == nullptr) return 1;
  const int units = THardwareInfo::max_tex_units;
  return units > 0 ? std::min(units, TBrush::kMaxLayers) : TBrush::kMaxLayers;
}

void SelectUnit(int unit) {
  if (glActiveTextureARB == nullptr || glClientActiveTextureARB == nullptr) return;
  glActiveTextureARB(GL_TEXTURE0 + unit);
  glClientActiveTextureARB(GL_TEXTURE0 + unit);
}

// The texture of a layer (the entity brush's before the surface brush's) and its GL name, with
// the brush's frame clamped to that texture's frames. Null when neither brush has a texture
// there or the texture has no GL name for it (freed, or a failed upload).
TTexture* LayerTexture(const TBrush& entity_brush, const TBrush& surface_brush, int layer,
                       GLuint& name, int& frame) {
  const TBrush& source = entity_brush.tex[layer] ? entity_brush : surface_brush;
  TTexture* texture = source.tex[layer].get();
  if (texture == nullptr) return nullptr;
  const int frames = std::max(1, std::min(texture->no_frames, static_cast<int>(texture->gltex.size())));
  frame = std::clamp(source.tex_frame, 0, frames - 1);
  name = texture->FrameName(frame);
  return name != 0 ? texture : nullptr;
}

void ApplyTextureEnvironment(int blend) {
  switch (blend) {
    case 0:
    case 1:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      break;
    case 3:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
      break;
    case 4:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB);
      break;
    case 5:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
      glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
      break;
    default:  // 2 and anything unknown multiply
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      break;
  }
}

// Binds and sets up one texture layer on the active unit, its coordinates and its texture matrix.
void ApplyTextureLayer(TTexture& texture, GLuint name, int frame, const TSurface& surface,
                       bool buffers) {
  const int flags = texture.flags;
  const bool cube = (flags & TTexture::kCubeMap) != 0;
  const bool sphere = (flags & TTexture::kSphereMap) != 0;

  glEnable(GL_TEXTURE_2D);
  // A cube-map name cannot be bound to the 2D target (GL refuses it), and the cube map outranks
  // the 2D target on its unit anyway; the 2D filters and wrapping only concern 2D textures.
  if (!cube) glBindTexture(GL_TEXTURE_2D, name);

  if (flags & TTexture::kMasked) {
    glEnable(GL_ALPHA_TEST);
  } else {
    glDisable(GL_ALPHA_TEST);
  }

  const int sampling = flags & (TTexture::kMipmapped | TTexture::kClampU | TTexture::kClampV);
  if (!cube && texture.SamplingFlagsChanged(frame, sampling)) {
    if (flags & TTexture::kMipmapped) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (flags & TTexture::kClampU) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (flags & TTexture::kClampV) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  }

  if (sphere) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
  } else {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
  }

  if (cube) {
    glEnable(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    if (texture.cube_mode == 1 || texture.cube_mode == 2) {
      const GLint mode = texture.cube_mode == 1 ? GL_REFLECTION_MAP : GL_NORMAL_MAP;
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
    }
  } else {
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_R);
  }

  ApplyTextureEnvironment(texture.blend);

  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  const bool second_set = texture.coords != 0;
  if (buffers) {
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, surface.vbo_id[second_set ? 2 : 1]);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  } else {
    glTexCoordPointer(2, GL_FLOAT, 0,
                      second_set ? surface.vert_tex_coords1.data() : surface.vert_tex_coords0.data());
  }

  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  if (texture.u_pos != 0.0f || texture.v_pos != 0.0f) glTranslatef(texture.u_pos, texture.v_pos, 0.0f);
  if (texture.angle != 0.0f) glRotatef(texture.angle, 0.0f, 0.0f, 1.0f);
  if (texture.u_scale != 0.0f || texture.v_scale != 0.0f) glScalef(texture.u_scale, texture.v_scale, 1.0f);
  if (sphere) glScalef(1.0f, -1.0f, -1.0f);
  if (cube) {
    glScalef(1.0f, -1.0f, -1.0f);
    // Reflections are looked up in world space: undo the camera's view rotation.
    GLdouble view[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, view);
    GLdouble inverse_rotation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) inverse_rotation[row * 4 + column] = view[column * 4 + row];
    }
    glMultMatrixd(inverse_rotation);
  }
}

// Leaves units 0 .. layers - 1 with no texture, no generated coordinates, an identity texture
// matrix and no texture-coordinate array, so no later draw reads this surface's pointers.
void ResetTextureUnits(int layers) {
  for (int unit = 0; unit < layers; ++unit) {
    SelectUnit(unit);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
}

}  // namespace

// Leaves GL as the last surface set it (blending, depth mask and test, blend function, colour
// material, shade model, culling, alpha test, material, light-model ambient, array pointers and
// buffer bindings, the matrix mode GL_TEXTURE after a textured surface and the last layer's texture
// unit); fog as it was before the mesh. Every texture unit it used is switched off again, with no
// texture-coordinate array left enabled. The next mesh sets everything again before it draws.
int TMesh::Update() {
  const bool fog_was_on = glIsEnabled(GL_FOG) == GL_TRUE;
  glDisable(GL_ALPHA_TEST);
  if (order != 0) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }

  // Blending is decided per mesh, and once one surface needs it every later one does: the list
  // order already draws opaque surfaces first.
  const size_t first_blended = FirstBlendedSurface();

  const bool buffer_calls = BuffersAvailable();
  const bool vbo_allowed = TGlobal::vbo_enabled == 1 && buffer_calls;
  const int unit_limit = UsableTextureUnits();
  const TMatrix& draw_matrix = IsSprite() ? mat_sp : mat;

  auto animated_it = anim_surf_list.begin();
  size_t index = 0;
  for (const auto& surface_ptr : *surf_list) {
    TSurface& surface = *surface_ptr;
    TSurface* animated = nullptr;
    if (animated_it != anim_surf_list.end()) animated = (animated_it++)->get();
    const int surface_blend = index >= first_blended ? 1 : 0;
    ++index;

    const bool use_buffers = vbo_allowed && surface.no_tris >= kVboMinTriangles;
    if (!use_buffers && surface.vbo_id[0] != 0) surface.FreeVBO();
    if (!SurfaceDrawable(surface)) continue;
    if (!AnimatedCoversBase(animated, surface)) animated = nullptr;
    const bool animated_positions = anim_render != 0 && animated != nullptr;

    if (use_buffers) {
      RefreshBuffers(surface);
      // Drawing from the animated positions needs their buffer even when the animation stopped.
      if (animated != nullptr && (anim != 0 || animated_positions)) RefreshAnimatedBuffer(*animated);
    }

    const TBrush& surface_brush = surface.brush;
    const float red = brush.red * surface_brush.red;
    const float green = brush.green * surface_brush.green;
    const float blue = brush.blue * surface_brush.blue;
    const float alpha = brush.alpha * surface_brush.alpha - fade_alpha;
    float shine = brush.shine != 0.0f ? brush.shine : surface_brush.shine;
    if (shine != 0.0f && surface_brush.shine != 0.0f) shine *= surface_brush.shine;
    const int blend = brush.blend != 0 ? brush.blend : surface_brush.blend;
    const int fx = brush.fx | surface_brush.fx;

    if (surface_blend == 1) {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
    switch (blend) {
      case 0:
      case 1:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case 2:
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        break;
      case 3:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
      default:
        break;
    }

    GLfloat ambient[4] = {TGlobal::ambient_red, TGlobal::ambient_green, TGlobal::ambient_blue, 1.0f};
    if (fx & 1) ambient[0] = ambient[1] = ambient[2] = 1.0f;
    if (fx & 2) {
      glEnable(GL_COLOR_MATERIAL);
    } else {
      glDisable(GL_COLOR_MATERIAL);
    }
    glShadeModel((fx & 4) ? GL_FLAT : GL_SMOOTH);
    // Fog off for one surface must not carry over to the next surface of the same mesh.
    if (fx & 8) {
      glDisable(GL_FOG);
    } else if (fog_was_on) {
      glEnable(GL_FOG);
    }
    if (fx & 16) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
    }

    if (use_buffers) {
      const TSurface& positions = animated_positions ? *animated : surface;
      glBindBufferARB(GL_ARRAY_BUFFER_ARB, positions.vbo_id[0]);
      glVertexPointer(3, GL_FLOAT, 0, nullptr);
      glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, surface.vbo_id[5]);
      glBindBufferARB(GL_ARRAY_BUFFER_ARB, surface.vbo_id[3]);
      glNormalPointer(GL_FLOAT, 0, nullptr);
      glBindBufferARB(GL_ARRAY_BUFFER_ARB, surface.vbo_id[4]);
      glColorPointer(4, GL_FLOAT, 0, nullptr);
    } else {
      if (buffer_calls) {
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
      }
      const TSurface& positions = animated_positions ? *animated : surface;
      glVertexPointer(3, GL_FLOAT, 0, positions.vert_coords.data());
      glColorPointer(4, GL_FLOAT, 0, surface.vert_col.data());
      glNormalPointer(GL_FLOAT, 0, surface.vert_norm.data());
    }

    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    const GLfloat colour[4] = {red, green, blue, alpha};
    const GLfloat specular[4] = {shine, shine, shine, shine};
    glMaterialfv(GL_FRONT, GL_AMBIENT, colour);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 100.0f);

    const int layers = std::min(std::max(brush.no_texs, surface_brush.no_texs), unit_limit);
    for (int layer = 0; layer < layers; ++layer) {
      GLuint name = 0;
      int frame = 0;
      TTexture* texture = LayerTexture(brush, surface_brush, layer, name, frame);
      if (texture == nullptr) continue;
      SelectUnit(layer);
      ApplyTextureLayer(*texture, name, frame, surface, use_buffers);
    }

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(draw_matrix.Data());
    const GLsizei corners = static_cast<GLsizei>(surface.no_tris) * 3;
    glDrawElements(GL_TRIANGLES, corners, GL_UNSIGNED_SHORT, use_buffers ? nullptr : surface.tris.data());
    glPopMatrix();

    ResetTextureUnits(layers);
  }

  if (fog_was_on) glEnable(GL_FOG);
  return 0;
}
