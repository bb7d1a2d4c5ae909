// The program's delays as the machine runs them, for the benchmarks
// (dosmachine --delays FILE). A delay is what the machine's clock takes
// for one: passes of the delay loop that follow one another with no port
// access and no interrupt between them. Each gets a line "PASSES NS END":
// its passes, the nanoseconds of the monotonic clock from the start of its
// first pass to the end of its last, and what ended it: "port" (a pulse of
// the program ends with the port access after it) or "int" (a service
// call, such as the tick read that ends a calibration trial).
#include <stdio.h>
#include <time.h>

#include "sim/clock.h"
#include "tools/dosmachine/dos_machine.h"

namespace dosm {

namespace {

FILE *g_log;
uint64_t g_passes;
uint64_t g_start_ns, g_end_ns;

uint64_t monotonic_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

}  // namespace

bool delay_log_open(const char *path) {
  g_log = fopen(path, "w");
  return g_log != nullptr;
}

void delay_log_close(void) {
  if (!g_log)
    return;
  delay_end("end");
  fclose(g_log);
  g_log = nullptr;
}

void loop_pass(void) {
  if (!g_log)
    return sim::clock_loop_pass();
  if (!g_passes)
    g_start_ns = monotonic_ns();
  sim::clock_loop_pass();
  g_end_ns = monotonic_ns();
  g_passes++;
}

void delay_end(const char *what) {
  if (!g_log || !g_passes)
    return;
  fprintf(g_log, "%llu %llu %s\n", (unsigned long long)g_passes,
          (unsigned long long)(g_end_ns - g_start_ns), what);
  g_passes = 0;
}

}  // namespace dosm
