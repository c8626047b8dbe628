// The world step: the collision update first, so that animations pose entities where the
// collisions left them, then one step of every playing animation.
#include "engine/global.h"

#include "engine/anim/animation.h"
#include "engine/collision_update.h"

int TGlobal::UpdateWorld(float speed) {
  UpdateCollisions();
  TAnimation::UpdateAnimations(speed);
  return 0;
}
