// TMesh::Update: draws one mesh with fixed-function OpenGL (brushes, blending, effects, texture
// layers, vertex buffers or client arrays).
#include "engine/mesh.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <GL/glew.h>

#include "engine/draw_state.h"
#include "engine/global.h"
#include "engine/shared_quad.h"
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

// Where a surface's arrays come from for one draw.
enum class ArraySource { kClient, kOwnBuffers, kSharedQuad };

// Sets up one texture layer on its unit: texture, sampling, generated coordinates, environment,
// coordinates and texture matrix, each sent only when it differs from what the unit holds.
void ApplyTextureLayer(int unit, TTexture& texture, GLuint name, int frame, const TSurface& surface,
                       ArraySource arrays) {
  const int flags = texture.flags;
  const bool cube = (flags & TTexture::kCubeMap) != 0;
  const bool sphere = (flags & TTexture::kSphereMap) != 0;

  draw_state::SelectUnit(unit);
  draw_state::Texture2D(true);
  // A cube-map name cannot be bound to the 2D target (GL refuses it), and the cube map outranks
  // the 2D target on its unit anyway; the 2D filters and wrapping only concern 2D textures.
  if (!cube) draw_state::BindTexture2D(name);

  draw_state::Enable(draw_state::kAlphaTest, (flags & TTexture::kMasked) != 0);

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
  }
  if (cube) {
    draw_state::CubeMap(true);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    draw_state::TexGen(true, true, true);
    if (texture.cube_mode == 1 || texture.cube_mode == 2) {
      const GLint mode = texture.cube_mode == 1 ? GL_REFLECTION_MAP : GL_NORMAL_MAP;
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
    }
  } else {
    draw_state::CubeMap(false);
    draw_state::TexGen(sphere, sphere, false);
  }

  draw_state::TextureEnvironment(texture.blend);

  draw_state::TexCoordArray(true);
  const int set = texture.coords != 0 ? 1 : 0;
  switch (arrays) {
    case ArraySource::kSharedQuad:
      shared_quad::BindTexCoords(unit, set);
      break;
    case ArraySource::kOwnBuffers:
      draw_state::BindArrayBuffer(surface.vbo_id[set != 0 ? 2 : 1]);
      glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
      draw_state::SetTexCoordSource(unit, nullptr);
      break;
    case ArraySource::kClient:
      glTexCoordPointer(2, GL_FLOAT, 0, set != 0 ? surface.vert_tex_coords1.data() : surface.vert_tex_coords0.data());
      draw_state::SetTexCoordSource(unit, nullptr);
      break;
  }

  // A scale of 1 by 1 is the identity: a plain picture leaves the unit's identity matrix alone.
  const bool moved = texture.u_pos != 0.0f || texture.v_pos != 0.0f;
  const bool scaled = (texture.u_scale != 0.0f || texture.v_scale != 0.0f) &&
                      !(texture.u_scale == 1.0f && texture.v_scale == 1.0f);
  if (!moved && !scaled && texture.angle == 0.0f && !sphere && !cube) {
    draw_state::IdentityTextureMatrix();
    return;
  }
  draw_state::MatrixMode(GL_TEXTURE);
  glLoadIdentity();
  if (moved) glTranslatef(texture.u_pos, texture.v_pos, 0.0f);
  if (texture.angle != 0.0f) glRotatef(texture.angle, 0.0f, 0.0f, 1.0f);
  if (scaled) glScalef(texture.u_scale, texture.v_scale, 1.0f);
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
  draw_state::TextureMatrixChanged();
}

}  // namespace

// Inside a render pass the mesh sends only the settings that differ from the mesh drawn before it
// (draw_state.h); on its own it is a pass of one. Either way GL is left as the last surface set it
// (blending, depth mask and test, blend function, colour material, shade model, culling, alpha
// test, material, light-model ambient, array pointers), except what ending a pass puts back: fog
// as before, every used texture unit off with an identity matrix and no coordinate array, unit 0
// and the model-view matrix selected, no buffer bound.
int TMesh::Update() {
  const bool own_pass = !draw_state::InPass();
  if (own_pass) draw_state::BeginPass();
  const bool fog_on = draw_state::PassFog();
  draw_state::Enable(draw_state::kAlphaTest, false);
  draw_state::Enable(draw_state::kDepthTest, order == 0);
  draw_state::DepthMask(order == 0);

  // Blending is decided per mesh, and once one surface needs it every later one does: the list
  // order already draws opaque surfaces first.
  const size_t first_blended = FirstBlendedSurface();

  const bool buffer_calls = BuffersAvailable();
  const bool vbo_allowed = TGlobal::vbo_enabled == 1 && buffer_calls;
  const TMatrix& draw_matrix = IsSprite() ? mat_sp : mat;

  auto animated_it = anim_surf_list.begin();
  size_t index = 0;
  for (const auto& surface_ptr : *surf_list) {
    TSurface& surface = *surface_ptr;
    TSurface* animated = nullptr;
    if (animated_it != anim_surf_list.end()) animated = (animated_it++)->get();
    const bool surface_blend = index >= first_blended;
    ++index;

    const bool use_buffers = vbo_allowed && surface.no_tris >= kVboMinTriangles;
    if (!use_buffers && surface.vbo_id[0] != 0) {
      surface.FreeVBO();
      draw_state::ForgetBuffers();  // a deleted buffer that was bound is bound no more
    }
    if (!AnimatedCoversBase(animated, surface)) animated = nullptr;
    const bool animated_positions = anim_render != 0 && animated != nullptr;
    const bool shared = vbo_allowed && !use_buffers && !animated_positions && shared_quad::Holds(surface);
    if (!shared && !SurfaceDrawable(surface)) continue;

    if (use_buffers) {
      RefreshBuffers(surface);
      // Drawing from the animated positions needs their buffer even when the animation stopped.
      if (animated != nullptr && (anim != 0 || animated_positions)) RefreshAnimatedBuffer(*animated);
      draw_state::ForgetBuffers();
    }

    const TBrush& surface_brush = surface.brush;
    const float alpha = brush.alpha * surface_brush.alpha - fade_alpha;
    const GLfloat colour[4] = {brush.red * surface_brush.red, brush.green * surface_brush.green,
                               brush.blue * surface_brush.blue, alpha};
    float shine = brush.shine != 0.0f ? brush.shine : surface_brush.shine;
    if (shine != 0.0f && surface_brush.shine != 0.0f) shine *= surface_brush.shine;
    const int blend = brush.blend != 0 ? brush.blend : surface_brush.blend;
    const int fx = brush.fx | surface_brush.fx;

    draw_state::Enable(draw_state::kBlend, surface_blend);
    draw_state::DepthMask(!surface_blend);
    switch (blend) {
      case 0:
      case 1:
        draw_state::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case 2:
        draw_state::BlendFunc(GL_DST_COLOR, GL_ZERO);
        break;
      case 3:
        draw_state::BlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
      default:
        break;
    }

    GLfloat ambient[4] = {TGlobal::ambient_red, TGlobal::ambient_green, TGlobal::ambient_blue, 1.0f};
    if (fx & 1) ambient[0] = ambient[1] = ambient[2] = 1.0f;
    draw_state::Enable(draw_state::kColorMaterial, (fx & 2) != 0);
    draw_state::ShadeModel((fx & 4) ? GL_FLAT : GL_SMOOTH);
    // Fog off for one surface must not carry over to the next surface of the same mesh.
    draw_state::Enable(draw_state::kFog, fog_on && (fx & 8) == 0);
    draw_state::Enable(draw_state::kCullFace, (fx & 16) == 0);

    ArraySource arrays = ArraySource::kClient;
    const TSurface& positions = animated_positions ? *animated : surface;
    if (shared && shared_quad::BindArrays()) {
      arrays = ArraySource::kSharedQuad;
    } else if (use_buffers) {
      arrays = ArraySource::kOwnBuffers;
      draw_state::BindArrayBuffer(positions.vbo_id[0]);
      glVertexPointer(3, GL_FLOAT, 0, nullptr);
      draw_state::BindElementBuffer(surface.vbo_id[5]);
      draw_state::BindArrayBuffer(surface.vbo_id[3]);
      glNormalPointer(GL_FLOAT, 0, nullptr);
      draw_state::BindArrayBuffer(surface.vbo_id[4]);
      glColorPointer(4, GL_FLOAT, 0, nullptr);
      draw_state::SetVertexSource(nullptr);
    } else {
      if (shared && !SurfaceDrawable(surface)) continue;  // no shared buffer after all
      if (buffer_calls) {
        draw_state::BindArrayBuffer(0);
        draw_state::BindElementBuffer(0);
      }
      glVertexPointer(3, GL_FLOAT, 0, positions.vert_coords.data());
      glColorPointer(4, GL_FLOAT, 0, surface.vert_col.data());
      glNormalPointer(GL_FLOAT, 0, surface.vert_norm.data());
      draw_state::SetVertexSource(nullptr);
    }

    draw_state::LightModelAmbient(ambient);
    draw_state::Material(colour, shine);

    // Every unit this surface does not texture is switched off, including units a surface drawn
    // before it used.
    const int layers = std::min(std::max(brush.no_texs, surface_brush.no_texs), TBrush::kMaxLayers);
    const int units = std::max(layers, draw_state::UnitsMaybeOn());
    for (int unit = 0; unit < units; ++unit) {
      GLuint name = 0;
      int frame = 0;
      TTexture* texture = unit < layers ? LayerTexture(brush, surface_brush, unit, name, frame) : nullptr;
      if (texture != nullptr && unit < draw_state::UsableUnits()) {
        ApplyTextureLayer(unit, *texture, name, frame, surface, arrays);
      } else {
        draw_state::SwitchOffUnit(unit);
      }
    }

    draw_state::MatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(draw_matrix.Data());
    if (arrays == ArraySource::kSharedQuad) {
      glDrawElements(GL_TRIANGLES, shared_quad::kCorners, GL_UNSIGNED_SHORT, nullptr);
    } else {
      const GLsizei corners = static_cast<GLsizei>(surface.no_tris) * 3;
      glDrawElements(GL_TRIANGLES, corners, GL_UNSIGNED_SHORT,
                     arrays == ArraySource::kOwnBuffers ? nullptr : surface.tris.data());
    }
    glPopMatrix();
  }

  if (own_pass) draw_state::EndPass();
  return 0;
}
