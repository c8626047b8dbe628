// TGlobal's world clearing: every entity, the collision pairs, the last pick and the texture cache.
#include "engine/global.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/engine_state.h"
#include "engine/entity.h"
#include "engine/light.h"
#include "engine/pick.h"
#include "engine/texture.h"

namespace {

// Entity and every descendant, which its FreeEntity frees with it.
void CollectSubtree(const TEntity* entity, std::unordered_set<const TEntity*>& out) {
  out.insert(entity);
  for (const auto& child : entity->child_list) {
    if (child) CollectSubtree(child.get(), out);
  }
}

void FreeAllEntities() {
  // Freeing an entity takes it and its subtree out of the lists, so walk a copy and skip whatever
  // an earlier parent already freed: each entity is freed exactly once.
  const std::vector<std::shared_ptr<TEntity>> snapshot(entity_list.begin(), entity_list.end());
  std::unordered_set<const TEntity*> freed;
  freed.reserve(snapshot.size());
  for (const auto& entity : snapshot) {
    if (!entity || freed.count(entity.get()) != 0) continue;
    CollectSubtree(entity.get(), freed);
    entity->FreeEntity();
  }
  // Slots are handed out by count, and every light is gone.
  TLight::lights_used = 0;
  TLight::light_cursor = 0;
}

void FreeAllTextures() {
  // FreeTexture removes the texture from texture_list.
  const std::vector<std::shared_ptr<TTexture>> snapshot(texture_list.begin(), texture_list.end());
  for (const auto& texture : snapshot) {
    if (texture) texture->FreeTexture();
  }
}

}  // namespace

int TGlobal::ClearWorld(int entities, int brushes, int textures) {
  (void)brushes;  // brushes are values held by their owners: nothing to free
  if (entities != 0) {
    FreeAllEntities();
    ClearCollisions();
    pick_list.clear();
    TPick::picked_ent.reset();
    TPick::picked_surf.reset();
  }
  if (textures != 0) FreeAllTextures();
  return 0;
}

int TGlobal::ClearCollisions() {
  pair_list.clear();
  return 0;
}
