// TUtility: small helpers of the engine's interface.
#pragma once

class TUtility {
 public:
  // current moved toward target by the fraction rate: current + (target - current) * rate.
  static float UpdateValue(float current, float target, float rate);
};
