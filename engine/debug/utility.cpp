// TUtility's interpolation.
#include "engine/debug/utility.h"

// rate 0 keeps current and rate 1 gives target; from 0 toward 10 at 0.5 gives 5.
float TUtility::UpdateValue(float current, float target, float rate) { return current + (target - current) * rate; }
