// The host's clocks. The BIOS tick count runs at 1193182 / 65536 ticks a
// second from local midnight. On the system clock it is read from the
// system; on the virtual clock (ALL03_CLOCK=virtual, for tests) time passes
// only by port accesses and delay-loop units, so every run is the same.
#include <time.h>

#include "platform/host/host.h"
#include "platform/host/time_of_day.h"
#include "platform/platform.h"
#include "sim/virtual_clock.h"

static uint64_t g_virtual_ns;

uint64_t host_now_ns(void) {
  if (host_settings().virtual_clock)
    return g_virtual_ns;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

void host_spend_ns(uint64_t ns) {
  if (host_settings().virtual_clock)
    g_virtual_ns += ns;
}

int32_t host_ticks(void) {
  if (host_settings().virtual_clock)
    return sim::bios_ticks_at(sim::VIRTUAL_START_NS + g_virtual_ns);
  return system_bios_ticks();
}

int32_t bios_ticks(void) {
  host_check_signals();
  return host_ticks();
}

void loop_unit(void) {
  host_check_signals();
  host_spend_ns(sim::LOOP_UNIT_NS);
}
