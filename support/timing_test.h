// The interactive timing test of the calibrated delay loop.
#ifndef SUPPORT_TIMING_TEST_H
#define SUPPORT_TIMING_TEST_H

void test(void);
// The timing test's Elapsed and Error lines for e seconds.
void show_elapsed(double e);

#endif
