// The machine's clock: virtual time, or the monotonic clock with the card's
// bus cycles and the delay loop's passes held to their length, and the
// host's stops of the process that made them end late.
#include "sim/clock.h"

#include <time.h>

namespace sim {
namespace {

bool g_virtual;
// The time the accesses and passes make by their count: the virtual
// clock's time.
uint64_t g_counted_ns;

// System clock: when the last bus cycle or loop pass ended, and when the
// running delay's next pass is due.
uint64_t g_last_end;
uint64_t g_pass_due;
bool g_in_delay;

// The host's stops: what they held the accesses and passes up in all, and
// in the running delay (g_stalled then includes it): a delay's passes make
// up a stop, so only the lateness it leaves counts. g_before: a stop seen
// since the last access or pass ended, before the next began.
uint64_t g_stalled;
uint64_t g_delay_base;  // g_stalled when the running delay began
uint64_t g_delay_held;
uint64_t g_before;
// When the program's own code last got the machine back (an access served,
// a pass ended); 0 before the first.
uint64_t g_code_from;

uint64_t system_monotonic_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

uint64_t (*g_source)(void) = system_monotonic_ns;

uint64_t monotonic_ns(void) { return g_source(); }

// A wait: when it began, when it ended, and the stops of the process seen
// in it.
struct waited {
  uint64_t entry, end, stops;
};

// Busy, as the card's bus and the program's loop are: a sleep would hand
// the CPU to the scheduler for far longer than a microsecond. Nothing runs
// between two readings here, so a long gap between them is the host's.
waited wait_until(uint64_t t) {
  waited w;
  w.entry = w.end = monotonic_ns();
  w.stops = 0;
  while (w.end < t) {
    uint64_t now = monotonic_ns();
    if (now - w.end > HOST_STALL_NS)
      w.stops += now - w.end;
    w.end = now;
  }
  return w;
}

uint64_t min(uint64_t a, uint64_t b) { return a < b ? a : b; }

// The stop seen before this access or pass began, taken: one in the
// machine's own work for the last access, and the time the program's code
// took since, where it is far longer than that code can take.
uint64_t take_before(uint64_t entry) {
  uint64_t b = g_before;
  g_before = 0;
  if (g_code_from && entry - g_code_from > HOST_STALL_NS)
    b += entry - g_code_from;
  return b;
}

int32_t system_bios_ticks(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local;
  localtime_r(&ts.tv_sec, &local);
  uint64_t s =
      (uint64_t)(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return bios_ticks_at(s * 1000000000ull + (uint64_t)ts.tv_nsec);
}

}  // namespace

void clock_start(bool virtual_time) {
  g_virtual = virtual_time;
  g_counted_ns = 0;
  g_last_end = g_pass_due = 0;
  g_in_delay = false;
  g_stalled = g_delay_base = g_delay_held = g_before = g_code_from = 0;
}

void clock_set_source(uint64_t (*monotonic)(void)) {
  g_source = monotonic ? monotonic : system_monotonic_ns;
}

bool clock_is_virtual(void) { return g_virtual; }

uint64_t clock_now_ns(void) {
  return g_virtual ? g_counted_ns : monotonic_ns();
}

uint64_t clock_bus_cycle(void) {
  g_counted_ns += PORT_ACCESS_NS;
  if (g_virtual)
    return g_counted_ns;
  g_in_delay = false;
  uint64_t due = g_last_end + PORT_ACCESS_NS;
  waited w = wait_until(due);
  uint64_t before = take_before(w.entry);
  // Without the stops the cycle ends when due, or at once when the program
  // came late.
  uint64_t entry = w.entry - before;
  uint64_t on_time = entry > due ? entry : due;
  g_stalled += min(before + w.stops, w.end - on_time);
  g_last_end = g_code_from = w.end;
  return w.end;
}

void clock_access_served(void) {
  if (g_virtual)
    return;
  g_code_from = monotonic_ns();
  uint64_t served = g_code_from - g_last_end;
  if (served > HOST_STALL_NS)
    g_before += served;
}

void clock_loop_pass(void) {
  g_counted_ns += LOOP_UNIT_NS;
  if (g_virtual)
    return;
  bool follows = g_in_delay;
  if (!follows) {
    // A stop before the delay began moves all of it.
    uint64_t entry = monotonic_ns();
    g_in_delay = true;
    g_pass_due = entry;
    g_delay_base = g_stalled + take_before(entry);
    g_delay_held = 0;
  }
  g_pass_due += LOOP_UNIT_NS;
  waited w = wait_until(g_pass_due);
  // Between two passes of a delay only the loop's own few instructions run.
  uint64_t before = follows ? take_before(w.entry) : 0;
  g_last_end = g_code_from = w.end;
  // A stop makes the passes late until they have caught up; what the
  // program's own code made late is not the host's.
  uint64_t late = w.end > g_pass_due ? w.end - g_pass_due : 0;
  g_delay_held = min(late, g_delay_held + before + w.stops);
  g_stalled = g_delay_base + g_delay_held;
}

uint64_t clock_host_stalled_ns(void) { return g_stalled; }

uint64_t clock_counted_ns(void) { return g_counted_ns; }

int32_t clock_bios_ticks(void) {
  if (g_virtual)
    return bios_ticks_at(VIRTUAL_START_NS + g_counted_ns);
  g_in_delay = false;  // a calibration trial ends here
  return system_bios_ticks();
}

}  // namespace sim
