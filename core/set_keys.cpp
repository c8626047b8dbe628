// The set keys of both programs.
#include "core/set_keys.h"

#include <array>
#include <memory>

#include "core/image_set.h"
#include "core/set_list.h"
#include "platform/input.h"

namespace {

constexpr int kKeyN = 78;
// Shapes 1 to 17 in the order their keys are tested: 1 to 9, 0, Q, W, E, R, T, Y, U.
constexpr std::array<int, 17> kShapeKeys = {49, 50, 51, 52, 53, 54, 55, 56, 57, 48, 81, 87, 69, 82, 84, 89, 85};

}  // namespace

int HandleSetKeys() {
  // Held by a local owner: switching sets replaces CurrentSet while the old set's method runs.
  if (platform::KeyHit(kKeyN) > 0) {
    if (const std::shared_ptr<TImageSet> set = CurrentSet) {
      if (platform::KeyDown(platform::kKeyLeftShift) || platform::KeyDown(platform::kKeyRightShift))
        set->SwitchToNextSet();
      else
        set->AdvanceShape(1);
    }
  }
  for (size_t index = 0; index < kShapeKeys.size(); ++index) {
    if (platform::KeyHit(kShapeKeys[index]) > 0) {
      if (const std::shared_ptr<TImageSet> set = CurrentSet) set->ForceShape(static_cast<int>(index) + 1);
      break;
    }
  }
  return 0;
}
