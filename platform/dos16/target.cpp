// The 16-bit build keeps the level sum exact, as its x87 unit's full
// precision did before the build went without one.
#include "platform/platform.h"

int plat_level_code(float volts, double step) {
  return level_code_extended(volts, step);
}
