// The time of the virtual machine: one clock that the card, the chip in its
// socket, the BIOS tick count and the program's delay loop all run on.
//
// On the virtual clock (ALL03_CLOCK=virtual) time passes only by port
// accesses and delay-loop passes, 1 us each, so that a session gives the
// same port trace wherever it runs. On the system clock (the default) both
// take that same time of the monotonic clock: the card sits on the ISA bus,
// where an I/O cycle lasts about 1 us, and a pass of the delay loop is held
// to 1 us so that one_ms calibrates to the same count on any CPU and under
// any load.
#ifndef SIM_CLOCK_H
#define SIM_CLOCK_H

#include <stdint.h>

namespace sim {

const uint64_t PORT_ACCESS_NS = 1000;  // one ISA bus I/O cycle
const uint64_t LOOP_UNIT_NS = 1000;    // one pass of the delay loop
// The virtual day starts at noon.
const uint64_t VIRTUAL_START_NS = 12ull * 3600 * 1000000000ull;

// Chooses the clock; before anything else asks for the time.
void clock_start(bool virtual_time);
// The monotonic clock behind the system clock, in ns; null for the
// system's own. Tests give one they move themselves.
void clock_set_source(uint64_t (*monotonic_ns)(void));
bool clock_is_virtual(void);

// Now, in ns: the monotonic clock's, or the virtual time since start.
uint64_t clock_now_ns(void);

// One port access: it ends no earlier than PORT_ACCESS_NS after the
// previous access or loop pass ended.
void clock_bus_cycle(void);

// One pass of the delay loop. Passes that follow one another with nothing
// between them make one delay, kept against the monotonic clock: the passes
// of a delay end LOOP_UNIT_NS apart from its start, so a short hold-off by
// the scheduler is made up by the passes after it.
void clock_loop_pass(void);

// BIOS time-of-day count: ticks since local midnight (virtual: since the
// virtual day's start), 1193182 / 65536 a second.
int32_t clock_bios_ticks(void);

// The BIOS tick count at a time of day.
inline int32_t bios_ticks_at(uint64_t ns_since_midnight) {
  unsigned __int128 t = (unsigned __int128)ns_since_midnight * 1193182u;
  return (int32_t)(uint64_t)(t / 65536u / 1000000000u);
}

}  // namespace sim

#endif
