// Why a chip's pulse lasted beyond its datasheet maximum. On the system
// clock a pulse takes what the program's accesses and delay passes make,
// what goes by between them (the program's code, the host's stops of the
// process) and what the host's stops held those up by (sim/clock.h). A
// chip marks the clock as a pulse begins and asks as it ends.
#ifndef SIM_PULSE_CAUSE_H
#define SIM_PULSE_CAUSE_H

#include <stdint.h>

#include "sim/clock.h"

namespace sim {

struct pulse_mark {
  uint64_t host_ns;     // clock_host_stalled_ns()
  uint64_t counted_ns;  // clock_counted_ns()
};

inline pulse_mark pulse_mark_now(void) {
  return {clock_host_stalled_ns(), clock_counted_ns()};
}

enum pulse_cause {
  // Its accesses and passes alone make it too long: the program's timing.
  BY_PROGRAM,
  // It would have kept to its maximum without the host's stops in it.
  BY_HOST,
  // Its accesses and passes make less than the maximum, and the host's
  // stops seen in it do not make up the rest: that went by between them,
  // in the program's code or in a stop there that the clock cannot tell.
  BETWEEN_ACCESSES
};

struct pulse_account {
  pulse_cause cause;
  uint64_t host_ns;     // the host's stops in it
  uint64_t counted_ns;  // what its accesses and passes make
};

// A pulse of width_ns, beyond max_ns, that began at the mark. Where the
// clock saw none of its accesses (a test that moves the card's time
// itself), only the width tells: the program's.
inline pulse_account account_for_pulse(uint64_t width_ns, uint64_t max_ns,
                                       const pulse_mark &began) {
  pulse_mark now = pulse_mark_now();
  pulse_account a = {BY_PROGRAM, now.host_ns - began.host_ns,
                     now.counted_ns - began.counted_ns};
  if (width_ns - a.host_ns <= max_ns)
    a.cause = BY_HOST;
  else if (a.counted_ns > 0 && a.counted_ns <= max_ns)
    a.cause = BETWEEN_ACCESSES;
  return a;
}

}  // namespace sim

#endif
