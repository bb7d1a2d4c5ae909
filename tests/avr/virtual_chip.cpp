#include "tests/avr/virtual_chip.h"

#include "support/sleep.h"

namespace avrtest {

void calibrate(uint32_t units_per_ms) {
  const double ms_per_tick = 54.94;
  if (units_per_ms == 0) {
    int32_t t = 0;
    fake::set_tick_source([t]() mutable { return t += 1000; });
  } else {
    uint64_t start = fake::loop_units();
    fake::set_tick_source([start, units_per_ms, ms_per_tick]() {
      double ms = (double)(fake::loop_units() - start) / units_per_ms;
      return (int32_t)(ms / ms_per_tick);
    });
  }
  test_timer();
  fake::set_tick_source(nullptr);
}

}  // namespace avrtest
