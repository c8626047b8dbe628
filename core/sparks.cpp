// The sparks: the template, the live sparks, bursts and the pointer trail.
#include "core/sparks.h"

#include "core/camera_rig.h"
#include "core/core_globals.h"
#include "core/log.h"
#include "core/picture_loading.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graphics.h"

// Sparks leave this list only through TSpark::Free, so an entry here keeps its spark alive between
// frames.
std::list<std::shared_ptr<TSpark>> SparkList;
std::shared_ptr<TSprite> SparkTemplate;
std::shared_ptr<TPivot> SparkPivot;

namespace {

constexpr const char* kBuiltInSpark = "incbin::Data/spark.png";

// Copies with no parent, so the copy stays at the world position it is given rather than following
// the template's camera; null when the copy is not a sprite.
std::shared_ptr<TSprite> CopySprite(EngineRef<TSprite> sprite) {
  return std::dynamic_pointer_cast<TSprite>(CopyEntity(sprite.get(), nullptr));
}

}  // namespace

int TSpark::init(float x, float y, float z, EngineRef<TSprite> sparkTemplate, float size, float speedScale) {
  if (sparkTemplate) {
    sprite = CopySprite(sparkTemplate);
  } else if (SparkTemplate) {
    sprite = CopySprite(SparkTemplate);
    // Three separate draws, red first: the channels must not depend on argument evaluation order.
    const int red = platform::Rand(1, 255);
    const int green = platform::Rand(1, 255);
    const int blue = platform::Rand(1, 255);
    EntityColor(sprite, static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
  }
  if (!sprite) return 0;
  ScaleSprite(sprite, size, size);
  // Example: a draw of 200 with speedScale 0.03 (pointer sparks) gives 0.2 * 0.03 = 0.006 per
  // update.
  speed = static_cast<float>(platform::Rand(100, 250)) / 1000.0f * speedScale;
  alpha = static_cast<float>(platform::Rand(85, 100)) / 100.0f;
  EntityOrder(sprite, -10);
  PositionEntity(sprite, x, y, z, 0);
  const int pitch = platform::Rand(1, 360);
  const int yaw = platform::Rand(1, 360);
  RotateEntity(sprite, static_cast<float>(pitch), static_cast<float>(yaw), 0.0f, 0);
  // The lock fails for a spark not owned by a shared_ptr, so such a spark is never updated or
  // freed through the list.
  if (auto self = weak_from_this().lock()) SparkList.push_back(self);
  return 1;
}

int TSpark::Update(float delta) {
  // The spark fades exponentially: with delta 1, alpha falls by a tenth each update, so from 1.0
  // it passes 0.01 after 44 updates.
  alpha -= alpha * 0.1f * delta;
  if (alpha <= 0.01f) return 1;
  EntityAlpha(sprite, alpha);
  speed -= speed * 0.01f * delta;
  MoveEntity(sprite, 0.0f, 0.0f, speed);
  return 0;
}

int TSpark::Free() {
  // Without this, remove_if could destroy this object while its own lambda still uses it.
  const std::shared_ptr<TSpark> keep = weak_from_this().lock();  // the list may hold the last reference
  FreeEntity(sprite);
  SparkList.remove_if([this](const auto& item) { return item.get() == this; });
  return 0;
}

int InitSparks() {
  static bool initialised = false;
  if (initialised) return 0;
  initialised = true;
  InitEngineModule();
  InitPictureLoading();
  InitCameraPaths();
  return 0;
}

int CreateSparkTemplate(const std::string& path) {
  // The pivot is built even when no image loads, so SparkAtCursor still positions it; NewSpark
  // then does nothing.
  SparkPivot = CreatePivot(OverlayCamera);
  std::string file = path;
  if (file.empty() || platform::FileType(file) != platform::FileKind::File) file = kBuiltInSpark;
  SparkTemplate = LoadPictureSprite(file, nullptr, -1.0f);
  if (!SparkTemplate && file != kBuiltInSpark) {
    // Without this fallback every spark would copy nothing.
    WriteLogLine("Spark image " + file + " could not be loaded, using the built-in spark");
    SparkTemplate = LoadPictureSprite(kBuiltInSpark, nullptr, -1.0f);
  }
  if (!SparkTemplate) {
    WriteLogLine("No spark image could be loaded, so there will be no sparks");
    return 0;
  }
  EntityParent(SparkTemplate, OverlayCamera, 1);
  PositionEntity(SparkTemplate, 0.0f, 0.0f, 20.0f, 0);
  // Copies start from this alpha until their first Update sets their own.
  EntityAlpha(SparkTemplate, 0.0001f);
  EntityBlend(SparkTemplate, 3);
  ReservedVram += LastSpriteVram;
  return 0;
}

int NewSpark(float x, float y, float z, EngineRef<TSprite> sparkTemplate, float size, float speedScale) {
  if (!sparkTemplate && !SparkTemplate) return 0;
  // The temporary pointer ends with this statement; SparkList's entry is what keeps the spark
  // alive.
  std::make_shared<TSpark>()->init(x, y, z, sparkTemplate, size, speedScale);
  return 0;
}

int SparkBurst(float x, float y, float z, int count, float size) {
  for (int i = 0; i <= count; ++i) NewSpark(x, y, z, nullptr, size, 1.0f);
  return 0;
}

int SparkAtCursor(float mouseX, float mouseY) {
  const int width = platform::GraphicsWidth();
  const int height = platform::GraphicsHeight();
  if (!SparkPivot || height <= 0) return 0;
  // The window height spans 4 units, x = 0 at the centre and y = 2 at the top. Example: 800 x 600
  // with the pointer at (700, 300) gives x = 300 / 600 * 4 = 2 and y = 0.
  const float x = (mouseX - static_cast<float>(width) / 2.0f) / static_cast<float>(height) * 4.0f;
  const float y = mouseY / static_cast<float>(height) * -4.0f + 2.0f;
  PositionEntity(SparkPivot, x, y, ScreenFit, 0);
  NewSpark(EntityX(SparkPivot, 1), EntityY(SparkPivot, 1), EntityZ(SparkPivot, 1), nullptr, 0.3f, 0.03f);
  return 0;
}

int UpdateSparks(float delta) {
  std::shared_ptr<TSpark> finished;
  for (const auto& spark : SparkList) {
    if (spark->Update(delta)) finished = spark;
  }
  // Freeing after the loop keeps the list unchanged while it is being walked; other finished
  // sparks wait for a later call.
  if (finished) finished->Free();
  return 0;
}

int FreeSparks() {
  FreeEntity(SparkPivot);
  SparkPivot.reset();
  while (!SparkList.empty()) SparkList.front()->Free();
  SparkTemplate.reset();
  return 0;
}
