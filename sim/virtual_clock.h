// The virtual clock shared by every machine that carries the virtual card
// (the host build on ALL03_CLOCK=virtual, the emulated DOS machine): time
// passes only by port accesses and delay-loop units, so a session gives the
// same port trace wherever it runs.
#ifndef SIM_VIRTUAL_CLOCK_H
#define SIM_VIRTUAL_CLOCK_H

#include <stdint.h>

namespace sim {

const uint64_t PORT_ACCESS_NS = 1000;  // one ISA bus I/O cycle
const uint64_t LOOP_UNIT_NS = 1000;    // one pass of the delay loop
// The virtual day starts at noon.
const uint64_t VIRTUAL_START_NS = 12ull * 3600 * 1000000000ull;

// BIOS time-of-day ticks (1193182 / 65536 a second) at a time of day.
inline int32_t bios_ticks_at(uint64_t ns_since_midnight) {
  unsigned __int128 t = (unsigned __int128)ns_since_midnight * 1193182u;
  return (int32_t)(uint64_t)(t / 65536u / 1000000000u);
}

}  // namespace sim

#endif
