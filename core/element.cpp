// The picture element: a card that flies to its destination pivot, fades, scales, counts down its stay
// and carries the touched state of a stack of linked pictures.
#include "core/element.h"

#include <cmath>

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "core/log.h"
#include "core/picture_loading.h"
#include "core/progress_bar.h"

namespace {

// The fade clamps to these and AtDestination compares with the very same floats: a double 0.99 would
// never equal the float the clamp stored, and a background would never count as arrived.
constexpr float kMinAlpha = 0.0f;
constexpr float kMaxAlpha = 0.99f;

// A card without a sprite counts as scale 1, so the size arithmetic of a stack still gives a
// number for an element that was never built or was already freed.
float CardScaleX(const TElement& element) { return element.sprite ? element.sprite->scale_x : 1.0f; }
float CardScaleY(const TElement& element) { return element.sprite ? element.sprite->scale_y : 1.0f; }

}  // namespace

// Later calls return 0 at once. The engine, the camera paths, picture loading and the progress bar
// are initialised first, each once.
int InitElements() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  InitEngineModule();
  InitCameraPaths();
  InitPictureLoading();
  InitProgressBar();
  return 0;
}

// Non-finite angles give 0. Otherwise the result lies strictly between -360 and 360 with the
// input's sign: 370 gives 10, and -370 gives -10.
float WrapAngle(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  // fmod is exact and keeps the dividend's sign: the remainder of truncated division by 360.
  return std::fmod(angle, 360.0f);
}

// The factor that shrinks the child to fit inside the parent's card at the parent's targetScale.
// Height is checked first, and width only when the height fits. Example: parent scale_y 1 and
// targetScale 1, child scale_y 2, gives 0.5.
float ChildScaleRatio(const TElement& child, const TElement& parent) {
  const float fit = parent.targetScale;
  const float parentHeight = CardScaleY(parent) * fit;
  const float parentWidth = CardScaleX(parent) * fit;
  if (CardScaleY(child) > parentHeight) return parentHeight / CardScaleY(child);
  if (CardScaleX(child) > parentWidth) return parentWidth / CardScaleX(child);
  return 1.0f;
}

// Returns 1 and counts the element in ElementCount, or returns 0 with nothing counted when no
// sprite could be made. A background hangs on MainCamera and starts invisible. Any other card
// starts hidden and gets its own destination pivot to fly to.
int TElement::init(const platform::PixmapRef& pixmap, const std::string& name, int isBackground) {
  sprite = PixmapToSprite(pixmap, nullptr);
  if (!sprite) {
    WriteLogLine("failed to create element");
    return 0;
  }
  vramsize = LastSpriteVram;
  SpriteViewMode(sprite, TSprite::kFreeViewMode);
  NameEntity(sprite, name);
  background = isBackground;
  const float sx = sprite->scale_x;
  const float sy = sprite->scale_y;
  if (background != 0) {
    EntityParent(sprite, MainCamera, 1);
    alpha = 0.0f;
    EntityAlpha(sprite, 0.0f);
    // Keeps the picture's aspect at a fixed height of 500. Example: sx 1.5 and sy 1 give 750 by
    // 500.
    ScaleSprite(sprite, 500.0f * sx / sy, 500.0f);
    PositionEntity(sprite, 0.0f, 0.0f, ScreenFit * 250.0f, 0);
    EntityFX(sprite, 1);
  } else {
    destination = CreatePivot();
    HideEntity(sprite);
    EntityPickMode(sprite, 3, 1);
    // A pick box the size of the card (-sx..sx by -sy..sy), only 0.02 deep.
    EntityBox(sprite, -sx, -sy, -0.01f, 2.0f * sx, 2.0f * sy, 0.01f);
    EntityFX(sprite, 17);
  }
  ++ElementCount;
  return 1;
}

// A card has arrived when it is within 0.1 of its destination. A background has arrived once its
// fade has reached the clamp in its direction, or when it has no fade at all.
int TElement::AtDestination() const {
  if (background == 0) return EntityDistance(sprite, destination) < 0.1f ? 1 : 0;
  if (alphaChange < 0.0f && alpha == kMinAlpha) return 1;
  if (alphaChange > 0.0f && alpha == kMaxAlpha) return 1;
  return alphaChange == 0.0f ? 1 : 0;
}

int TElement::Update(float delta, int snap) {
  if (background == 0 && sprite && destination) {
    if (snap != 0) {
      PositionEntity(sprite, EntityX(destination), EntityY(destination), EntityZ(destination), 0);
      RotateEntity(sprite, EntityPitch(destination), EntityYaw(destination), EntityRoll(destination), 0);
    }
    const float dist = EntityDistance(sprite, destination);
    if (dist > 0.001f) {
      // The step is 5% of the remaining distance, capped at 1 and at the last step plus 5% plus
      // 0.02, so a card speeds up gradually. Example: dist 10 after a step of 0 gives 0.5, capped
      // to 0.02; the next cap is 0.041.
      float step = dist * 0.05f;
      const float bound = lastMoveSpeed + lastMoveSpeed * 0.05f + 0.02f;
      if (step > bound) step = bound;
      if (step > 1.0f) step = 1.0f;
      lastMoveSpeed = step;
      // Detached so that pointing and moving happen in world space, then hung back under the
      // destination's parent while keeping the world position (flag 1).
      EntityParent(sprite, nullptr, 1);
      PointEntity(sprite, destination, 0.0f);
      MoveEntity(sprite, 0.0f, 0.0f, step * delta);
      EntityParent(sprite, GetParent(destination), 1);
      // A leg begun on its destination has no length to measure progress by: count it as covered.
      const float frac = stepDistance > 0.0f ? 1.0f - dist / stepDistance : 1.0f;
      RotateEntity(sprite, pitchStart + frac * (EntityPitch(destination) - pitchStart),
                   yawStart + frac * (EntityYaw(destination) - yawStart),
                   rollStart + frac * (EntityRoll(destination) - rollStart), 0);
    }
  }

  // alphaChange is not cleared at the clamp; AtDestination relies on that to see which limit the
  // fade was heading for.
  if (alphaChange != 0.0f) {
    alpha += alphaChange * delta;
    if (alpha < kMinAlpha) alpha = kMinAlpha;
    if (alpha > kMaxAlpha) alpha = kMaxAlpha;
    EntityAlpha(sprite, alpha);
  }

  // The scale moves toward targetScale by scaleChange per unit of delta and stops exactly on it.
  // Example: from 0.5 to 1 at 0.005 with delta 1 takes 100 calls.
  if (scaleChange != 0.0f) {
    if (scale < targetScale) {
      scale += scaleChange * delta;
      if (scale >= targetScale) {
        scale = targetScale;
        scaleChange = 0.0f;
      }
    } else if (scale > targetScale) {
      scale -= scaleChange * delta;
      if (scale <= targetScale) {
        scale = targetScale;
        scaleChange = 0.0f;
      }
    }
    ScaleEntity(sprite, scale, scale, scale, 0);
  }

  // A child is updated only while the link points both ways.
  if (childElement != nullptr && childElement->parentElement == this) childElement->Update(delta, snap);

  // The stay counts down only after arrival, 60 units per unit of delta. It returns 1 on the call
  // that exhausts it and then zeroes it, so it fires once.
  if (changeTime > 0.0f && AtDestination() != 0) {
    changeTime -= delta * 60.0f;
    if (changeTime > 0.0f) return 0;
    changeTime = 0.0f;
    return 1;
  }
  return 0;
}

// Moves the sprite under the destination's parent, then turns it up to 20 times until its global
// angles are back within a summed 1 degree of what they were. It then records the leg's length and
// start angles for Update to interpolate from.
int TElement::UpdateStepValues(int wrap) {
  if (!sprite || !destination) return 0;
  const float gp = EntityPitch(sprite, 1);
  const float gy = EntityYaw(sprite, 1);
  const float gr = EntityRoll(sprite, 1);
  EntityParent(sprite, GetParent(destination), 1);
  for (int attempt = 0; attempt < 20; ++attempt) {
    const float dp = gp - EntityPitch(sprite, 1);
    const float dy = gy - EntityYaw(sprite, 1);
    const float dr = gr - EntityRoll(sprite, 1);
    if (std::fabs(dp) + std::fabs(dy) + std::fabs(dr) <= 1.0f) break;
    TurnEntity(sprite, dp, dy, dr, 0);
  }
  // Wrapping both ends keeps the interpolation from spinning whole turns. Example: a sprite at 10
  // and a destination at 730 both end at 10, so there is no turn.
  if (wrap != 0) {
    RotateEntity(sprite, WrapAngle(EntityPitch(sprite)), WrapAngle(EntityYaw(sprite)),
                 WrapAngle(EntityRoll(sprite)), 0);
    RotateEntity(destination, WrapAngle(EntityPitch(destination)), WrapAngle(EntityYaw(destination)),
                 WrapAngle(EntityRoll(destination)), 0);
  }
  stepDistance = EntityDistance(sprite, destination);
  pitchStart = EntityPitch(sprite);
  yawStart = EntityYaw(sprite);
  rollStart = EntityRoll(sprite);
  return 0;
}

int TElement::ChildCount() const {
  int count = 0;
  for (const TElement* child = childElement; child != nullptr; child = child->childElement) ++count;
  return count;
}

int TElement::ParentCount() const {
  int count = 0;
  for (const TElement* parent = parentElement; parent != nullptr; parent = parent->parentElement) ++count;
  return count;
}

TElement* TElement::TopParentElement() {
  TElement* top = this;
  while (top->parentElement != nullptr) top = top->parentElement;
  return top;
}

// Searches this element and its descendants. A null entity matches nothing, because sprites are
// checked for non-null first.
TElement* TElement::StackContainsObject(const TEntity* entity) {
  for (TElement* element = this; element != nullptr; element = element->childElement) {
    if (element->sprite && element->sprite.get() == entity) return element;
  }
  return nullptr;
}

// On a second touch, the stack is rearranged at deeper tiers instead of being activated again. The
// first touch shows the card and hooks it either onto the parent's card or in front of the camera.
int TElement::MakeActive(EntityRef camera, TElement* parent, int tier) {
  if (!sprite || !destination) return 0;
  if (active != 0) {
    WriteLogLine("Touched active " + EntityName(sprite));
    if (tier == 0 && childElement != nullptr) childElement->ExposeAsChild(1);
    if (parentElement == nullptr) {
      // The card spans x-sx to x+sx, so this puts its left edge at -1.7 in camera space.
      PositionEntity(destination, sprite->scale_x - 1.7f, 0.0f, 2.0f + 0.1f * static_cast<float>(tier), 0);
      UpdateStepValues(1);
    } else {
      // Puts the child's left edge 0.15 inside the parent's left edge, in the parent card's space.
      PositionEntity(destination, sprite->scale_x - CardScaleX(*parentElement) + 0.15f, 0.0f, -0.1f, 0);
      UpdateStepValues(1);
      parentElement->MakeActive(camera, nullptr, tier + 1);
    }
    return 0;
  }

  ShowEntity(sprite);
  EntityParent(sprite, nullptr, 1);
  parentElement = parent;
  if (parent != nullptr) {
    EntityParent(sprite, parent->sprite, 0);
    PositionEntity(sprite, 0.0f, 0.0f, 0.01f, 0);
    RotateEntity(sprite, 0.0f, 0.0f, 0.0f, 0);
    EntityFX(sprite, 1);
    EntityParent(destination, parent->sprite, 0);
    RotateEntity(destination, 0.0f, 0.0f, 0.0f, 0);
    ExposeAsChild(0);
    // A scale of exactly 1 means the card was never shrunk. It starts at the fit ratio and then
    // grows back to 1.
    if (scale == 1.0f) scale = ChildScaleRatio(*this, *parent);
    targetScale = 1.0f;
    scaleChange = 0.005f;
  } else {
    WriteLogLine("Touched " + EntityName(sprite));
    EntityParent(destination, camera, 1);
    PositionEntity(destination, sprite->scale_x - 1.7f, 0.0f, 2.0f, 0);
    RotateEntity(destination, 0.0f, 0.0f, 0.0f, 0);
    UpdateStepValues(1);
  }
  active = 1;
  EntityPickMode(sprite, 3, 1);
  // Activates the whole chain below, with each child hung on the element above it.
  if (childElement != nullptr) childElement->MakeActive(camera, this, 1);
  return 0;
}

// Places the destination beside the parent, edges touching. Example: parent sx 1 and child sx 0.5,
// both at targetScale 1, give x 1.5.
int TElement::ExposeAsChild(int recurse) {
  if (parentElement == nullptr || !destination) return 0;
  const TElement& parent = *parentElement;
  PositionEntity(destination, CardScaleX(parent) * parent.targetScale + CardScaleX(*this) * targetScale,
                 0.0f, 0.0f, 0);
  UpdateStepValues(1);
  if (recurse != 0 && childElement != nullptr) childElement->ExposeAsChild(1);
  return 0;
}

// A call without a caller on a child climbs to its parent, so the stack always goes inactive from
// its top. Children shrink back onto their parent at z 0.01 and stop taking picks.
int TElement::MakeInactive(TElement* caller) {
  if (parentElement != nullptr && caller == nullptr) {
    parentElement->MakeInactive(nullptr);
    return 0;
  }
  active = 0;
  changeTime = 0.0f;
  if (parentElement != nullptr) {
    targetScale = ChildScaleRatio(*this, *parentElement);
    scaleChange = 0.005f;
    EntityPickMode(sprite, 0, 1);
    PositionEntity(destination, 0.0f, 0.0f, 0.01f, 0);
    UpdateStepValues(1);
  }
  if (childElement != nullptr && childElement->active != 0) childElement->MakeInactive(this);
  return 0;
}

int TElement::MakeActiveTiered(int tier) {
  if (childElement == nullptr || !destination) return 0;
  const TElement& child = *childElement;
  const float x = EntityX(child.destination) - 0.25f * (CardScaleX(*this) + CardScaleX(child));
  PositionEntity(destination, x, 0.0f, 2.0f + 0.1f * static_cast<float>(tier), 0);
  UpdateStepValues(1);
  if (parentElement != nullptr) parentElement->MakeActiveTiered(tier + 1);
  return 0;
}

// Descendants are freed first when recurse is set. ElementCount drops only when a sprite exists,
// matching the count taken in init.
int TElement::Free(int recurse) {
  if (recurse != 0 && childElement != nullptr) childElement->Free(1);
  // The links are plain pointers: unhook the neighbours too, so neither keeps pointing at an element
  // whose owner may drop it next.
  if (childElement != nullptr && childElement->parentElement == this) childElement->parentElement = nullptr;
  if (parentElement != nullptr && parentElement->childElement == this) parentElement->childElement = nullptr;
  childElement = nullptr;
  parentElement = nullptr;
  if (sprite) {
    --ElementCount;
    if (TSurface* surface = GetSurface(sprite, 1)) {
      if (std::shared_ptr<TBrush> brush = GetSurfaceBrush(surface)) {
        // The texture and brush of surface 1 are freed before the entity that uses them.
        if (TextureRef texture = GetBrushTexture(brush, 0)) FreeTexture(texture);
        FreeBrush(brush);
      }
    }
    FreeEntity(sprite);
    sprite = nullptr;
  }
  if (destination) {
    FreeEntity(destination);
    destination = nullptr;
  }
  return 0;
}
