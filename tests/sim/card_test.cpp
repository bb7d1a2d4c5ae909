// The virtual card as the program sees it through its two ports.
#include "sim/card.h"

#include <gtest/gtest.h>

#include "sim/events.h"
#include "tests/sim/card_registers.h"

namespace {

struct Card : ::testing::Test, card_registers {
  void SetUp() override { sim::clear_events(); }
};

// A chip that pulls chosen pins low.
struct puller : sim::socket_device {
  uint64_t low = 0;
  int updates = 0;
  void update(const sim::pin_drive *, uint64_t) override { ++updates; }
  uint64_t pulls_low(uint64_t) override { return low; }
};

TEST_F(Card, ReadBackRules) {
  for (int id = 0xE0; id <= 0xFF; id++) {
    int want = id <= 0xE4 ? 0x00 : 0xFF;  // idle pins read low
    EXPECT_EQ(rd(id), want) << std::hex << id;
  }
  EXPECT_EQ(rd(0x10), 0xFF);
  EXPECT_EQ(card.in(0x2E1), 0xFF);  // no register behind base + 1
  card.out(0x2E0, 0xE0);
  EXPECT_EQ(card.in(0x300 + 2), 0xFF);  // another card's ports float
}

TEST_F(Card, PinsReadAsDrivenAndPulledLowByTheChip) {
  puller chip;
  card.plug(&chip);
  wr(0xE0, 0xA5);
  EXPECT_EQ(rd(0xE0), 0xA5);
  chip.low = 0x01;  // pin 1
  EXPECT_EQ(rd(0xE0), 0xA4);
  wr(0xE4, 0xFF);
  chip.low = 1ull << 39;  // pin 40
  EXPECT_EQ(rd(0xE4), 0x7F);
  EXPECT_GT(chip.updates, 2);
}

TEST_F(Card, GroundReadsLow) {
  wr(0xE2, 0x08);  // pin 20 high, but grounded (other_en bit 0 = 0)
  EXPECT_EQ(rd(0xE2), 0x00);
  wr(0xEF, 0x01);  // ground moves to pins 11 and 30
  EXPECT_EQ(rd(0xE2), 0x08);
  EXPECT_TRUE(card.drive(11).ground);
  EXPECT_TRUE(card.drive(30).ground);
}

TEST_F(Card, LevelCodesAsVolts) {
  wr(0xE7, 139);
  wr(0xE6, 210);
  wr(0xE5, 6);
  EXPECT_NEAR(card.vcc_volts(), 4.96, 1e-4);
  EXPECT_NEAR(card.vhh_volts(), 12.0, 1e-4);
  EXPECT_NEAR(card.vop_volts(), 0.0, 1e-4);
  wr(0xE4, 0x80);
  wr(0xED, 0x01);  // Vcc on pin 40
  EXPECT_TRUE(card.drive(40).vcc);
  EXPECT_NEAR(card.drive(40).volts, 4.96, 1e-4);
  wr(0xE1, 0x01);
  wr(0xF1, 0x01);  // Vhh on pin 9
  EXPECT_NEAR(card.drive(9).volts, 12.0, 1e-4);
}

TEST_F(Card, SwitchMapOfVccAndVhhC) {
  const struct {
    int id, value, pin;
  } cases[] = {{0xED, 0x80, 28}, {0xED, 0x01, 40}, {0xED, 0x04, 34},
               {0xEE, 0x20, 1},  {0xEE, 0x04, 9},  {0xEE, 0x01, 27}};
  for (const auto &c : cases) {
    wr(0xE0 + (c.pin - 1) / 8, 1 << ((c.pin - 1) % 8));
    wr(c.id, c.value);
    EXPECT_TRUE(card.drive(c.pin).vcc) << c.pin;
    wr(c.id, 0);
    wr(0xE0 + (c.pin - 1) / 8, 0);
  }
  wr(0xE3, 0x40);
  wr(0xF5, 0x10);
  EXPECT_TRUE(card.drive(31).vhh_c);
  EXPECT_EQ(sim::event_count(sim::EV_CARD), 0);
}

TEST_F(Card, SocketDeadOnlyWithNothingOn) {
  EXPECT_TRUE(card.socket_dead());
  wr(0xE7, 139);   // a level alone reaches no pin
  wr(0xEF, 0x01);  // nor does the choice of ground
  EXPECT_TRUE(card.socket_dead());
  const struct {
    int id, value;
  } live[] = {{0xE2, 0x01}, {0xE8, 0x01}, {0xED, 0x01}, {0xEE, 0x01},
              {0xF3, 0x01}, {0xF5, 0x08}, {0xEF, 0x10}, {0xEF, 0x02}};
  for (const auto &l : live) {
    wr(l.id, l.value);
    EXPECT_FALSE(card.socket_dead()) << std::hex << l.id;
    wr(l.id, l.id == 0xEF ? 0x01 : 0);
    EXPECT_TRUE(card.socket_dead());
  }
}

TEST_F(Card, FightingSourcesAreCardFaults) {
  wr(0xE4, 0x00);
  wr(0xED, 0x01);  // Vcc on pin 40 against its logic low
  EXPECT_EQ(sim::event_count(sim::EV_CARD), 1);
  wr(0xE4, 0x80);
  wr(0xF4, 0x80);  // and Vhh on it too
  EXPECT_EQ(sim::event_count(sim::EV_CARD), 2);
  wr(0xF4, 0x00);
  wr(0xED, 0x00);
  wr(0xE2, 0x08);
  wr(0xF2, 0x08);  // Vhh on grounded pin 20
  EXPECT_EQ(sim::event_count(sim::EV_CARD), 3);
}

}  // namespace
