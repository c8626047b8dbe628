// TCamera: the entity that renders, with its viewport, clearing, projection, fog, recorded GL
// matrices and the frustum planes used for culling.
#pragma once

#include <memory>

#include "engine/entity.h"

class TCamera : public TEntity {
 public:
  int vx = 0;  // viewport left, window pixels
  int vy = 0;  // viewport bottom, window pixels from the bottom of the window (GL's convention)
  int vwidth = 0;
  int vheight = 0;
  float cls_r = 0.0f, cls_g = 0.0f, cls_b = 0.0f;  // 0 .. 1
  int cls_color = 1;    // only 1 means on
  int cls_zbuffer = 1;  // only 1 means on
  float range_near = 1.0f;
  float range_far = 1000.0f;
  float zoom = 1.0f;  // 1 gives a 90 degree horizontal field of view
  int proj_mode = 1;  // 0 none, 1 perspective, 2 orthographic
  int fog_mode = 0;   // above 0: linear fog
  float fog_r = 0.0f, fog_g = 0.0f, fog_b = 0.0f;  // 0 .. 1
  float fog_range_near = 1.0f;
  float fog_range_far = 1000.0f;

  // What GL held after the last Update that could render; projection and picking read these.
  double mod_mat[16] = {};
  double proj_mat[16] = {};
  int viewport[4] = {};
  // Rows: 0 right, 1 left, 2 bottom, 3 top, 4 far, 5 near; each (a, b, c) of unit length.
  float frustum[6][4] = {};
  // 1 while the recorded matrices and planes come from an Update that could render. A camera
  // without graphics, with a viewport of no area or with a degenerate projection never gets
  // there, and nothing is drawn, projected or culled in through it.
  int view_ready = 0;

  // Results of the last CameraProject.
  static inline float projected_x = 0.0f;
  static inline float projected_y = 0.0f;
  static inline float projected_z = 0.0f;

  // --- Entity overrides -------------------------------------------------------------------------
  // A copy of the camera and its subtree under parent, in entity_list and camera_list once each.
  std::shared_ptr<TEntity> CopyEntity(TEntity* parent) override;
  // Sets up GL for this camera's pass. 0 when the pass can be drawn; -1 when it cannot (graphics
  // closed, a viewport of no area, a projection that would be infinite or degenerate): then GL
  // is left untouched and the caller must draw nothing through this camera.
  int Update() override;
  int FreeEntity() override;
  // The order also decides when the camera renders: it re-enters camera_list at its new place.
  int EntityOrder(int new_order) override;

  // --- Creation and settings --------------------------------------------------------------------
  // A new camera under parent (null for a root) covering the whole screen.
  static std::shared_ptr<TCamera> CreateCamera(TEntity* parent);
  // y is measured from the top of the window; vy keeps GL's bottom-up convention.
  int CameraViewport(int x, int y, int width, int height);
  int CameraClsColor(float red, float green, float blue);  // 0 .. 255
  int CameraClsMode(int color, int zbuffer);
  int CameraRange(float near_distance, float far_distance);
  int CameraZoom(float new_zoom);
  int CameraProjMode(int mode);
  int CameraFogMode(int mode);
  int CameraFogColor(float red, float green, float blue);  // 0 .. 255
  int CameraFogRange(float near_distance, float far_distance);

  // --- Projection and culling -------------------------------------------------------------------
  // Projects a scene point with the matrices of the last render; the results are pixels from the
  // viewport's top-left corner (y down) and the 0 .. 1 depth. All three are 0 when the camera has
  // not rendered or the point cannot be projected.
  int CameraProject(float x, float y, float z);
  // The nearest pickable entity under window pixel (x, y), y down; null on a miss.
  TEntity* CameraPick(float x, float y) const;
  static float ProjectedX() { return projected_x; }
  static float ProjectedY() { return projected_y; }
  static float ProjectedZ() { return projected_z; }
  // Brings a mesh's bounds up to date first, then EntityInFrustum.
  float EntityInView(TEntity* entity) const;
  // Recomputes the planes from GL's current projection and model-view matrices.
  int ExtractFrustum();
  // 0 when the entity's bounding sphere is outside the frustum (or the camera has no usable
  // view); otherwise the distance of its centre from the near plane plus its radius. The sphere
  // is the global position and |cull_radius|; for a mesh, the centre of its cached bounds and
  // |cull_radius| times the largest global scale by magnitude, so a mirrored mesh keeps its size.
  float EntityInFrustum(const TEntity* entity) const;

  // Accumulation-buffer projections: pixdx/pixdy shift the image by a fraction of a pixel,
  // eyedx/eyedy move the eye for depth of field focused at focus.
  int accPerspective(float fovy, float aspect, float near_distance, float far_distance, float pixdx,
                     float pixdy, float eyedx, float eyedy, float focus);
  int accFrustum(float left, float right, float bottom, float top, float near_distance,
                 float far_distance, float pixdx, float pixdy, float eyedx, float eyedy, float focus);

  // Helpers of Update, public for tests: the vertical field of view in degrees for the current
  // viewport and zoom, and whether the viewport and projection can render at all.
  double FieldOfViewY() const;
  bool CanRender() const;
};
