// The AT89C5x's programming pins, register access by register access:
// data and address lines, mode pins, the strobe, 12 V on EA/VPP, the ready
// wait and the entry into programming mode.
#include <gtest/gtest.h>

#include <vector>

#include "all03/all03.h"
#include "mcsprog/mcsprog.h"
#include "support/sleep.h"
#include "tests/fake/calibrate.h"
#include "tests/fake/fake_platform.h"
#include "tests/mcs/mcs_fixture.h"
#include "tests/util/screens.h"

namespace {

using fake::R;
using fake::reg;
using fake::W;

class McsChipPins : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_to_idle();
    reset_state();
  }
};

TEST_F(McsChipPins, DataLinesD0OnPin39FirstD7OnPin32Last) {
  wr_chip_data(0xA5);
  EXPECT_EQ(fake::reg_writes(),
            (std::vector<reg>{W(0xE4, 0x40), W(0xE4, 0x40), W(0xE4, 0x50),
                              W(0xE4, 0x50), W(0xE4, 0x50), W(0xE4, 0x52),
                              W(0xE4, 0x52), W(0xE3, 0x80)}));
  // Pins 39, 37, 34, 32 high; 38, 36, 35, 33 low.
  EXPECT_EQ(rd_ttl_buf(4), 0x52);
  EXPECT_EQ(rd_ttl_buf(3), 0x80);
}

TEST_F(McsChipPins, DataReadDrivesAllOnesThenReadsTwoRegisters) {
  // Pins 33-39 read 0,1,0,0,1,0,1 (pin 33 first), pin 32 reads 1.
  fake::set_reader([](uint16_t) {
    return (uint8_t)(fake::trace().back().value == 0xE4 ? 0x52 : 0x80);
  });
  EXPECT_EQ(rd_chip_data(), 0xA5);
  std::vector<reg> r = fake::regs();
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r[7], W(0xE3, 0x80));  // the eighth data pin set high
  EXPECT_EQ(r[8], R(0xE4, 0x52));
  EXPECT_EQ(r[9], R(0xE3, 0x80));
  EXPECT_EQ(rd_ttl_buf(4), 0x7F);
}

TEST_F(McsChipPins, AddressLowByteInOneWriteThenA8ToA12PinByPin) {
  wr_chip_address(0x1234);
  // A8-A12 = 0,1,0,0,1 on pins 21-25.
  EXPECT_EQ(fake::reg_writes(),
            (std::vector<reg>{W(0xE0, 0x34), W(0xE2, 0x00), W(0xE2, 0x20),
                              W(0xE2, 0x20), W(0xE2, 0x20), W(0xE3, 0x01)}));
  fake::clear_trace();
  wr_chip_address(0x0FFF);
  EXPECT_EQ(rd_ttl_buf(0), 0xFF);
  EXPECT_EQ(rd_ttl_buf(2), 0xF0);
  EXPECT_EQ(rd_ttl_buf(3), 0x00);
}

// A13 on P2.5 (pin 26, bit 1 of register 0xE3) for the AT89C55's upper
// 4 KB; the smaller parts ignore the pin, and it is not written for them.
TEST_F(McsChipPins, A13OnPin26ForTheAT89C55Only) {
  struct {
    void (*model)(void);
    bool a13;
  } cases[] = {
      {set_model_51, false}, {set_model_52, false}, {set_model_55, true}};
  for (const auto &c : cases) {
    fake::reset_to_idle();
    c.model();
    wr_chip_address(0x2FFF);
    std::vector<reg> w = fake::reg_writes();
    ASSERT_EQ(w.size(), c.a13 ? 7u : 6u);
    EXPECT_EQ(w[5], W(0xE3, 0x00));  // A12 = 0
    if (c.a13) {
      EXPECT_EQ(w[6], W(0xE3, 0x02));  // A13 = 1
    }
    EXPECT_EQ((rd_ttl_buf(3) >> 1) & 1, c.a13);
  }
}

TEST_F(McsChipPins, ModePinsInBitOrder) {
  struct {
    uint8_t code;
    int p27, p28, p16, p17;
  } cases[] = {{14, 0, 1, 1, 1}, {0x1F, 1, 1, 1, 1}, {12, 0, 0, 1, 1},
               {0, 0, 0, 0, 0},  {1, 1, 0, 0, 0},    {3, 1, 1, 0, 0},
               {5, 1, 0, 1, 0}};
  for (const auto &c : cases) {
    fake::clear_trace();
    wr_fpm(c.code);
    std::vector<reg> w = fake::reg_writes();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].id, 0xE3);  // pin 27 first, then 28, 16, 17
    EXPECT_EQ(w[2].id, 0xE1);
    EXPECT_EQ((rd_ttl_buf(3) >> 2) & 1, c.p27) << (int)c.code;
    EXPECT_EQ((rd_ttl_buf(3) >> 3) & 1, c.p28) << (int)c.code;
    EXPECT_EQ((rd_ttl_buf(1) >> 7) & 1, c.p16) << (int)c.code;
    EXPECT_EQ((rd_ttl_buf(2) >> 0) & 1, c.p17) << (int)c.code;
  }
}

TEST_F(McsChipPins, ProgPulseHighLowDelayHigh) {
  fake::calibrate(1000);
  uint32_t one_ms = get_one_ms();
  ASSERT_GT(one_ms, 900u);
  fake::clear_trace();
  uint64_t units = fake::loop_units();
  pulse_nprog_x(0.1f);
  EXPECT_EQ(fake::reg_writes(),
            (std::vector<reg>{W(0xE3, 0x20), W(0xE3, 0x00), W(0xE3, 0x20)}));
  EXPECT_EQ(fake::loop_units() - units, (uint64_t)(0.1f * (double)one_ms));
  units = fake::loop_units();
  pulse_nprog_x(10.0f);
  EXPECT_EQ(fake::loop_units() - units, 10ull * one_ms);
  fake::clear_trace();
  units = fake::loop_units();
  pulse_nprog();
  EXPECT_EQ(fake::reg_writes().size(), 3u);
  EXPECT_EQ(fake::loop_units(), units);
}

TEST_F(McsChipPins, ChipInitFromTheIdleSocket) {
  const std::vector<reg> expected = {
      // ground on pin 20, Vcc 5 V and Vhh 12 V levels
      W(0xE2, 0x08), W(0xF2, 0), W(0xEA, 0), W(0xEF, 0x00), W(0xE7, 139),
      W(0xE6, 210),
      // Vcc on pin 40
      W(0xE4, 0x80), W(0xF4, 0), W(0xED, 0x01), W(0xEE, 0),
      // oscillator on pins 18 and 19
      W(0xEF, 0x20), W(0xE2, 0x0A), W(0xE2, 0x0E), W(0xF2, 0), W(0xF2, 0),
      W(0xEA, 0), W(0xEA, 0), W(0xEF, 0x30),
      // RST low five times, then high
      W(0xE1, 0), W(0xE1, 0), W(0xE1, 0), W(0xE1, 0), W(0xE1, 0), W(0xE1, 0x01),
      // PSEN low, PROG high, EA/VPP high
      W(0xE3, 0x00), W(0xE3, 0x20), W(0xE3, 0x60),
      // data all ones, pin 39 first
      W(0xE4, 0xC0), W(0xE4, 0xE0), W(0xE4, 0xF0), W(0xE4, 0xF8), W(0xE4, 0xFC),
      W(0xE4, 0xFE), W(0xE4, 0xFF), W(0xE3, 0xE0),
      // address all ones (the AT89C52: A8-A12)
      W(0xE0, 0xFF), W(0xE2, 0x1E), W(0xE2, 0x3E), W(0xE2, 0x7E), W(0xE2, 0xFE),
      W(0xE3, 0xE1)};
  chip_init();
  EXPECT_EQ(fake::reg_writes(), expected);
  EXPECT_EQ(fake::regs().size(), expected.size());  // nothing is read
}

TEST_F(McsChipPins, TwelveVoltsOnEaVppAfterItsOtherSourcesOpen) {
  chip_init();
  fake::clear_trace();
  set_nea_12v();
  EXPECT_EQ(fake::reg_writes(),
            (std::vector<reg>{W(0xE3, 0xE1), W(0xED, 0x01), W(0xEE, 0),
                              W(0xF5, 0), W(0xEB, 0), W(0xF3, 0x40)}));
}

TEST_F(McsChipPins, ReadyWaitCountsPollsOfPin14) {
  fake::calibrate(0);
  fake::clear_trace();
  EXPECT_EQ(wait_rdy(), 1);  // no calibration: no poll at all
  EXPECT_EQ(fake::reads_of(0xE1), 0);

  fake::calibrate(1000);
  fake::set_reader([](uint16_t) { return (uint8_t)0x00; });  // busy
  fake::clear_trace();
  EXPECT_EQ(wait_rdy(), 1);
  EXPECT_EQ(fake::reads_of(0xE1), (int)(5 * get_one_ms()));
  EXPECT_EQ(fake::reg_writes().front(), W(0xE1, 0x20));  // pin 14 up first

  fake::set_reader([](uint16_t) { return (uint8_t)0x20; });  // ready
  fake::clear_trace();
  EXPECT_EQ(wait_rdy(), 0);
  EXPECT_EQ(fake::reads_of(0xE1), 1);
}

TEST_F(McsChipPins, TimingCheckSpeaksOnlyWithoutCalibration) {
  fake::calibrate(0);
  EXPECT_EQ(mcstest::run([] { test_if_timer(); }), screens::kMcsTimingError);
  EXPECT_EQ(test_if_timer(), 1);
  fake::calibrate(1000);
  EXPECT_EQ(mcstest::run([] { test_if_timer(); }), "");
  EXPECT_EQ(test_if_timer(), 0);
}

}  // namespace
