// The AT90S8515's programming pins, register write by register write:
// entry into programming mode, the three loads, the data bus, the read
// window, the write pulse and the ready wait.
#include <gtest/gtest.h>

#include <vector>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "support/sleep.h"
#include "tests/fake/calibrate.h"
#include "tests/fake/fake_platform.h"

namespace {

using fake::R;
using fake::reg;
using fake::W;

class ChipPins : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset_to_idle(); }
  // Port reads answer with the levels a chip would leave on the pins.
  static void answer(uint8_t data) {
    fake::set_reader([data](uint16_t) { return data; });
  }
};

TEST_F(ChipPins, ChipInitPowersTheChipThenRaisesResetTo12V) {
  const std::vector<reg> expected = {
      // Vcc and Vhh levels
      W(0xE7, 139), W(0xE6, 210),
      // ground on pin 20
      W(0xE2, 0x08), W(0xF2, 0), W(0xEA, 0), W(0xEF, 0),
      // RESET 0, BS 0, WR 1, OE 1, XTAL1 0
      W(0xE1, 0x00), W(0xE1, 0x00), W(0xE1, 0x10), W(0xE1, 0x18), W(0xE2, 0x08),
      // Vcc on pin 40
      W(0xE4, 0x80), W(0xF4, 0), W(0xED, 0x01), W(0xEE, 0),
      // OE 1 four more times, RESET 1
      W(0xE1, 0x18), W(0xE1, 0x18), W(0xE1, 0x18), W(0xE1, 0x18), W(0xE1, 0x19),
      // 12 V on RESET
      W(0xED, 0x01), W(0xEE, 0), W(0xE9, 0), W(0xE1, 0x19), W(0xF1, 0x01)};
  chip_init();
  EXPECT_EQ(fake::reg_writes(), expected);
}

struct load_case {
  const char *name;
  void (*load)(int bs, int byte);
  int bs;
  int byte;
  int e1_xa1, e1_xa0, e1_bs;  // bank 1 after each of the three pin steps
};
void PrintTo(const load_case &c, std::ostream *os) { *os << c.name; }

class Loads : public ChipPins,
              public ::testing::WithParamInterface<load_case> {};

TEST_P(Loads, SetXa1Xa0BsThenDataThenOneXtal1Pulse) {
  const load_case &c = GetParam();
  c.load(c.bs, c.byte);
  EXPECT_EQ(fake::reg_writes(),
            (std::vector<reg>{W(0xE1, c.e1_xa1), W(0xE1, c.e1_xa0),
                              W(0xE1, c.e1_bs), W(0xE0, c.byte & 0xFF),
                              W(0xE2, 0x00), W(0xE2, 0x04), W(0xE2, 0x00)}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Loads,
    ::testing::Values(
        load_case{"Command", ld_cmd, 0, 0x10, 0x80, 0x80, 0x80},
        load_case{"AddressHigh", ld_addr, 1, 0x0F, 0x00, 0x00, 0x20},
        load_case{"AddressLow", ld_addr, 0, 0xA5, 0x00, 0x00, 0x00},
        load_case{"DataLow", ld_data, 0, 0x34, 0x00, 0x40, 0x40},
        load_case{"DataHighOnlyLow8Bits", ld_data, 1, 0x1A5, 0x00, 0x40, 0x60}),
    [](const ::testing::TestParamInfo<load_case> &i) {
      return std::string(i.param.name);
    });

TEST_F(ChipPins, DataBusTakesTheLow8BitsInOneWrite) {
  wr_pb(0x3C5);
  EXPECT_EQ(fake::reg_writes(), (std::vector<reg>{W(0xE0, 0xC5)}));
  EXPECT_EQ(rd_ttl_buf(0), 0xC5);
}

TEST_F(ChipPins, ReadingTheBusRaisesEveryLineFirstAndLeavesThemHigh) {
  answer(0x5A);
  EXPECT_EQ(rd_pb(), 0x5A);
  EXPECT_EQ(fake::regs(), (std::vector<reg>{W(0xE0, 0xFF), R(0xE0, 0x5A)}));
  EXPECT_EQ(rd_ttl_buf(0), 0xFF);
  wr_pb(0x12);
  EXPECT_EQ(rd_ttl_buf(0), 0x12);
}

TEST_F(ChipPins, ChipDataIsReadWhileOeIsLow) {
  wr_pin(PIN_OE, 1);
  fake::clear_trace();
  answer(0xA7);
  EXPECT_EQ(rd_chip_data(), 0xA7);
  EXPECT_EQ(fake::regs(), (std::vector<reg>{W(0xE1, 0x00), W(0xE0, 0xFF),
                                            R(0xE0, 0xA7), W(0xE1, 0x08)}));
}

TEST_F(ChipPins, WritePulseIsOneNegativePulseLeavingWrHigh) {
  pulse_nwr();
  EXPECT_EQ(fake::reg_writes(),
            (std::vector<reg>{W(0xE1, 0x10), W(0xE1, 0x00), W(0xE1, 0x10)}));
}

TEST_F(ChipPins, ReadyWaitWithoutCalibrationReadsNothing) {
  fake::calibrate(0);
  ASSERT_EQ(get_one_ms(), 0u);
  fake::clear_trace();
  EXPECT_EQ(wait_rdy(), 1);
  EXPECT_TRUE(fake::trace().empty());
}

TEST_F(ChipPins, ReadyAtTheFirstReading) {
  fake::calibrate(5);
  fake::clear_trace();
  answer(0x04);
  EXPECT_EQ(wait_rdy(), 0);
  EXPECT_EQ(fake::regs(), (std::vector<reg>{W(0xE1, 0x04), R(0xE1, 0x04)}));
}

TEST_F(ChipPins, ReadyWaitGivesUpAfterFiveReadingsPerMillisecondUnit) {
  fake::calibrate(5);
  ASSERT_GT(get_one_ms(), 0u);
  fake::clear_trace();
  answer(0xFB);  // every pin high but RDY/BSY
  EXPECT_EQ(wait_rdy(), 1);
  EXPECT_EQ(fake::reads_of(0xE1), (int)(5 * get_one_ms()));
}

TEST_F(ChipPins, ReadyWaitEndsAtTheReadingThatSeesReady) {
  fake::calibrate(5);
  ASSERT_GT(get_one_ms(), 1u);
  fake::clear_trace();
  int n = 0;
  fake::set_reader([&n](uint16_t) -> uint8_t { return ++n < 7 ? 0 : 0x04; });
  EXPECT_EQ(wait_rdy(), 0);
  EXPECT_EQ(fake::reads_of(0xE1), 7);
}

}  // namespace
