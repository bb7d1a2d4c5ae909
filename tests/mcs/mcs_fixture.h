// mcsprog's logic over the fake platform, with a virtual AT89C5x in a
// virtual card when a test wants one. The chip's clock is made of the fake
// platform's counts: 1 us for each port access and each delay-loop unit, as
// on the host's virtual clock.
#ifndef TESTS_MCS_MCS_FIXTURE_H
#define TESTS_MCS_MCS_FIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "sim/at89c5x.h"
#include "sim/card.h"

namespace mcstest {

// One low pulse on ALE/PROG as the chip saw it.
struct prog_pulse {
  uint64_t width_ns;
  int mode;          // P2.6 bit 0, P2.7 bit 1, P3.6 bit 2, P3.7 bit 3
  unsigned address;  // A0-A13
  int data;
  bool vpp_12v;  // Vhh on EA/VPP
};

// Sits between the card and the chip and keeps a log of the PROG pulses
// and of 12 V on EA/VPP.
class pulse_probe : public sim::socket_device {
 public:
  explicit pulse_probe(sim::socket_device *chip) : chip_(chip) {}
  void update(const sim::pin_drive *pins, uint64_t now_ns) override;
  uint64_t pulls_low(uint64_t now_ns) override {
    return chip_->pulls_low(now_ns);
  }

  std::vector<prog_pulse> pulses;
  bool saw_12v = false;  // Vhh reached EA/VPP since the last clear
  void clear() {
    pulses.clear();
    saw_12v = false;
  }

 private:
  sim::socket_device *chip_;
  bool prog_ = false;
  uint64_t fell_ = 0;
  prog_pulse pending_ = {};
};

// The module's state as at start, the flash image all 0xFF.
void reset_module_state();

// Runs body with keys; returns its standard output.
std::string run(void (*body)(void), const std::string &keys = "\r",
                int *result = nullptr);

// A virtual chip in the socket: the fake platform's card, a fresh chip,
// the socket checked dead after each command.
class WithChip : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void use_chip(const char *name);
  std::string command(void (*body)(void), const std::string &keys = "\r");

  sim::card card;
  sim::at89c5x chip{*sim::find_at89_part("at89c52")};
  pulse_probe socket{&chip};
};

}  // namespace mcstest

#endif
