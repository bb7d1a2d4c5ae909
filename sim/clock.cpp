// The machine's clock: virtual time, or the monotonic clock with the card's
// bus cycles and the delay loop's passes held to their length.
#include "sim/clock.h"

#include <time.h>

namespace sim {
namespace {

bool g_virtual;
uint64_t g_virtual_ns;

// System clock: when the last bus cycle or loop pass ended, and when the
// running delay's next pass is due.
uint64_t g_last_end;
uint64_t g_pass_due;
bool g_in_delay;

uint64_t system_monotonic_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

uint64_t (*g_source)(void) = system_monotonic_ns;

uint64_t monotonic_ns(void) { return g_source(); }

// Busy, as the card's bus and the program's loop are: a sleep would hand
// the CPU to the scheduler for far longer than a microsecond.
uint64_t wait_until(uint64_t t) {
  uint64_t now = monotonic_ns();
  while (now < t)
    now = monotonic_ns();
  return now;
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
  g_virtual_ns = 0;
  g_last_end = g_pass_due = 0;
  g_in_delay = false;
}

void clock_set_source(uint64_t (*monotonic)(void)) {
  g_source = monotonic ? monotonic : system_monotonic_ns;
}

bool clock_is_virtual(void) { return g_virtual; }

uint64_t clock_now_ns(void) {
  return g_virtual ? g_virtual_ns : monotonic_ns();
}

void clock_bus_cycle(void) {
  if (g_virtual) {
    g_virtual_ns += PORT_ACCESS_NS;
    return;
  }
  g_in_delay = false;
  g_last_end = wait_until(g_last_end + PORT_ACCESS_NS);
}

void clock_loop_pass(void) {
  if (g_virtual) {
    g_virtual_ns += LOOP_UNIT_NS;
    return;
  }
  if (!g_in_delay) {
    g_in_delay = true;
    g_pass_due = monotonic_ns();
  }
  g_pass_due += LOOP_UNIT_NS;
  g_last_end = wait_until(g_pass_due);
}

int32_t clock_bios_ticks(void) {
  if (g_virtual)
    return bios_ticks_at(VIRTUAL_START_NS + g_virtual_ns);
  g_in_delay = false;  // a calibration trial ends here
  return system_bios_ticks();
}

}  // namespace sim
