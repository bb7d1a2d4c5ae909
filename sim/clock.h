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
//
// The system clock also tells how long the host held the machine up: the
// host stops a busy process now and then (interrupts, the scheduler, the
// hypervisor under a virtual machine), and a stop that falls at the end of
// an access or of a delay makes it end late. The clock counts as the
// host's a gap longer than HOST_STALL_NS between two readings of the
// monotonic clock in its wait for the end of an access or a pass, which
// has nothing in between; in the machine's own work for an access (the
// card, the chip, the waveform), which takes no time on a real card; and
// in the program's own code between two of its accesses and passes. That
// code takes well under a microsecond between two accesses of a pulse, so
// a gap there as long as HOST_STALL_NS is a stop of the process. (Between
// commands the program's code makes such gaps itself: a key wait, the
// screen's writes. Only what the stops add inside a pulse, where the
// program does nothing but its accesses and delays, tells anything.)
#ifndef SIM_CLOCK_H
#define SIM_CLOCK_H

#include <stdint.h>

namespace sim {

const uint64_t PORT_ACCESS_NS = 1000;  // one ISA bus I/O cycle
const uint64_t LOOP_UNIT_NS = 1000;    // one pass of the delay loop
// Far longer than a reading of the monotonic clock (some 30 ns; a
// microsecond or two where it is read through a system call).
const uint64_t HOST_STALL_NS = 5000;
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
// previous access or loop pass ended. Gives the time it ended.
uint64_t clock_bus_cycle(void);
// The machine has done its own work for the access (served it on the card,
// dumped the socket): the program's code runs from here.
void clock_access_served(void);

// One pass of the delay loop. Passes that follow one another with nothing
// between them make one delay, kept against the monotonic clock: the passes
// of a delay end LOOP_UNIT_NS apart from its start, so a short hold-off by
// the scheduler is made up by the passes after it.
void clock_loop_pass(void);

// How long, in all since clock_start, the gaps above have held the
// machine's accesses and passes up: how much later they ended than they
// would have without them. A stop that the passes after it made up is not
// counted. The difference between two readings at the two ends of a pulse
// is what the host's stops added to it. Always 0 on the virtual clock.
uint64_t clock_host_stalled_ns(void);

// The time that the accesses and passes since clock_start make by their
// count, PORT_ACCESS_NS and LOOP_UNIT_NS each: the virtual clock's time,
// counted on the system clock too, where time also goes by between them.
uint64_t clock_counted_ns(void);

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
