// How long the program's delays last on the host build: the delay loop
// calibrated by test_timer against the BIOS tick count of the machine's
// clock, as at every start of the programs, then fdelay_ms and delay_ms
// timed against CLOCK_MONOTONIC. Several calibrations, each delay several
// times after each; the rows give the length as a ratio to the nominal one.
//
//   delay_bench --load NAME --calibrations N --repeats N --rows FILE
//
// Writes one Markdown table row a delay to FILE and prints the one_ms of
// each calibration on standard output. The load (idle, busy) is only a
// label: the caller keeps the cores busy or not. Beside the lengths, each
// row counts the timings that spent more than the target off the CPU (the
// thread's CPU time against the wall time): a delay the scheduler
// interrupts past its end cannot end on time, however it is counted.
#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "all03/all03.h"
#include "bench/bench_args.h"
#include "platform/platform.h"
#include "support/sleep.h"

namespace {

// A median within this of 1.0 meets the target: one tick in the 76 of the
// successful trial is 1.3 %, the rest is the loop's own overhead.
const double TARGET = 0.03;

struct delay_case {
  const char *name;
  double nominal_ms;
  void (*run)(void);
  int divisor;  // timed --repeats / divisor times after a calibration
};

void fdelay_0_1(void) { fdelay_ms(0.1f); }
void fdelay_1_5(void) { fdelay_ms(1.5f); }
void fdelay_10(void) { fdelay_ms(10.0f); }
void delay_1000(void) { delay_ms(1000); }

// The second-long delay is timed less often, to keep a run to minutes.
const delay_case kDelays[] = {
    {"fdelay_ms(0.1)", 0.1, fdelay_0_1, 1},
    {"fdelay_ms(1.5)", 1.5, fdelay_1_5, 1},
    {"fdelay_ms(10.0)", 10.0, fdelay_10, 1},
    {"delay_ms(1000)", 1000.0, delay_1000, 3},
};
const int kCount = sizeof kDelays / sizeof kDelays[0];

double monotonic_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

double thread_cpu_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// The host build's machine as avrprog has it.
const plat_program kProgram = {"avrprog", init_h, card_ports};

int main(int argc, char **argv) {
  plat_start(argc, argv, &kProgram);
  bench_args a(argc, argv);
  const char *load = a.text("--load", "idle");
  int calibrations = a.number("--calibrations", 3);
  int repeats = a.number("--repeats", 6);
  FILE *rows = a.output("--rows");
  if (!a.ok() || !rows)
    return 2;

  init_h();  // the socket idle, as at every start of the programs
  std::vector<double> ratios[kCount];
  int off_cpu[kCount] = {};
  printf("one_ms:");
  for (int c = 0; c < calibrations; c++) {
    if (test_timer() != 0) {
      fprintf(stderr, "delay_bench: the calibration failed\n");
      return 1;
    }
    printf(" %u", (unsigned)get_one_ms());
    fflush(stdout);
    for (int d = 0; d < kCount; d++) {
      int n = std::max(1, repeats / kDelays[d].divisor);
      for (int r = 0; r < n; r++) {
        // In the programs a port access or a tick read always comes
        // between two delays, and the clock starts the next one afresh;
        // without it the gap here would be made up as a hold-off.
        get_timer_ticks();
        double c0 = thread_cpu_ms(), t0 = monotonic_ms();
        kDelays[d].run();
        double t1 = monotonic_ms(), c1 = thread_cpu_ms();
        ratios[d].push_back((t1 - t0) / kDelays[d].nominal_ms);
        if ((t1 - t0) - (c1 - c0) > TARGET * kDelays[d].nominal_ms)
          off_cpu[d]++;
      }
    }
  }
  printf("\n");

  for (int d = 0; d < kCount; d++) {
    const std::vector<double> &v = ratios[d];
    double m = median(v);
    bool met = m >= 1.0 - TARGET && m <= 1.0 + TARGET;
    fprintf(rows, "| %s | %s | %zu | %.4f | %.4f | %.4f | %d | %s |\n",
            kDelays[d].name, load, v.size(), m,
            *std::min_element(v.begin(), v.end()),
            *std::max_element(v.begin(), v.end()), off_cpu[d],
            met ? "met" : "NOT MET");
  }
  fclose(rows);
  return 0;
}
