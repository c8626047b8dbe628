// Engine module state: definitions of the shared lists and tables and their once-only set-up.
#include "engine/engine_state.h"

namespace {

// Base of the light slot values: InitEngineModule gives slot i the value kGlLight0 + i, so slot 3
// holds kGlLight0 + 3.
constexpr int kGlLight0 = 0x4000;

bool engine_module_ready = false;

}  // namespace

TList<TEntity> entity_list;
TList<TCamera> camera_list;
TList<TLight> light_list;
TList<TTexture> texture_list;
TList<TTextureFilter> filter_list;
TList<TEntity> pick_list;
TList<TCollisionPair> pair_list;
constinit std::array<std::unique_ptr<TList<TEntity>>, kCollisionTypeCount> type_lists{};
constinit int light_slots[kLightSlotCount] = {};
constinit float jitter[kJitterPassCount][2] = {};

void InitEngineModule() {
  // Later calls return here, so tables filled after the first call are not reset.
  if (engine_module_ready) return;
  engine_module_ready = true;
  for (auto& row : jitter) row[0] = row[1] = 0.0f;
  for (int i = 0; i < kLightSlotCount; ++i) light_slots[i] = kGlLight0 + i;
  // Every collision type starts without a list; one is made when an entity first takes that type.
  for (auto& list : type_lists) list.reset();
}

bool EngineModuleReady() { return engine_module_ready; }
