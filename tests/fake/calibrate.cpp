#include "tests/fake/calibrate.h"

#include "support/sleep.h"
#include "tests/fake/fake_platform.h"

namespace fake {

void calibrate(uint32_t units_per_ms) {
  const double ms_per_tick = 54.94;  // as the calibration takes a tick
  if (units_per_ms == 0) {
    int32_t t = 0;
    set_tick_source([t]() mutable { return t += 1000; });
  } else {
    uint64_t start = loop_units();
    set_tick_source([start, units_per_ms, ms_per_tick]() {
      double ms = (double)(loop_units() - start) / units_per_ms;
      return (int32_t)(ms / ms_per_tick);
    });
  }
  test_timer();
  set_tick_source(nullptr);
}

}  // namespace fake
