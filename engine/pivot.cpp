// TPivot creation and copying.
#include "engine/pivot.h"

std::shared_ptr<TPivot> TPivot::CreatePivot(TEntity* parent) {
  auto pivot = std::make_shared<TPivot>();
  pivot->class_name = "Pivot";
  pivot->AttachNewEntity(parent);
  return pivot;
}

std::shared_ptr<TEntity> TPivot::CopyEntity(TEntity* parent) {
  // The copy is made as a TPivot, not a plain TEntity, so it keeps the pivot's overrides, such as
  // never being drawn.
  auto copy = std::make_shared<TPivot>();
  CopyEntityInto(*copy, parent);
  return copy;
}
