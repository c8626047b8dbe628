// TPivot: the engine's empty entity, a node with a placement and children but nothing to draw.
#pragma once

#include <memory>

#include "engine/entity.h"

class TPivot : public TEntity {
 public:
  // A new pivot under parent (null for a root), in entity_list, with its matrix built.
  static std::shared_ptr<TPivot> CreatePivot(TEntity* parent);

  // A copy of the pivot and its subtree under parent; visible even when this one is hidden.
  std::shared_ptr<TEntity> CopyEntity(TEntity* parent) override;
  // A pivot is never drawn.
  int Update() override { return 0; }
  int FreeEntity() override { return TEntity::FreeEntity(); }
};
