// TCamera's pass set-up in GL (viewport, clear, fog, jittered projection, view), point
// projection, frustum planes and the sphere test used for culling.
#include "engine/camera.h"

#include <algorithm>
#include <cmath>

#include <GL/glew.h>
#include <GL/glu.h>

#include "engine/degrees.h"
#include "engine/global.h"
#include "engine/mesh.h"
#include "platform/graphics.h"

namespace {

struct Extents {
  double left, right, bottom, top;
};

// Near-plane extents of a symmetric perspective view.
Extents PerspectiveExtents(double fovy, double aspect, double near_distance) {
  const double half = fovy / 2.0;
  const double top = near_distance / (CosDeg(half) / SinDeg(half));
  const double right = top * aspect;
  return {-right, right, -top, top};
}

bool Finite(double value) { return std::isfinite(value); }

// Whether GL would accept these values for the mode and give a finite, invertible projection.
bool ProjectionUsable(int mode, const Extents& e, double near_distance, double far_distance) {
  if (mode != 1 && mode != 2) return true;  // the identity
  if (!Finite(e.left) || !Finite(e.right) || !Finite(e.bottom) || !Finite(e.top)) return false;
  if (!Finite(near_distance) || !Finite(far_distance)) return false;
  if (e.left == e.right || e.bottom == e.top || near_distance == far_distance) return false;
  if (mode == 1 && (near_distance <= 0.0 || far_distance <= 0.0)) return false;
  return true;
}

}  // namespace

double TCamera::FieldOfViewY() const {
  // Float division as the view has always been sized; double only for the trigonometry.
  const float aspect = static_cast<float>(vwidth) / static_cast<float>(vheight);
  return 2.0 * AtanDeg(1.0 / (double(aspect) * zoom));
}

bool TCamera::CanRender() const {
  if (!platform::GraphicsOpen()) return false;
  // A viewport without area makes the aspect ratio 0, infinite or NaN, and GL refuses it.
  if (vwidth <= 0 || vheight <= 0) return false;
  if (!Finite(zoom) || zoom == 0.0f) return false;
  const double aspect = static_cast<float>(vwidth) / static_cast<float>(vheight);
  const Extents e = PerspectiveExtents(FieldOfViewY(), aspect, range_near);
  return ProjectionUsable(proj_mode, e, range_near, range_far);
}

int TCamera::Update() {
  if (!CanRender()) {
    view_ready = 0;
    return -1;
  }
  glViewport(vx, vy, vwidth, vheight);
  // The scissor test is on while rendering, so clears stay inside the viewport.
  glScissor(vx, vy, vwidth, vheight);
  glClearColor(cls_r, cls_g, cls_b, 1.0f);

  if (cls_color == 1 && cls_zbuffer == 1) {
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (cls_color == 1) {
    glClear(GL_COLOR_BUFFER_BIT);
  } else if (cls_zbuffer == 1) {
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
  }

  if (fog_mode > 0) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, fog_range_near);
    glFogf(GL_FOG_END, fog_range_far);
    // Fixed-function fog ignores the alpha of its colour.
    const GLfloat colour[4] = {fog_r, fog_g, fog_b, 1.0f};
    glFogfv(GL_FOG_COLOR, colour);
  } else {
    glDisable(GL_FOG);
  }

  const float aspect = static_cast<float>(vwidth) / static_cast<float>(vheight);
  float jitter_x = 0.0f, jitter_y = 0.0f;
  if (TGlobal::aa_enabled != 0 && TGlobal::aa_pass >= 0 && TGlobal::aa_pass < kJitterPassCount) {
    jitter_x = jitter[TGlobal::aa_pass][0];
    jitter_y = jitter[TGlobal::aa_pass][1];
  }
  accPerspective(static_cast<float>(FieldOfViewY()), aspect, range_near, range_far, jitter_x, jitter_y,
                 0.0f, 0.0f, 1.0f);

  // The view replaces the eye translation that accFrustum left in the model-view matrix.
  glLoadMatrixf(mat.Inverse().Data());

  glGetDoublev(GL_MODELVIEW_MATRIX, mod_mat);
  glGetDoublev(GL_PROJECTION_MATRIX, proj_mat);
  glGetIntegerv(GL_VIEWPORT, viewport);
  ExtractFrustum();
  view_ready = 1;
  return 0;
}

int TCamera::accPerspective(float fovy, float aspect, float near_distance, float far_distance, float pixdx,
                            float pixdy, float eyedx, float eyedy, float focus) {
  const Extents e = PerspectiveExtents(fovy, aspect, near_distance);
  return accFrustum(static_cast<float>(e.left), static_cast<float>(e.right), static_cast<float>(e.bottom),
                    static_cast<float>(e.top), near_distance, far_distance, pixdx, pixdy, eyedx, eyedy, focus);
}

int TCamera::accFrustum(float left, float right, float bottom, float top, float near_distance,
                        float far_distance, float pixdx, float pixdy, float eyedx, float eyedy, float focus) {
  if (!platform::GraphicsOpen()) return 0;
  // Pixel offsets are fractions of the viewport Update has just set; without a viewport size or
  // a focus distance the offsets would be infinite, so those terms count as 0.
  double dx = 0.0, dy = 0.0;
  if (vwidth > 0) dx -= double(pixdx) * (double(right) - left) / vwidth;
  if (vheight > 0) dy -= double(pixdy) * (double(top) - bottom) / vheight;
  if (focus != 0.0f) {
    dx -= double(eyedx) * near_distance / focus;
    dy -= double(eyedy) * near_distance / focus;
  }

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const Extents shifted{left + dx, right + dx, bottom + dy, top + dy};
  // Values GL would refuse leave the identity, as an unknown mode does.
  if (ProjectionUsable(proj_mode, shifted, near_distance, far_distance)) {
    if (proj_mode == 1) {
      glFrustum(shifted.left, shifted.right, shifted.bottom, shifted.top, near_distance, far_distance);
    } else if (proj_mode == 2) {
      glOrtho(shifted.left, shifted.right, shifted.bottom, shifted.top, near_distance, far_distance);
    }
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(-eyedx, -eyedy, 0.0f);
  return 0;
}

int TCamera::CameraProject(float x, float y, float z) {
  projected_x = projected_y = projected_z = 0.0f;
  if (view_ready == 0) return 0;
  double wx = 0.0, wy = 0.0, wz = 0.0;
  // GL space has z negated.
  if (gluProject(x, y, -double(z), mod_mat, proj_mat, viewport, &wx, &wy, &wz) != GL_TRUE) return 0;
  const double px_from_left = wx - vx;
  const double py_from_top = double(vy + vheight) - wy;
  if (!Finite(px_from_left) || !Finite(py_from_top) || !Finite(wz)) return 0;
  projected_x = static_cast<float>(px_from_left);
  projected_y = static_cast<float>(py_from_top);
  projected_z = static_cast<float>(wz);
  return 0;
}

int TCamera::ExtractFrustum() {
  if (!platform::GraphicsOpen()) return 0;
  float proj[16];
  float modl[16];
  glGetFloatv(GL_PROJECTION_MATRIX, proj);
  glGetFloatv(GL_MODELVIEW_MATRIX, modl);

  float clip[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      clip[4 * i + j] = modl[4 * i] * proj[j] + modl[4 * i + 1] * proj[4 + j] + modl[4 * i + 2] * proj[8 + j] +
                        modl[4 * i + 3] * proj[12 + j];
    }
  }
  // Column offset and sign of each plane, added to column 3: right, left, bottom, top, far, near.
  constexpr int kColumn[6] = {0, 0, 1, 1, 2, 2};
  constexpr float kSign[6] = {-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
  for (int k = 0; k < 6; ++k) {
    for (int m = 0; m < 4; ++m) frustum[k][m] = clip[4 * m + 3] + kSign[k] * clip[4 * m + kColumn[k]];
    const double length = std::sqrt(double(frustum[k][0]) * frustum[k][0] + double(frustum[k][1]) * frustum[k][1] +
                                    double(frustum[k][2]) * frustum[k][2]);
    for (int m = 0; m < 4; ++m) {
      // A plane without a normal cannot be normalised; it is left empty rather than NaN.
      frustum[k][m] = (length > 0.0 && Finite(length)) ? static_cast<float>(frustum[k][m] / length) : 0.0f;
    }
  }
  return 0;
}

float TCamera::EntityInView(TEntity* entity) const {
  if (auto* mesh = TMesh::Cast(entity)) mesh->GetBounds();
  return EntityInFrustum(entity);
}

float TCamera::EntityInFrustum(const TEntity* entity) const {
  if (entity == nullptr || view_ready == 0) return 0.0f;
  float cx = entity->EntityX(1);
  float cy = entity->EntityY(1);
  float cz = entity->EntityZ(1);
  float radius = std::fabs(entity->cull_radius);
  if (const auto* mesh = TMesh::Cast(entity)) {
    TEntity::TFormPoint(mesh->min_x + (mesh->max_x - mesh->min_x) / 2.0f,
                        mesh->min_y + (mesh->max_y - mesh->min_y) / 2.0f,
                        mesh->min_z + (mesh->max_z - mesh->min_z) / 2.0f, mesh, nullptr);
    cx = TEntity::TFormedX();
    cy = TEntity::TFormedY();
    cz = TEntity::TFormedZ();
    // By magnitude: a negative scale mirrors the mesh without shrinking it.
    radius *= std::max({std::fabs(mesh->EntityScaleX(1)), std::fabs(mesh->EntityScaleY(1)),
                        std::fabs(mesh->EntityScaleZ(1))});
  }
  if (!Finite(cx) || !Finite(cy) || !Finite(cz) || !Finite(radius)) return 0.0f;

  float d = 0.0f;
  for (int k = 0; k < 6; ++k) {
    // Scene z is negated in GL space.
    d = frustum[k][0] * cx + frustum[k][1] * cy + frustum[k][2] * -cz + frustum[k][3];
    if (d <= -radius) return 0.0f;
  }
  return d + radius;
}
