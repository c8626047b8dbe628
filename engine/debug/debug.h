// TDebug: an on-screen inspector driven by the numeric keypad that selects one entity of a
// hierarchy, marks it in the 3D view and prints its position, surface, brush or camera page.
#pragma once

#include <memory>
#include <string>

class TCamera;
class TEntity;
class TMesh;
class TSurface;

// Keypad keys (the platform's key codes): + and - step through the hierarchy, / and * through the
// selected mesh's surfaces, 0 shows or hides the markers, 1 .. 5 choose the page.
//
// Text goes to window pixels through TOvix2D::Text, so the caller brackets DebugEntity and
// DebugWorld with BeginPlen2D and EndPlen2D. Numbers read as ints in decimal and floats with 9
// significant digits and the decimal point kept; page 1 shows a float strictly between -0.0001 and
// 0.0001 as 0.
class TDebug {
 public:
  static inline int debug_index = 0;    // the selection's number in the hierarchy; 0 is the root
  static inline int debug_surface = 0;  // the selected surface of a mesh, from 1; 0 for no mesh
  static inline int debug_page = 1;     // 1 .. 5; 4 and 5 are the same camera page
  static inline int debug_markers = 1;  // 1 shows the sphere and the surface copy

  // The markers: a red sphere round the selection as camera culling sees it, and a red copy of the
  // selected surface drawn over everything. The engine's lists own them and these only watch, so
  // markers that ClearWorld (or FreeEntity) freed are gone at the next call and made again.
  static inline std::weak_ptr<TMesh> debug_sphere;
  static inline std::weak_ptr<TMesh> debug_mesh;
  static inline std::weak_ptr<TSurface> debug_mesh_surface;

  // Where key presses come from and text goes; null means the platform's key-hit query and
  // TOvix2D::Text. Tests put their own in.
  using KeyHitFunction = int (*)(int key_code);
  using TextFunction = void (*)(int x, int y, const std::string& text);
  static inline KeyHitFunction key_hit = nullptr;
  static inline TextFunction text = nullptr;

  // Counts every entity and, apart, the cameras, lights, pivots, meshes (sprites among them),
  // sprites and bones. Returns 0.
  static int DebugWorld();
  // One frame of the inspector over root's hierarchy: reads the keys, updates the markers, prints
  // the selection's line and page. Returns the selected entity; null for a null root. The camera
  // (may be null) projects the "X" and "O" markers and fills the camera page. Colours of the
  // scene's entities are never touched.
  static TEntity* DebugEntity(TEntity* root, TCamera* camera);

  static int UpdateBoundingSphere(TEntity* entity);
  // Copies the surface, in world coordinates and with its own triangles, into the marker mesh.
  static int UpdateSurface(TEntity* entity, const TSurface* surface);
  // "X" at the centre of a mesh's bounds (meshes only) and "O" at the entity's global position.
  static int UpdateMarker(TEntity* entity, TCamera* camera);

  static int EntityInfo1(const TEntity* entity);
  static int EntityInfo2(const TEntity* entity, const TSurface* surface);
  static int EntityInfo3(const TEntity* entity, const TSurface* surface);
  static int EntityInfo4(TEntity* entity, const TCamera* camera);
};
