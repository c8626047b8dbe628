// The boxed int of the shape queues.
#include "core/int_object.h"

std::shared_ptr<intobject> intobject::NewValue(int value) {
  auto boxed = std::make_shared<intobject>();
  boxed->value = value;
  return boxed;
}
