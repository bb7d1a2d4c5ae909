// The interactive timing test: a 30 000 ms delay of the calibrated loop,
// timed by the BIOS tick count and by the user's stopwatch, so that the
// calibration can be checked against a clock outside the PC.
#include "support/timing_test.h"

#include <stdio.h>

#include "support/keys.h"
#include "support/sleep.h"

// The test converts ticks to seconds at 18.2 ticks a second (the double
// nearest to 1 / 18.2); the calibration's own tick length is another.
static const double SECONDS_PER_TICK = 0.054945054945054944;
static const int TEST_MS = 30000;
static const double TEST_S = 30.0;

// The measured length of the delay and its deviation from 30 s in percent.
void show_elapsed(double e) {
  printf("* Elapsed: %fs\n", e);
  printf("* Error:   %.1f%%\n", (e - TEST_S) * 100 / TEST_S);
}

void test(void) {
  if (get_one_ms() == 0)
    return;
  clear_screen();
  printf("*** TIMING TEST 30000 ms ***\n\n");
  printf("> START CHRONO and press <ENTER>!\n");
  wait_enter();
  printf("* TESTING...\n");
  int32_t t0 = get_timer_ticks();
  printf("* Start:   %fs\n", t0 * SECONDS_PER_TICK);
  delay_ms(TEST_MS);
  int32_t t1 = get_timer_ticks();
  printf("* End:     %fs\n", t1 * SECONDS_PER_TICK);
  show_elapsed((int32_t)((uint32_t)t1 - (uint32_t)t0) * SECONDS_PER_TICK);
  printf("> STOP CHRONO!\n");
  printf("OK\n");
}
