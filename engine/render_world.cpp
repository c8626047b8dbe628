// TGlobal's render loop: every visible camera, anti-aliased passes, per-camera culling, fading,
// drawing order and camera-facing sprites.
#include "engine/global.h"

#include <algorithm>
#include <iterator>

#include <GL/glew.h>

#include "engine/camera.h"
#include "engine/draw_state.h"
#include "engine/engine_state.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/sprite.h"
#include "engine/surface.h"
#include "platform/graphics.h"

namespace {

// Drawing groups, in the order they are drawn.
enum RenderGroup { kPositiveOrder = 0, kOpaque = 1, kTransparent = 2, kNegativeOrder = 3 };

RenderGroup GroupOf(const TMesh& mesh) {
  if (mesh.order > 0) return kPositiveOrder;
  if (mesh.order < 0) return kNegativeOrder;
  return mesh.alpha_order > 0.0f ? kTransparent : kOpaque;
}

struct RenderEntry {
  TMesh* mesh;
  int group;
  // Larger first: the order, or the squared distance of a transparent mesh. A double holds every
  // int exactly, so orders beyond float precision still sort apart.
  double key;
  int index;  // position in entity_list
};

// True when a is drawn before b. A total order, so the result never depends on the sort.
bool DrawnBefore(const RenderEntry& a, const RenderEntry& b) {
  if (a.group != b.group) return a.group < b.group;
  if (a.key != b.key) return a.key > b.key;
  // Ties: newer first among positive orders and opaque meshes, older first otherwise.
  if (a.group == kPositiveOrder || a.group == kOpaque) return a.index > b.index;
  return a.index < b.index;
}

// Kept between frames so that a steady scene sorts without allocating.
std::vector<RenderEntry> sort_entries;
std::vector<TMesh*> render_list;

// With a thousand cards the entities no longer stay in the cache from one frame to the next, and
// each is read three times a frame (culling, sprites, drawing): the loops ask for the entities a
// few steps ahead, which measured about 0.08 of the frame's main-thread time at 1,000 cards.
constexpr int kPrefetchDistance = 4;

// Asks for every cache line of an object. A prefetch never faults, so asking for a sprite's size
// of a smaller entity is harmless.
void Prefetch(const void* object, size_t bytes = sizeof(TSprite)) {
  const char* start = static_cast<const char*>(object);
  for (size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(start + offset);
}

void PrefetchSurfaces(const TMesh& mesh) {
  if (mesh.surf_list == nullptr) return;
  for (const auto& surface : *mesh.surf_list) Prefetch(surface.get(), sizeof(TSurface));
}

void RenderVisibleCameras() {
  for (const auto& camera : camera_list) {
    if (camera && camera->Hidden() != 1) TGlobal::RenderCamera(camera.get());
  }
}

bool AccumulationUsable() {
  if (!platform::GraphicsOpen() || !platform::GraphicsHasAccumBuffer()) return false;
  GLint red_bits = 0;
  glGetIntegerv(GL_ACCUM_RED_BITS, &red_bits);
  return red_bits > 0;
}

// The scissor box also limits accumulation operations, and it is left at the last camera's
// viewport: turn it off so that clearing and returning cover the whole window.
class ScissorOff {
 public:
  ScissorOff() : was_on_(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE) { glDisable(GL_SCISSOR_TEST); }
  ~ScissorOff() {
    if (was_on_) glEnable(GL_SCISSOR_TEST);
  }
  ScissorOff(const ScissorOff&) = delete;
  ScissorOff& operator=(const ScissorOff&) = delete;

 private:
  bool was_on_;
};

void ClearAccumulation() {
  ScissorOff scissor;
  glClear(GL_ACCUM_BUFFER_BIT);
}

void AddToAccumulation(float share) {
  ScissorOff scissor;
  glAccum(GL_ACCUM, share);
}

void ReturnAccumulation() {
  ScissorOff scissor;
  glAccum(GL_RETURN, 1.0f);
  glFlush();
}

}  // namespace

int TGlobal::RenderWorld() {
  if (aa_enabled != 0) return RenderWorldAA();
  RenderVisibleCameras();
  return 0;
}

int TGlobal::RenderWorldAA() {
  const int passes = std::min(aa_passes, kJitterPassCount);
  // Without an accumulation buffer (or passes) glAccum fails and the frame would come out black:
  // draw it once, unshifted, instead.
  if (passes < 1 || !AccumulationUsable()) {
    aa_pass = 0;
    RenderVisibleCameras();
    return 0;
  }
  ClearAccumulation();
  const float share = 1.0f / static_cast<float>(passes);
  for (aa_pass = 0; aa_pass < passes; ++aa_pass) {
    RenderVisibleCameras();
    AddToAccumulation(share);
  }
  aa_pass = 0;
  ReturnAccumulation();
  return 0;
}

int TGlobal::RenderWorldDoF() {
  if (!AccumulationUsable()) {
    RenderVisibleCameras();
    return 0;
  }
  ClearAccumulation();
  for (float pass = 0.0f; pass < 8.0f; pass += 1.0f) {
    RenderVisibleCameras();
    AddToAccumulation(0.125f);
  }
  ReturnAccumulation();
  return 0;
}

int TGlobal::RenderCamera(TCamera* camera) {
  if (camera == nullptr) return 0;
  if (camera->Update() != 0) return 0;  // no usable view: nothing may be drawn through it

  for (const auto& light : light_list) {
    if (light) light->Update();
  }

  render_list.clear();
  auto ahead = entity_list.begin();
  for (int k = 0; k < kPrefetchDistance && ahead != entity_list.end(); ++k) Prefetch((ahead++)->get());
  for (const auto& entity : entity_list) {
    if (ahead != entity_list.end()) Prefetch((ahead++)->get());
    TMesh* mesh = TMesh::Cast(entity.get());
    if (mesh == nullptr) continue;
    if (mesh->Hidden() == 1 || mesh->brush.alpha == 0.0f) continue;
    mesh->GetBounds();
    // Written as "at least 1" rather than a cast to int, which is undefined for NaN or huge values;
    // the result is the same for every finite value.
    const float in_view = camera->EntityInFrustum(mesh);
    if (!(in_view >= 1.0f)) continue;
    if (mesh->auto_fade == 1) AutoFade(camera, mesh);
    mesh->alpha_order = mesh->Alpha() ? camera->EntityDistanceSquared(mesh) : 0.0f;
    render_list.push_back(mesh);
  }
  SortRenderList(render_list);
  UpdateSprites(camera, render_list);
  // One pass: each mesh sends only the state that differs from the mesh before it.
  draw_state::BeginPass();
  for (size_t n = 0; n < render_list.size(); ++n) {
    if (n + kPrefetchDistance < render_list.size()) Prefetch(render_list[n + kPrefetchDistance]);
    if (n + 1 < render_list.size()) PrefetchSurfaces(*render_list[n + 1]);
    render_list[n]->Update();
  }
  draw_state::EndPass();
  render_list.clear();
  return 0;
}

int TGlobal::AutoFade(TCamera* camera, TMesh* mesh) {
  if (camera == nullptr || mesh == nullptr) return 0;
  const float distance = camera->EntityDistance(mesh);
  if (distance > mesh->fade_near && distance < mesh->fade_far) {
    mesh->fade_alpha = (distance - mesh->fade_near) / (mesh->fade_far - mesh->fade_near);
  } else if (distance <= mesh->fade_near) {
    mesh->fade_alpha = 0.0f;
  } else {
    mesh->fade_alpha = 1.0f;
  }
  return 0;
}

void TGlobal::SortRenderList(std::vector<TMesh*>& meshes) {
  sort_entries.clear();
  int index = 0;
  for (TMesh* mesh : meshes) {
    if (mesh == nullptr) continue;
    const RenderGroup group = GroupOf(*mesh);
    // A NaN distance fails "> 0" in GroupOf, so every key here is ordered.
    double key = 0.0;
    if (group == kPositiveOrder || group == kNegativeOrder) key = mesh->order;
    if (group == kTransparent) key = mesh->alpha_order;
    sort_entries.push_back({mesh, group, key, index++});
  }
  std::sort(sort_entries.begin(), sort_entries.end(), DrawnBefore);
  meshes.clear();
  for (const RenderEntry& entry : sort_entries) meshes.push_back(entry.mesh);
}

int TGlobal::RenderListAdd(TMesh* mesh, std::list<TMesh*>& list) {
  if (mesh == nullptr) return 0;
  const RenderGroup group = GroupOf(*mesh);
  auto position = list.begin();
  switch (group) {
    case kPositiveOrder:
      // Before the first mesh of this order or lower: a newcomer precedes its equals.
      while (position != list.end() && (*position)->order > mesh->order) ++position;
      break;
    case kOpaque:
      // Before the first mesh of order 0 or below: a newcomer precedes the earlier opaque meshes.
      while (position != list.end() && (*position)->order > 0) ++position;
      break;
    case kTransparent:
    case kNegativeOrder:
      // From the back, step over everything that is drawn after this mesh; equals stay in front.
      position = list.end();
      while (position != list.begin()) {
        const TMesh& before = **std::prev(position);
        const RenderGroup before_group = GroupOf(before);
        bool drawn_after = false;
        if (group == kNegativeOrder) {
          drawn_after = before_group == kNegativeOrder && before.order < mesh->order;
        } else {
          drawn_after = before_group == kNegativeOrder ||
                        (before_group == kTransparent && before.alpha_order < mesh->alpha_order);
        }
        if (!drawn_after) break;
        --position;
      }
      break;
  }
  list.insert(position, mesh);
  return 0;
}

int TGlobal::UpdateSprites(TCamera* camera, const std::vector<TMesh*>& list) {
  if (camera == nullptr) return 0;
  for (TMesh* mesh : list) {
    TSprite* sprite = TSprite::Cast(mesh);
    if (sprite == nullptr) continue;
    const bool scaled = sprite->scale_x != 1.0f || sprite->scale_y != 1.0f;
    if (sprite->view_mode == TSprite::kFreeViewMode) {
      sprite->mat_sp.Overwrite(sprite->mat);
      if (scaled) sprite->mat_sp.Scale(sprite->scale_x, sprite->scale_y, 1.0f);
      continue;
    }
    // Faces the camera: the camera's rotation at the sprite's own position. mat keeps it until the
    // sprite's next matrix update.
    const float x = sprite->mat[3][0], y = sprite->mat[3][1], z = sprite->mat[3][2];
    sprite->mat.Overwrite(camera->mat);
    sprite->mat[3][0] = x, sprite->mat[3][1] = y, sprite->mat[3][2] = z;
    sprite->mat_sp.Overwrite(sprite->mat);
    if (sprite->angle != 0.0f) sprite->mat_sp.RotateRoll(sprite->angle);
    if (scaled) sprite->mat_sp.Scale(sprite->scale_x, sprite->scale_y, 1.0f);
    if (sprite->handle_x != 0.0f || sprite->handle_y != 0.0f) {
      sprite->mat_sp.Translate(-sprite->handle_x, -sprite->handle_y, 0.0f);
    }
  }
  return 0;
}
