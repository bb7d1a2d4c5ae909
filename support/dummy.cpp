// The unit of every delay loop. It sits alone in this file so that no
// optimiser compiling the loops can see what it costs and remove, inline or
// hoist it: the calibration and every delay pay the same call.
#include "platform/platform.h"
#include "support/sleep.h"

void dummy(uint32_t n) {
  (void)n;
  loop_unit();
}
