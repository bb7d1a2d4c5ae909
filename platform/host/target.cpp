// The host build computes the supply levels as the 32-bit DOS build does.
#include "platform/platform.h"

int plat_level_code(float volts, double step) {
  return level_code_rounded(volts, step);
}
