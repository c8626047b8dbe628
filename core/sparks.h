// Sparks: short-lived, additively blended copies of one template sprite that fly off in random
// directions and fade; bursts at a touched picture and a trail at the pointer.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "engine/engine.h"

// One spark. SparkList owns it; its sprite has no parent, so it stays where it was born.
class TSpark : public std::enable_shared_from_this<TSpark> {
 public:
  std::shared_ptr<TSprite> sprite;  // this spark's own copy of the template
  float alpha = 1.0f;
  float speed = 0.25f;  // moved along the sprite's own z axis per update

  // Copies the given template (or the coloured SparkTemplate when null) to (x, y, z) with a random
  // direction, speed and alpha, and appends the spark to SparkList. 1 on success; 0, with nothing
  // listed, when there is no template to copy. A spark not held by a shared_ptr is not listed.
  int init(float x, float y, float z, EngineRef<TSprite> sparkTemplate, float size, float speedScale);
  // Fades and moves the spark; 1 once its alpha has fallen to 0.01 or below (then nothing changes).
  int Update(float delta);
  // Frees the sprite and takes the spark out of SparkList. Returns 0.
  int Free();
};

// The live sparks in creation order.
extern std::list<std::shared_ptr<TSpark>> SparkList;
// What every spark copies: hangs on the overlay camera, all but invisible. Null while 3D is closed or
// when no spark image could be loaded at all.
extern std::shared_ptr<TSprite> SparkTemplate;
// Marks where pointer sparks appear, under the overlay camera.
extern std::shared_ptr<TPivot> SparkPivot;

// Runs the engine's, picture loading's and the camera rig's initialisers, once. Returns 0.
int InitSparks();
// Builds SparkPivot and SparkTemplate once the camera rig exists. An empty path or a path that is no
// file selects "incbin::Data/spark.png"; so does a file that will not decode, with a log line.
// Returns 0.
int CreateSparkTemplate(const std::string& path);
// A new spark at the world position; does nothing without a template. Returns 0.
int NewSpark(float x, float y, float z, EngineRef<TSprite> sparkTemplate, float size, float speedScale);
// count + 1 sparks at the world position. Returns 0.
int SparkBurst(float x, float y, float z, int count, float size);
// One tiny spark in front of the overlay camera under the pointer (window pixels). Returns 0.
int SparkAtCursor(float mouseX, float mouseY);
// Updates every spark and frees at most one finished spark, the last in list order. Returns 0.
int UpdateSparks(float delta);
// Frees SparkPivot and every spark, and forgets the template (it goes with the overlay camera).
// Returns 0.
int FreeSparks();
