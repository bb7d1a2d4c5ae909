// A virtual AT90S8515 in a virtual card behind the fake platform, whose
// clock gives 1 us to each port access and each delay-loop unit, as the
// host's virtual clock does.
#ifndef TESTS_AVR_VIRTUAL_CHIP_H
#define TESTS_AVR_VIRTUAL_CHIP_H

#include <stdint.h>

#include "sim/at90s8515.h"
#include "sim/card.h"
#include "tests/fake/fake_platform.h"

namespace avrtest {

// Calibrates the delay loop against ticks that follow the loop units, so
// that one_ms comes out near units_per_ms (0: calibration fails).
void calibrate(uint32_t units_per_ms);

}  // namespace avrtest

#endif
