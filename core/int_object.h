// A boxed int that can be kept in lists: the shape queues of display sets hold them.
#pragma once

#include <memory>

class intobject {
 public:
  int value = 0;

  static std::shared_ptr<intobject> NewValue(int value);
};
