// The unit of every delay loop. It sits alone in this file so that no
// optimiser compiling the loops can see what it costs and remove, inline or
// hoist it: the calibration and every delay pay the same call. The store
// to a volatile object keeps the call from being dropped even by a
// whole-program optimiser.
#include "platform/platform.h"
#include "support/sleep.h"

static volatile uint32_t last_n;

void dummy(uint32_t n) {
  last_n = n;
  loop_unit();
}
