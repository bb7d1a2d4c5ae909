// The 32-bit build rounds the level sum to single precision, as its x87
// code did.
#include "platform/platform.h"

int plat_level_code(float volts, double step) {
  return level_code_rounded(volts, step);
}
