// Fuzzes the B3D model reader: any bytes either load a model, which is then played and freed, or are
// refused with one of the reader's errors; nothing is left in the engine's lists either way. No
// files and no GL: the bytes come from memory and the texture loader gives no textures.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/engine_state.h"
#include "engine/mesh.h"
#include "engine/model/model.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    InitEngineModule();
    TModel::SetTextureLoader([](const auto&, int, const auto&) { return std::shared_ptr<TTexture>(); });
    return true;
  }();
  (void)ready;

  auto stream = platform::LittleEndianStream::FromBytes(std::vector<uint8_t>(data, data + size));
  try {
    if (std::shared_ptr<TMesh> mesh = TModel::ReadB3D(*stream, nullptr)) {
      mesh->SetAnimTime(0.5f * static_cast<float>(mesh->AnimLength()), 0);
      mesh->Animate(1, 1.5f, 0, 2);
      for (int step = 0; step < 3; ++step) TAnimation::UpdateAnimations(1);
      TAnimation::NormaliseWeights(mesh.get());
      mesh->FreeEntity();
    }
  } catch (const std::runtime_error&) {
    // Refused: the reader has freed what it made.
  }
  if (!entity_list.empty()) __builtin_trap();
  return 0;
}
