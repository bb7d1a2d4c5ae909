// The delay loop calibrated on the fake platform, as the programs' speed
// test does it, against ticks that follow the loop units.
#ifndef TESTS_FAKE_CALIBRATE_H
#define TESTS_FAKE_CALIBRATE_H

#include <stdint.h>

namespace fake {

// Runs the calibration so that one_ms comes out near units_per_ms; 0 makes
// every trial seem to take 1000 ticks, so the calibration fails and one_ms
// is 0.
void calibrate(uint32_t units_per_ms);

}  // namespace fake

#endif
