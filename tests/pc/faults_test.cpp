// Stuck socket pins (ALL03_FAULT=stuck-low:PIN, stuck-high:PIN): read and
// seen by the chip at their level whatever drives them.
#include <gtest/gtest.h>

#include "sim/card.h"
#include "tests/sim/card_registers.h"

namespace {

// Records what the chip is shown of pin 3.
struct watcher : sim::socket_device {
  bool pin3_high = false;
  void update(const sim::pin_drive *pins, uint64_t) override {
    pin3_high = pins[3].high;
  }
  uint64_t pulls_low(uint64_t) override { return 0; }
};

struct StuckPins : ::testing::Test, card_registers {
  watcher chip;
};

TEST_F(StuckPins, ReadAndSeenAtTheirLevelWhateverDrivesThem) {
  card.plug(&chip);
  card.set_stuck(1ull << 2, 1ull << 4);  // pin 3 low, pin 5 high
  wr(0xE0, 0xFF);
  EXPECT_EQ(rd(0xE0), 0xFB);
  EXPECT_FALSE(chip.pin3_high);
  wr(0xE0, 0x00);
  EXPECT_EQ(rd(0xE0), 0x10);
  card.set_stuck(0, 0);
  wr(0xE0, 0x04);
  EXPECT_EQ(rd(0xE0), 0x04);
  EXPECT_TRUE(chip.pin3_high);
}

}  // namespace
