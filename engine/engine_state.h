// Engine module state: the shared object lists and tables, created once by InitEngineModule.
#pragma once

#include <array>
#include <list>
#include <memory>

class TEntity;
class TCamera;
class TLight;
class TTexture;
class TTextureFilter;
class TCollisionPair;

// The one container convention of the engine: lists own their objects through shared pointers.
template <class T>
using TList = std::list<std::shared_ptr<T>>;

// Takes item out of list, wherever (and however often) it appears.
template <class T, class U>
void RemoveFromList(TList<T>& list, const U* item) {
  list.remove_if([item](const std::shared_ptr<T>& entry) { return entry.get() == item; });
}

inline constexpr int kCollisionTypeCount = 100;
inline constexpr int kLightSlotCount = 8;
inline constexpr int kJitterPassCount = 16;

// No static initialiser anywhere may touch these: the lists are ordinary globals of
// engine_state.cpp, usable once InitEngineModule has run.
extern TList<TEntity> entity_list;  // every live entity, in order position
extern TList<TCamera> camera_list;  // every camera, in order position
extern TList<TLight> light_list;
extern TList<TTexture> texture_list;  // the texture cache
extern TList<TTextureFilter> filter_list;
extern TList<TEntity> pick_list;  // entities with a pick mode
extern TList<TCollisionPair> pair_list;
// Entities per collision type 0 .. 99; a type's list is made the first time an entity takes it.
extern std::array<std::unique_ptr<TList<TEntity>>, kCollisionTypeCount> type_lists;
// GL_LIGHT0 .. GL_LIGHT7.
extern int light_slots[kLightSlotCount];
// Sub-pixel (x, y) offset of each anti-aliasing pass.
extern float jitter[kJitterPassCount][2];

// Runs once per program before any engine object is made; later calls return at once.
void InitEngineModule();
// True once InitEngineModule has run.
bool EngineModuleReady();
