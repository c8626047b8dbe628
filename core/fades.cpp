// The background cross-fade's queue and its per-frame step.
#include "core/fades.h"

#include <algorithm>

#include "engine/engine.h"

TList<TElement> FadeList;

namespace {

constexpr float kHoldMs = 5000.0f;
constexpr float kFadeRate = 0.01f;  // per unit of frame delta: a whole fade takes 99 units
constexpr float kFullAlpha = 0.99f;  // the element's fade stops here, so this is "fully shown"

bool Contains(const TList<TElement>& list, const TElement* element) {
  return std::any_of(list.begin(), list.end(), [element](const auto& item) { return item.get() == element; });
}

}  // namespace

int InitFades() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  InitElements();
  return 0;
}

int QueueBackground(TList<TElement>& list) {
  if (list.empty() || FadeList.size() >= 2) return 0;
  const std::shared_ptr<TElement> element = list.front();
  list.splice(list.end(), list, list.begin());
  if (!element) return 0;
  if (Contains(FadeList, element.get())) {
    // Still on screen: a fully shown one stays up, one on its way out comes back.
    element->alphaChange = element->alpha >= kFullAlpha ? 0.0f : kFadeRate;
  } else {
    FadeList.push_back(element);
    element->alphaChange = kFadeRate;
    element->alpha = 0.0f;
  }
  element->changeTime = kHoldMs;
  // Leaving a set hides its cards, backgrounds included, and sets that name the same background pool
  // share its cards: a background is shown again whenever it is queued, or it would stay hidden from
  // then on.
  ShowEntity(element->sprite);
  return 0;
}

int UpdateFades(float delta) {
  for (auto it = FadeList.begin(); it != FadeList.end(); ++it) {
    TElement& element = **it;
    const int timeUp = element.Update(delta, 0);
    if (!timeUp && element.changeTime != 0.0f) continue;
    if (element.alpha == kFullAlpha) {
      // The last millisecond keeps it in the queue until its fade-out has reached 0.
      element.alphaChange = -kFadeRate;
      element.changeTime = 1.0f;
      return 1;
    }
    if (element.alpha == 0.0f) {
      FadeList.erase(it);
      return 0;
    }
  }
  return 0;
}

int SetFadeDirection(int out) {
  for (const auto& element : FadeList) {
    element->alphaChange = out ? -kFadeRate : kFadeRate;
    element->changeTime = 0.0f;
  }
  return 0;
}

int AllFadesShown() {
  return std::all_of(FadeList.begin(), FadeList.end(),
                     [](const auto& element) { return element->alpha >= kFullAlpha; });
}

int FadesAllFrom(const TList<TElement>& list) {
  return std::all_of(FadeList.begin(), FadeList.end(),
                     [&list](const auto& element) { return Contains(list, element.get()); });
}

int DropFades(const TList<TElement>& list) {
  for (const auto& element : FadeList) {
    if (!Contains(list, element.get())) continue;
    element->alphaChange = 0.0f;
    element->alpha = 0.0f;
    EntityAlpha(element->sprite, 0.0f);
    element->changeTime = 0.0f;
  }
  FadeList.remove_if([&list](const auto& element) { return Contains(list, element.get()); });
  return 0;
}

int ClearFades() {
  FadeList.clear();
  return 0;
}
