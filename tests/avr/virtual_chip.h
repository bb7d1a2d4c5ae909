// A virtual AT90S8515 in a virtual card behind the fake platform, on a
// clock made of the fake platform's own counts: 1 us for each port access
// and for each delay-loop unit, as on the host's virtual clock.
#ifndef TESTS_AVR_VIRTUAL_CHIP_H
#define TESTS_AVR_VIRTUAL_CHIP_H

#include <stdint.h>

#include "sim/at90s8515.h"
#include "sim/card.h"
#include "tests/fake/fake_platform.h"

namespace avrtest {

// Passes the card's pins on to the chip with the fake platform's time.
class timed_socket : public sim::socket_device {
 public:
  explicit timed_socket(sim::socket_device *chip) : chip_(chip) {}
  void update(const sim::pin_drive *pins, uint64_t) override {
    chip_->update(pins, now());
  }
  uint64_t pulls_low(uint64_t) override { return chip_->pulls_low(now()); }
  // The trace may be cleared by a test; time goes on all the same.
  uint64_t now() {
    uint64_t raw = fake::trace().size() + fake::loop_units();
    if (raw < last_)
      offset_ += last_;
    last_ = raw;
    return (offset_ + raw) * 1000;
  }

 private:
  sim::socket_device *chip_;
  uint64_t last_ = 0, offset_ = 0;
};

// Calibrates the delay loop against ticks that follow the loop units, so
// that one_ms comes out near units_per_ms (0: calibration fails).
void calibrate(uint32_t units_per_ms);

}  // namespace avrtest

#endif
