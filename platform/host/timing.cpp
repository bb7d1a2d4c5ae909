// The tick count and the delay loop's pass, on the virtual machine's clock:
// on the system clock a pass lasts 1 us of real time, made up after a short
// hold-off by the scheduler, so that delays keep their length on any CPU
// and under any load; on ALL03_CLOCK=virtual time passes only by port
// accesses and passes.
#include "pc/signal_ending.h"
#include "platform/platform.h"
#include "sim/clock.h"

int32_t bios_ticks(void) {
  pc::signal_point();
  return sim::clock_bios_ticks();
}

void loop_unit(void) {
  pc::signal_point();
  sim::clock_loop_pass();
}
