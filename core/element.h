// The picture element: one picture card with its destination, motion, fade, scale, stay countdown
// and links to the pictures stacked with it.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"
#include "platform/pixmap.h"

// Ownership: sets, pools, menus and the fade list hold elements by shared_ptr; the stack links
// (childElement, parentElement) are plain pointers, because the pool that owns a stack's elements
// outlives the links and Free clears them.
class TElement {
 public:
  std::shared_ptr<TSprite> sprite;
  std::shared_ptr<TPivot> destination;  // null for a background element
  float changeTime = 0.0f;              // ms still to stay at the destination
  float pitchStart = 0.0f, yawStart = 0.0f, rollStart = 0.0f;
  float lastMoveSpeed = 0.0f;
  float stepDistance = 0.0f;
  int64_t vramsize = 0;  // texture bytes of this picture
  TElement* childElement = nullptr;
  TElement* parentElement = nullptr;
  int active = 0;
  float alpha = 1.0f;
  float alphaChange = 0.0f;
  float scale = 1.0f;
  float targetScale = 1.0f;
  float scaleChange = 0.0f;
  int background = 0;

  // 1 on success, 0 (logged "failed to create element") when no card could be made.
  int init(const platform::PixmapRef& pixmap, const std::string& name, int background);
  int AtDestination() const;
  int Update(float delta, int snap);
  int UpdateStepValues(int wrap);
  int ChildCount() const;
  int ParentCount() const;
  TElement* TopParentElement();
  TElement* StackContainsObject(const TEntity* entity);
  int MakeActive(EntityRef camera, TElement* parent, int tier);
  int ExposeAsChild(int recurse);
  int MakeInactive(TElement* caller);
  int MakeActiveTiered(int tier);
  int Free(int recurse);
};

int InitElements();
float WrapAngle(float angle);
float ChildScaleRatio(const TElement& child, const TElement& parent);
