// TGlobal: the engine's world-wide settings (screen, ambient light, buffer objects, anti-aliasing).
#pragma once

#include <list>
#include <vector>

class TCamera;
class TMesh;

// Constant-initialised, so they hold their start values before any code runs.
class TGlobal {
public:
  static inline int screen_width = 0;
  static inline int screen_height = 0;
  static inline int screen_depth = 0;  // 0 means a window
  static inline int screen_mode = 0;
  static inline int screen_rate = 0;
  // Ambient colour, 0 .. 1 per channel.
  static inline float ambient_red = 0.5f;
  static inline float ambient_green = 0.5f;
  static inline float ambient_blue = 0.5f;
  static inline int vbo_enabled = 0;  // 1 when the GL offers vertex buffer objects
  static inline int aa_enabled = 0;
  static inline int aa_passes = 0;  // accumulation passes
  static inline int aa_pass = 0;    // pass being rendered; 0 outside anti-aliased rendering

  // Opens the graphics (mode 0 or 1 full screen at depth, 0 counting as 16; any other mode a window)
  // with back, depth and accumulation buffers, then sets up GL. Returns 0.
  static int Graphics3D(int width, int height, int depth, int mode, int rate);
  // Accumulation-buffer anti-aliasing with 2, 3, 4, 5, 6, 8, 9, 12 or 16 passes (1 counts as 2);
  // 0 turns it off, any other count turns it off with 0 passes. Returns 0.
  static int AntiAlias(int samples);
  static int Wireframe(int enable);
  // Colour channels 0 .. 255.
  static int AmbientLight(float red, float green, float blue);
  // The GL set-up after the graphics open; leaves one saved copy of the 2D drawing state on the
  // stacks for TOvix2D::BeginPlen2D.
  static int GraphicsInit();
  static int EnableStates();

  // --- Rendering (render_world.cpp) -------------------------------------------------------------
  // Renders every camera of camera_list that is not hidden, in list order (anti-aliased through
  // the accumulation buffer while aa_enabled is set). Returns 0.
  static int RenderWorld();
  static int RenderWorldAA();
  // Eight unshifted passes averaged in the accumulation buffer.
  static int RenderWorldDoF();
  // Sets up the camera and the lights, then culls, sorts and draws every visible mesh through it.
  // A camera that cannot render draws nothing.
  static int RenderCamera(TCamera* camera);
  // fade_alpha from the camera's distance: 0 up to fade_near, 1 from fade_far, linear between.
  static int AutoFade(TCamera* camera, TMesh* mesh);
  // Inserts mesh where the drawing order puts it (see SortRenderList); the renderer itself sorts.
  static int RenderListAdd(TMesh* mesh, std::list<TMesh*>& list);
  // Puts meshes (given in entity_list order, alpha_order set) into drawing order: positive orders
  // from the highest, newer before older on a tie; then opaque meshes of order 0, newer first;
  // then transparent meshes of order 0 from far to near, older first on a tie; then negative
  // orders from -1 downward, older first on a tie.
  static void SortRenderList(std::vector<TMesh*>& meshes);
  // Builds mat_sp of every sprite in the list; camera-facing sprites take the camera's rotation.
  static int UpdateSprites(TCamera* camera, const std::vector<TMesh*>& list);

  // --- Clearing (clear_world.cpp) ---------------------------------------------------------------
  // entities non-zero frees every entity, the collision pairs and the last pick; textures non-zero
  // frees every cached texture; brushes has no effect. Returns 0.
  static int ClearWorld(int entities, int brushes, int textures);
  // Forgets every registered collision pair.
  static int ClearCollisions();

  // --- Collision pairs (collision_update.cpp) -----------------------------------------------------
  // Entities of src_type are swept against those of dest_type by method (1 sphere, 2 polygons,
  // 3 box) and answered by response (1 stop, 2 slide, 3 slide in x and z); a pair already
  // registered for the two types takes the new method and response. Returns 0.
  static int Collisions(int src_type, int dest_type, int method, int response);

  // --- World step (world_update.cpp) --------------------------------------------------------------
  // The collision update, then one step of every playing animation, each advanced by its own
  // speed times speed (the collisions do not take it). Returns 0.
  static int UpdateWorld(float speed);

  // Helpers of the calls above, public for TOvix2D and tests.
  // Colour depth after the mode rule: 0 means a window.
  static int ScreenDepthFor(int depth, int mode);
  // The light-model, depth, hint and alpha-test settings that close GraphicsInit and EndPlen2D.
  static void ApplyRenderSettings();
};
