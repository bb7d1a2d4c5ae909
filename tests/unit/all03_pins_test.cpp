// Socket pin drivers: the register and bit of every driver of every pin,
// and the exact write sequence of each connection operation.
#include <gtest/gtest.h>

#include "all03/all03.h"
#include "tests/fake/fake_platform.h"

namespace {

using fake::reg;
using fake::W;

class Pins : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset_to_idle(); }
};

// The socket pin table, Vcc column: register and bit, or 0 for none.
struct vcc_entry {
  int pin, id, bit;
};
const vcc_entry kVcc[] = {
    {1, 0xEE, 5},  {5, 0xEE, 4},  {7, 0xEE, 3},  {9, 0xEE, 2},  {26, 0xEE, 1},
    {27, 0xEE, 0}, {28, 0xED, 7}, {29, 0xED, 6}, {30, 0xED, 5}, {31, 0xED, 4},
    {32, 0xED, 3}, {34, 0xED, 2}, {36, 0xED, 1}, {40, 0xED, 0},
};

TEST_F(Pins, EveryPinsLogicVopAndVhhBit) {
  struct {
    void (*drive)(int, int);
    int first_id;
  } drivers[] = {{wr_pin, 0xE0}, {wr_vop_pin, 0xE8}, {wr_vhh_pin, 0xF0}};
  for (const auto &d : drivers) {
    for (int p = 1; p <= 40; p++) {
      fake::clear_trace();
      d.drive(p, 1);
      d.drive(p, 0);
      int id = d.first_id + (p - 1) / 8, mask = 1 << ((p - 1) % 8);
      EXPECT_EQ(fake::regs(), (std::vector<reg>{W(id, mask), W(id, 0)}))
          << "pin " << p << " driver at " << std::hex << d.first_id;
    }
  }
}

TEST_F(Pins, EveryPinsVccSwitch) {
  for (int p = 1; p <= 40; p++) {
    int id = 0, bit = 0;
    for (const vcc_entry &e : kVcc)
      if (e.pin == p)
        id = e.id, bit = e.bit;
    fake::clear_trace();
    wr_vcc_pin(p, 1);
    int ed = id == 0xED ? 1 << bit : 0, ee = id == 0xEE ? 1 << bit : 0;
    EXPECT_EQ(fake::regs(), (std::vector<reg>{W(0xED, ed), W(0xEE, ee)}))
        << "pin " << p;
    wr_vcc_pin(p, 0);
  }
}

TEST_F(Pins, EveryPinsVhhCSwitch) {
  for (int p = 1; p <= 40; p++) {
    fake::clear_trace();
    wr_vhh_c_pin(p, 1);
    int v = (p >= 28 && p <= 32) ? 0x80 >> (p - 28) : 0;
    EXPECT_EQ(fake::regs(), (std::vector<reg>{W(0xF5, v)})) << "pin " << p;
    wr_vhh_c_pin(p, 0);
  }
}

TEST_F(Pins, LogicOutputsBuildOnTheShadow) {
  wr_pin(9, 1);
  wr_pin(16, 1);
  wr_pin(9, 0);
  EXPECT_EQ(fake::regs(),
            (std::vector<reg>{W(0xE1, 0x01), W(0xE1, 0x81), W(0xE1, 0x80)}));
}

TEST_F(Pins, RdPinRaisesTheOutputThenReads) {
  fake::set_reader([](uint16_t) { return (uint8_t)0xFB; });  // pin 11 low
  EXPECT_EQ(rd_pin(11), 0);
  fake::set_reader([](uint16_t) { return (uint8_t)0x04; });
  EXPECT_EQ(rd_pin(11), 1);
  std::vector<reg> r = fake::regs();
  EXPECT_EQ(r[0], W(0xE1, 0x04));
  EXPECT_EQ(r[1], (reg{false, 0xE1, 0xFB}));
  EXPECT_EQ(rd_ttl_buf(1), 0x04);
}

TEST_F(Pins, VccSwitchesOfBothRegisters) {
  wr_vcc_pin(1, 1);
  wr_vcc_pin(40, 1);
  EXPECT_EQ(fake::regs(), (std::vector<reg>{W(0xED, 0x00), W(0xEE, 0x20),
                                            W(0xED, 0x01), W(0xEE, 0x20)}));
}

TEST_F(Pins, VhhCOnlyOnPins28To32) {
  wr_vhh_c_pin(28, 1);
  wr_vhh_c_pin(33, 1);
  EXPECT_EQ(fake::regs(), (std::vector<reg>{W(0xF5, 0x80), W(0xF5, 0x80)}));
}

struct sequence_case {
  const char *name;
  void (*run)(void);
  std::vector<reg> writes;
};

void gnd_20() { set_gnd_20(); }
void gnd_11_30() { set_gnd_11_30(); }
void vop24_7_off() { wr_vop24_7(0); }
void vop24_25_on() { wr_vop24_25(1); }
void osc_2_3_on() { wr_osc_2_3(1); }
void osc_18_19_on() { wr_osc_18_19(1); }
void f_osc_on() { select_f_osc(1); }
void vcc_40() { set_vcc_40(); }

// From the idle state.
const sequence_case kSequences[] = {
    {"set_gnd_20", gnd_20, {W(0xE2, 0x08), W(0xF2, 0), W(0xEA, 0), W(0xEF, 0)}},
    {"set_gnd_11_30",
     gnd_11_30,
     {W(0xE1, 0x04), W(0xF1, 0), W(0xE9, 0), W(0xE3, 0x20), W(0xF3, 0),
      W(0xEB, 0), W(0xED, 0), W(0xEE, 0), W(0xF5, 0), W(0xEF, 0x01)}},
    {"wr_vop24_7(0)",
     vop24_7_off,
     {W(0xE0, 0x40), W(0xF0, 0), W(0xE8, 0), W(0xED, 0), W(0xEE, 0),
      W(0xEF, 0)}},
    {"wr_vop24_25(1)",
     vop24_25_on,
     {W(0xE3, 0x01), W(0xF3, 0), W(0xEB, 0), W(0xEF, 0x04)}},
    {"wr_osc_2_3(1)",
     osc_2_3_on,
     {W(0xE0, 0x02), W(0xE0, 0x06), W(0xF0, 0), W(0xF0, 0), W(0xEF, 0x08)}},
    {"wr_osc_18_19(1)",
     osc_18_19_on,
     {W(0xE2, 0x02), W(0xE2, 0x06), W(0xF2, 0), W(0xF2, 0), W(0xEA, 0),
      W(0xEA, 0), W(0xEF, 0x10)}},
    {"select_f_osc(1)", f_osc_on, {W(0xEF, 0x20)}},
    {"set_vcc_40",
     vcc_40,
     {W(0xE4, 0x80), W(0xF4, 0), W(0xED, 0x01), W(0xEE, 0)}},
};

TEST_F(Pins, ConnectionSequences) {
  for (const sequence_case &c : kSequences) {
    init_h();
    fake::clear_trace();
    c.run();
    EXPECT_EQ(fake::regs(), c.writes) << c.name;
  }
}

TEST_F(Pins, GroundSelectionsAreAlternatives) {
  set_gnd_11_30();
  set_gnd_20();
  EXPECT_EQ(rd_other_en_buf() & 1, 0);
  EXPECT_EQ(rd_ttl_buf(1) & 0x04, 0x04);  // pin 11
  EXPECT_EQ(rd_ttl_buf(2) & 0x08, 0x08);  // pin 20
  EXPECT_EQ(rd_ttl_buf(3) & 0x20, 0x20);  // pin 30
}

TEST_F(Pins, OscillatorAndFrequencyBitsTogether) {
  select_f_osc(1);
  wr_osc_18_19(1);
  EXPECT_EQ(rd_other_en_buf(), 0x30);
}

}  // namespace
