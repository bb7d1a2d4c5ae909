// The machine's clock, as the host build keeps it: on ALL03_CLOCK=virtual
// time passes only by port accesses and passes of the delay loop
// (sim/virtual_clock.h), otherwise it is the system's.
#include <time.h>

#include "platform/host/time_of_day.h"
#include "sim/virtual_clock.h"
#include "tools/dosmachine/dos_machine.h"

namespace dosm {

static uint64_t g_virtual_ns;

uint64_t now_ns(const machine &m) {
  if (m.cfg.virtual_clock)
    return g_virtual_ns;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

void spend_ns(const machine &m, uint64_t ns) {
  if (m.cfg.virtual_clock)
    g_virtual_ns += ns;
}

int32_t ticks(const machine &m) {
  if (m.cfg.virtual_clock)
    return sim::bios_ticks_at(sim::VIRTUAL_START_NS + g_virtual_ns);
  return system_bios_ticks();
}

}  // namespace dosm
