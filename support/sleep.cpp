// Calibrated busy-loop delays against the BIOS time-of-day tick, which is
// far too coarse (about 18.2 a second) for programming pulses of a few
// milliseconds. The loop is timed once at start; every delay then counts
// loop units.
#include "support/sleep.h"

#include "platform/platform.h"

static uint32_t one_ms;

// The calibration takes a tick as 54.94 ms.
static const double MS_PER_TICK = 54.94;
static const int32_t MIN_TICKS = 50;  // a trial must last longer (~2.75 s)
static const uint32_t FIRST_TRIAL = 1024;
static const int TRIALS = 22;  // 1024 up to 2^31 loop units

int32_t get_timer_ticks(void) { return bios_ticks(); }

uint32_t get_one_ms(void) { return one_ms; }

// n loop units. Calibration and every delay run exactly this loop: a call
// of dummy with the counter, an unsigned compare, an increment.
static void run_units(uint32_t n) {
  for (uint32_t i = 0; i < n; i++)
    dummy(i);
}

// The quotient n / (d * 54.94) stays far from an integer for every n and d
// a trial can give, so truncating it gives the same one_ms whether the unit
// computes in double or in x87 extended precision.
int test_timer(void) {
  uint32_t n = FIRST_TRIAL;
  one_ms = 0;
  for (int trial = 0; trial < TRIALS; trial++) {
    int32_t t0 = get_timer_ticks();
    run_units(n);
    // Across midnight the count starts again at 0: d < 0, a short trial.
    int32_t d = (int32_t)((uint32_t)get_timer_ticks() - (uint32_t)t0);
    if (d > MIN_TICKS) {
      one_ms = (uint32_t)((double)n / ((double)d * MS_PER_TICK));
      break;
    }
    if (trial + 1 < TRIALS)
      n *= 2;
  }
  return one_ms ? 0 : 1;
}

void delay_ms(int ms) {
  if (one_ms == 0)
    return;
  for (int i = 0; i < ms; i++)
    run_units(one_ms);
}

// The fraction runs as a partial millisecond after the whole ones. A
// negative count (no caller gives one) waits nothing rather than a
// conversion of a negative fraction to an unsigned count. The fraction is
// exact in double as in float, and so is its product with one_ms below
// 2^29; taken in double, it needs no single-precision subtraction routine
// where floating point is a library.
void fdelay_ms(float ms) {
  double m = ms;
  if (one_ms == 0 || !(m > 0))
    return;
  int w = (int)m;
  uint32_t p = (uint32_t)((m - w) * one_ms);
  for (int i = 0; i < w; i++)
    run_units(one_ms);
  run_units(p);
}
