// How often the host stops a busy thread: CLOCK_MONOTONIC read in a tight
// loop for a while, and every gap between two readings longer than a
// threshold counted. On the system clock the virtual card times its pins by
// this clock, so a stall that falls at the end of a pulse stretches it (the
// chips then report a host stall, sim/pulse_cause.h).
//
//   host_stalls --seconds N --threshold-us N
//
// Prints "stalls over N us: COUNT a second, longest MICROSECONDS us".
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "bench/bench_args.h"

namespace {

uint64_t monotonic_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

}  // namespace

int main(int argc, char **argv) {
  bench_args a(argc, argv);
  int seconds = a.number("--seconds", 3);
  int threshold_us = a.number("--threshold-us", 10);
  if (!a.ok())
    return 2;
  uint64_t threshold = (uint64_t)threshold_us * 1000;
  uint64_t last = monotonic_ns(), end = last + (uint64_t)seconds * 1000000000;
  uint64_t longest = 0;
  long stalls = 0;
  while (last < end) {
    uint64_t now = monotonic_ns();
    uint64_t gap = now - last;
    last = now;
    if (gap > threshold)
      stalls++;
    if (gap > longest)
      longest = gap;
  }
  printf("stalls over %d us: %ld a second, longest %.0f us\n", threshold_us,
         stalls / seconds, (double)longest / 1e3);
  return 0;
}
