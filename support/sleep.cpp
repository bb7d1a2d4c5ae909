// Calibrated busy-loop delays against the BIOS time-of-day tick.
#include "platform/platform.h"
#include "support/sleep.h"

static uint32_t one_ms;

// The calibration takes a tick as 54.94 ms.
static const double MS_PER_TICK = 54.94;
static const int32_t MIN_TICKS = 50;  // a trial must last longer (~2.75 s)
static const int TRIALS = 22;         // 1024 up to 2^31 loop units

int32_t get_timer_ticks(void) { return bios_ticks(); }

uint32_t get_one_ms(void) { return one_ms; }

static void run_units(uint32_t n) {
  for (uint32_t i = 0; i < n; i++) dummy(i);
}

int test_timer(void) {
  uint32_t n = 1024;
  one_ms = 0;
  for (int trial = 0; trial < TRIALS; trial++) {
    int32_t t0 = get_timer_ticks();
    run_units(n);
    int32_t d = (int32_t)((uint32_t)get_timer_ticks() - (uint32_t)t0);
    if (d > MIN_TICKS) {
      one_ms = (uint32_t)((double)n / ((double)d * MS_PER_TICK));
      break;
    }
    if (trial + 1 < TRIALS) n *= 2;
  }
  return one_ms ? 0 : 1;
}

void delay_ms(int ms) {
  if (one_ms == 0) return;
  for (int i = 0; i < ms; i++) run_units(one_ms);
}

void fdelay_ms(float ms) {
  if (one_ms == 0) return;
  int w = (int)ms;
  uint32_t p = (uint32_t)((ms - (float)w) * (double)one_ms);
  for (int i = 0; i < w; i++) run_units(one_ms);
  run_units(p);
}
