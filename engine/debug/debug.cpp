// The debug inspector: key handling, the markers in the 3D view, and the text pages.
#include "engine/debug/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/camera.h"
#include "engine/engine_state.h"
#include "engine/entity.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/ovix2d.h"
#include "engine/pivot.h"
#include "engine/primitives.h"
#include "engine/sprite.h"
#include "engine/surface.h"
#include "engine/texture.h"
#include "platform/input.h"

namespace {

// Key codes as the platform's key-hit query reads them. DebugEntity adds a page number 1 .. 5 to
// kKeypad0 to get that page's key, so 97 selects page 1 and 101 selects page 5.
constexpr int kKeypad0 = 96;  // keypad 1 .. 5 follow it
constexpr int kKeypadMultiply = 106;
constexpr int kKeypadPlus = 107;
constexpr int kKeypadMinus = 109;
constexpr int kKeypadDivide = 111;
constexpr int kPages = 5;
// BrushLines shows layers 0 .. 3 only, in 60-pixel blocks from y 240, so the last line of layer 3
// lands at 240 + 180 + 40 = 460.
constexpr int kShownTextureLayers = 4;
// Segment count handed to CreateSphere for the bounding-sphere marker.
constexpr int kSphereSegments = 16;

// A positive result counts as a hit. A function set in TDebug::key_hit replaces the platform query
// for every key the inspector reads.
bool Hit(int key_code) {
  return (TDebug::key_hit != nullptr ? TDebug::key_hit(key_code) : platform::KeyHit(key_code)) > 0;
}

// Every line the inspector prints, the "X" and "O" markers included, goes through here, so a
// function set in TDebug::text sees all of its output.
void Print(int x, int y, const std::string& line) {
  if (TDebug::text != nullptr) {
    TDebug::text(x, y, line);
  } else {
    TOvix2D::Text(x, y, line);
  }
}

std::string Number(int value) { return std::to_string(value); }

std::string Number(float value) {
  char text[48];
  std::snprintf(text, sizeof text, "%#.9g", static_cast<double>(value));
  return text;
}

// Page 1 hides rounding noise around zero.
float NearZeroAsZero(float value) { return value > -0.0001f && value < 0.0001f ? 0.0f : value; }

// A projected pixel as an int, truncated; a value that does not fit (a point at the eye) is held at
// the int limits instead of overflowing.
int Pixel(float value) {
  // Converting a NaN to int is undefined, so it is drawn at 0.
  if (std::isnan(value)) return 0;
  // INT_MAX rounds up to 2^31 as a float, and 2^31 itself does not fit in an int, so the test must
  // be >=. For example, 3e9 gives INT_MAX.
  if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  // -2^31 is exact as a float and does fit, so <= returns the same value the cast would.
  if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// ProjectedX and ProjectedY are read back from TCamera's static results right after CameraProject,
// so no other projection may run between the two calls.
void ProjectText(TCamera& camera, float x, float y, float z, const char* mark) {
  camera.CameraProject(x, y, z);
  Print(Pixel(TCamera::ProjectedX()), Pixel(TCamera::ProjectedY()), mark);
}

// The centre of a mesh's bounds in world coordinates, into TEntity's tformed values.
void BoundsCentreToWorld(TMesh& mesh) {
  // GetBounds refreshes min and max before they are read. The centre is min plus half the extent,
  // so x from -2 to 6 gives 2.
  mesh.GetBounds();
  TEntity::TFormPoint(mesh.min_x + (mesh.max_x - mesh.min_x) / 2.0f, mesh.min_y + (mesh.max_y - mesh.min_y) / 2.0f,
                      mesh.min_z + (mesh.max_z - mesh.min_z) / 2.0f, &mesh, nullptr);
}

// Prints one brush as a column at x: seven lines from y 100 in steps of 20, then three lines for
// each present texture layer. An empty layer leaves its 60-pixel block blank, and the gap is not
// closed.
void BrushLines(int x, const TBrush& brush) {
  Print(x, 100, "Name: " + brush.name);
  Print(x, 120, "Red: " + Number(brush.red));
  Print(x, 140, "Green: " + Number(brush.green));
  Print(x, 160, "Blue: " + Number(brush.blue));
  Print(x, 180, "Alpha: " + Number(brush.alpha));
  Print(x, 200, "Blend: " + Number(brush.blend));
  Print(x, 220, "FX: " + Number(brush.fx));
  for (int layer = 0; layer < kShownTextureLayers; ++layer) {
    const TTexture* texture = brush.tex[layer].get();
    if (texture == nullptr) continue;
    const std::string label = "Tex" + Number(layer);
    const int y = 240 + 60 * layer;
    Print(x, y, label + " Name: " + texture->file);
    Print(x, y + 20, label + " Flags: " + Number(texture->flags));
    Print(x, y + 40, label + " Blend: " + Number(texture->blend));
  }
}

}  // namespace

// Each class test is a separate dynamic_cast, so an entity counts under every class it derives
// from. Bones are found by class_name rather than by type. Null entries are skipped and are not
// counted as entities.
int TDebug::DebugWorld() {
  int entities = 0, cameras = 0, lights = 0, pivots = 0, meshes = 0, sprites = 0, bones = 0;
  for (const auto& entity : entity_list) {
    if (entity == nullptr) continue;
    ++entities;
    cameras += dynamic_cast<const TCamera*>(entity.get()) != nullptr ? 1 : 0;
    lights += dynamic_cast<const TLight*>(entity.get()) != nullptr ? 1 : 0;
    pivots += dynamic_cast<const TPivot*>(entity.get()) != nullptr ? 1 : 0;
    meshes += dynamic_cast<const TMesh*>(entity.get()) != nullptr ? 1 : 0;
    sprites += dynamic_cast<const TSprite*>(entity.get()) != nullptr ? 1 : 0;
    bones += entity->class_name == "Bone" ? 1 : 0;
  }
  Print(0, 120, "Entities: " + Number(entities));
  Print(0, 140, "Cameras: " + Number(cameras));
  Print(0, 160, "Lights: " + Number(lights));
  Print(0, 180, "Pivots: " + Number(pivots));
  Print(0, 200, "Meshes: " + Number(meshes));
  Print(0, 220, "Sprites: " + Number(sprites));
  Print(0, 240, "Bones: " + Number(bones));
  return 0;
}

TEntity* TDebug::DebugEntity(TEntity* root, TCamera* camera) {
  if (root == nullptr) return nullptr;

  // The keys adjust the index before the clamp, so pressing past either end holds it at 0 or at
  // the hierarchy count.
  if (Hit(kKeypadPlus)) ++debug_index;
  if (Hit(kKeypadMinus)) --debug_index;
  const int hierarchy = TEntity::CountAllChildren(root, 0);
  debug_index = std::clamp(debug_index, 0, hierarchy);
  int visited = 0;
  TEntity* selected = root->GetChildFromAll(debug_index, visited);
  // When nothing is found at the index, the root is shown instead.
  if (selected == nullptr) selected = root;

  const TSurface* surface = nullptr;
  if (auto* mesh = dynamic_cast<TMesh*>(selected)) {
    if (Hit(kKeypadDivide)) --debug_surface;
    if (Hit(kKeypadMultiply)) ++debug_surface;
    // Clamped to 1 .. CountSurfaces: 5 on a 3-surface mesh becomes 3, and 0 becomes 1. The outer
    // max applies last, so a mesh with no surfaces still asks GetSurface for surface 1.
    debug_surface = std::max(1, std::min(debug_surface, mesh->CountSurfaces()));
    surface = mesh->GetSurface(debug_surface);
  } else {
    // 0 marks that there is no surface. The next mesh selected is clamped back up to at least 1.
    debug_surface = 0;
  }
  // Read before the markers are updated, so keypad 0 hides or shows them in the same frame.
  if (Hit(kKeypad0)) debug_markers = debug_markers == 0 ? 1 : 0;

  // The markers run before the page text. UpdateMarker prints its "X" and "O" through the same
  // output as the pages.
  UpdateBoundingSphere(selected);
  UpdateSurface(selected, surface);
  UpdateMarker(selected, camera);

  // Keys are checked from 1 to 5, so when two page keys hit in one frame, the higher page wins.
  for (int page = 1; page <= kPages; ++page) {
    if (Hit(kKeypad0 + page)) debug_page = page;
  }
  Print(0, 0,
        "Entity: " + Number(debug_index) + "/" + Number(hierarchy) + ". Name: " + selected->name +
            ". Class: " + selected->class_name);
  switch (debug_page) {
    case 1:
      EntityInfo1(selected);
      break;
    case 2:
      EntityInfo2(selected, surface);
      break;
    case 3:
      EntityInfo3(selected, surface);
      break;
    case 4:
    case 5:
      EntityInfo4(selected, camera);
      break;
    // Any other page value shows only the header line.
    default:
      break;
  }
  return selected;
}

// The sphere is made once and made again only after its weak reference expires. When the markers
// are off or the selection is not a mesh, it is hidden rather than freed.
int TDebug::UpdateBoundingSphere(TEntity* entity) {
  std::shared_ptr<TMesh> sphere = debug_sphere.lock();
  if (sphere == nullptr) {
    sphere = CreateSphere(kSphereSegments, nullptr);
    sphere->EntityAlpha(0.25f);
    sphere->EntityColor(255.0f, 0.0f, 0.0f);
    debug_sphere = sphere;
  }
  auto* mesh = dynamic_cast<TMesh*>(entity);
  if (debug_markers == 0 || mesh == nullptr) {
    sphere->HideEntity();
    return 0;
  }
  sphere->ShowEntity();
  // The sphere that camera culling tests.
  mesh->GetBounds();
  float x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
  // Fills the centre and radius from the bounds just refreshed. The sphere is then placed at that
  // centre in global coordinates and scaled uniformly by the radius.
  mesh->BoundingSphereNew(x, y, z, radius);
  sphere->PositionEntity(x, y, z, 1);
  sphere->ScaleEntity(radius, radius, radius, 0);
  return 0;
}

// The marker mesh and its one surface are recovered from weak references. While both live, the
// copy is cleared and refilled on every call.
int TDebug::UpdateSurface(TEntity* entity, const TSurface* surface) {
  std::shared_ptr<TMesh> mesh = debug_mesh.lock();
  std::shared_ptr<TSurface> copy = debug_mesh_surface.lock();
  if (mesh == nullptr) {
    mesh = TMesh::CreateMesh(nullptr);
    mesh->EntityColor(255.0f, 0.0f, 0.0f);
    mesh->EntityAlpha(0.5f);
    mesh->EntityOrder(-99);  // drawn last, over everything
    debug_mesh = mesh;
    // A surface still watched from a former marker mesh would not belong to the new mesh, so it is
    // dropped and a fresh one is made below.
    copy.reset();
  }
  if (copy == nullptr) {
    mesh->CreateSurface(nullptr);
    // CreateSurface appends, so the new surface is the last one in the list.
    copy = mesh->surf_list->back();
    debug_mesh_surface = copy;
  } else {
    copy->ClearSurface(1, 1);
  }
  // The copy was already cleared above, so a hidden marker holds no stale triangles when it is
  // shown again.
  if (debug_markers == 0 || surface == nullptr || entity == nullptr) {
    mesh->HideEntity();
    return 0;
  }
  mesh->ShowEntity();
  // Every vertex once and the surface's own corners: a copy of three vertices per triangle would
  // run out of 16-bit corners on large surfaces.
  const int vertices = surface->CountVertices();
  // The copy is empty here, so its vertex v is the source's vertex v, and the triangle corners can
  // be copied unchanged.
  for (int v = 0; v < vertices; ++v) {
    TEntity::TFormPoint(surface->VertexX(v), surface->VertexY(v), surface->VertexZ(v), entity, nullptr);
    copy->AddVertex(TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ(), 0.0f, 0.0f, 0.0f);
  }
  for (int t = 0; t < surface->CountTriangles(); ++t) {
    const int c0 = surface->TriangleVertex(t, 0);
    const int c1 = surface->TriangleVertex(t, 1);
    const int c2 = surface->TriangleVertex(t, 2);
    // A corner past the vertices would keep the whole copy from being drawn.
    if (std::max({c0, c1, c2}) >= vertices) continue;
    copy->AddTriangle(c0, c1, c2);
  }
  mesh->PositionMesh(0.0f, 0.0f, 0.0f);
  return 0;
}

int TDebug::UpdateMarker(TEntity* entity, TCamera* camera) {
  if (camera == nullptr || entity == nullptr) return 0;
  // Only a mesh has bounds to mark.
  if (auto* mesh = dynamic_cast<TMesh*>(entity)) {
    // The TFormed values are read straight after BoundsCentreToWorld writes them, before any other
    // TFormPoint can overwrite them.
    BoundsCentreToWorld(*mesh);
    ProjectText(*camera, TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ(), "X");
  }
  // The global position is already in world coordinates.
  ProjectText(*camera, entity->EntityX(1), entity->EntityY(1), entity->EntityZ(1), "O");
  return 0;
}

int TDebug::EntityInfo1(const TEntity* entity) {
  if (entity == nullptr) return 0;
  static const char* const kLabels[] = {"X: ", "Y: ", "Z: ", "Pitch: ", "Yaw: ", "Roll: "};
  Print(0, 40, "1. Entity Position Info");
  const struct {
    const char* heading;
    int y, glob;
  } spaces[] = {{"Global:", 80, 1}, {"Local:", 240, 0}};
  for (const auto& space : spaces) {
    Print(0, space.y, space.heading);
    const float values[] = {entity->EntityX(space.glob),     entity->EntityY(space.glob),
                            entity->EntityZ(space.glob),     entity->EntityPitch(space.glob),
                            entity->EntityYaw(space.glob),   entity->EntityRoll(space.glob)};
    for (int i = 0; i < 6; ++i) Print(0, space.y + 20 + 20 * i, kLabels[i] + Number(NearZeroAsZero(values[i])));
  }
  // Screen x = 100 * row shows one row of mat, and screen y = 400 + 20 * column shows one column
  // index. So mat[3][0], mat[3][1] and mat[3][2] run down the rightmost column at x 300.
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      Print(100 * row, 400 + 20 * column, Number(NearZeroAsZero(entity->mat[row][column])));
    }
  }
  return 0;
}

int TDebug::EntityInfo2(const TEntity* entity, const TSurface* surface) {
  const auto* mesh = dynamic_cast<const TMesh*>(entity);
  if (mesh == nullptr) {
    // A non-mesh gets only this line, without the page title at y 40.
    Print(0, 80, "Entity is not a mesh!");
    return 0;
  }
  Print(0, 40, "2. Surface Info");
  if (surface == nullptr) {
    Print(0, 80, "No surface");
    return 0;
  }
  Print(0, 80, "Surface " + Number(debug_surface) + "/" + Number(mesh->CountSurfaces()));
  // Each count pairs the surface's own figure with the whole mesh's, for example "Vertices:
  // 24/96".
  Print(0, 100, "Vertices: " + Number(surface->CountVertices()) + "/" + Number(mesh->CountVertices()));
  Print(0, 120, "Triangles: " + Number(surface->CountTriangles()) + "/" + Number(mesh->CountTriangles()));
  Print(0, 160, "Alpha Enabled: " + Number(surface->alpha_enable));
  Print(0, 200, "Surf Vmin: " + Number(surface->vmin));
  Print(0, 220, "Surf Vmax: " + Number(surface->vmax));
  return 0;
}

// Entities and surfaces hold their brush as a value, so only a missing entity has "No brush".
int TDebug::EntityInfo3(const TEntity* entity, const TSurface* surface) {
  Print(0, 40, "3. Brush Info");
  if (surface == nullptr) {
    Print(0, 100, "No surface");
  } else {
    const auto* mesh = dynamic_cast<const TMesh*>(entity);
    // DebugEntity passes a surface only for a mesh, so 0 appears only when another caller passes a
    // surface with a non-mesh entity.
    const int surfaces = mesh != nullptr ? mesh->CountSurfaces() : 0;
    Print(0, 80, "Surface " + Number(debug_surface) + "/" + Number(surfaces) + " Brush:");
    BrushLines(0, surface->brush);
  }
  Print(200, 80, "Entity Brush:");
  if (entity != nullptr) {
    BrushLines(200, entity->brush);
  } else {
    Print(200, 100, "No brush");
  }
  return 0;
}

int TDebug::EntityInfo4(TEntity* entity, const TCamera* camera) {
  // The camera page keeps the brush page's number in its title.
  Print(0, 40, "3. Camera Info");
  // Only the camera is checked here; the entity goes to EntityInView as it was passed.
  if (camera == nullptr) {
    Print(0, 80, "Camera entity not specified!");
    return 0;
  }
  Print(0, 80, "EntityInView: " + Number(camera->EntityInView(entity)));
  return 0;
}
