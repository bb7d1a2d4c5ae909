// Register traffic of the idle state, detection, supply levels and the LED.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "all03/all03.h"
#include "sim/card.h"
#include "tests/fake/fake_platform.h"

using fake::reg;
using fake::W;

namespace {

class Supply : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset_to_idle(); }
};

TEST_F(Supply, InitHWritesTwentyTwoRegistersInOrder) {
  init_h();
  std::vector<reg> want;
  for (int id :
       {0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5,
        0xF6, 0xED, 0xEE, 0xEF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xF7})
    want.push_back(W(id, 0));
  want.push_back(W(0xE7, 15));
  EXPECT_EQ(fake::regs(), want);
  // Each register write is the id to the id port, the value to the data
  // port, and nothing else.
  EXPECT_EQ(fake::trace().size(), 44u);
  EXPECT_EQ(fake::trace()[0], (fake::access{true, 0x2E0, 0xE8}));
  EXPECT_EQ(fake::trace()[1], (fake::access{true, 0x2E2, 0x00}));
}

TEST_F(Supply, InitHClearsEveryShadowButTheVopAndVhhLevels) {
  set_vop(5.0f);
  set_vhh(12.0f);
  wr_pin(9, 1);
  wr_vhh_pin(9, 1);
  wr_vcc_pin(40, 1);
  wr_vhh_c_pin(31, 1);
  wr_vop_pin(3, 1);
  select_f_osc(1);
  wr_led_good(1);
  init_h();
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(rd_ttl_buf(i), 0);
    EXPECT_EQ(rd_vop_en_buf(i), 0);
    EXPECT_EQ(rd_vhh_en_buf(i), 0);
  }
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(rd_vcc_en_buf(i), 0);
    EXPECT_EQ(rd_vhh_en_c_buf(i), 0);
  }
  EXPECT_EQ(rd_other_en_buf(), 0);
  EXPECT_EQ(rd_id_f7_buf(), 0);
  EXPECT_EQ(rd_vcc_buf(), 15);
  EXPECT_EQ(rd_vop_buf(), 55);  // 5.6 / 0.1 lies just below 56
  EXPECT_EQ(rd_vhh_buf(), 210);
}

struct level_case {
  const char *call;
  float volts;
  double step;
  int rounded;   // 32-bit build: sum rounded to single precision
  int extended;  // 16-bit build: sum kept at x87 precision
};

const level_case kLevels[] = {
    {"set_vcc(0.0)", 0.0f, 0.04, 15, 14},
    {"set_vcc(5.0)", 5.0f, 0.04, 139, 139},
    {"set_vhh(12.0)", 12.0f, 0.06, 210, 210},
    {"set_vop(0.0)", 0.0f, 0.1, 6, 5},
};

TEST(LevelCode, BothPrecisionsGiveTheirBuildsCodes) {
  for (const level_case &c : kLevels) {
    EXPECT_EQ(level_code_rounded(c.volts, c.step), c.rounded) << c.call;
    EXPECT_EQ(level_code_extended(c.volts, c.step), c.extended) << c.call;
  }
}

// What the x87 unit computes for the level codes: the quotient, and in the
// 16-bit build the sum too, at its 64-bit mantissa.
static_assert(LDBL_MANT_DIG == 64, "long double is the x87 format here");
int x87_rounded(float volts, double step) {
  float sum = (float)((double)volts + 0.6);
  long double q = (long double)sum / (long double)step;
  return (int)q & 0xFF;
}
int x87_extended(float volts, double step) {
  long double q = ((long double)volts + (long double)0.6) / (long double)step;
  return (int16_t)q & 0xFF;
}

// Every voltage from -1 V (sums below 0 too) to 25.6 V in 10 mV steps; for
// each supply every voltage at which its code changes (the float nearest
// k * step - 0.6, where the quotient lies nearest a whole number) with its
// neighbours; small ones.
std::vector<float> table_voltages(double step) {
  std::vector<float> v;
  for (int cv = -100; cv <= 2560; cv++)
    v.push_back((float)(cv / 100.0));
  for (int k = 0; k <= 256; k++) {
    float edge = (float)(k * step - 0.6);
    v.push_back(edge);
    v.push_back(std::nextafter(edge, -1.0f));
    v.push_back(std::nextafter(edge, 100.0f));
  }
  for (float tiny : {0x1p-34f, 1e-9f, 3e-7f, 0.001f})
    for (float sign : {1.0f, -1.0f})
      v.push_back(sign * tiny);
  return v;
}

TEST(LevelCode, BothAreTheX87UnitsCodesAtEveryVoltageOfTheTable) {
  for (double step : {0.1, 0.06, 0.04}) {
    for (float volts : table_voltages(step)) {
      ASSERT_EQ(level_code_rounded(volts, step), x87_rounded(volts, step))
          << std::hexfloat << volts << std::defaultfloat << " V, step " << step;
      ASSERT_EQ(level_code_extended(volts, step), x87_extended(volts, step))
          << std::hexfloat << volts << std::defaultfloat << " V, step " << step;
    }
  }
}

TEST_F(Supply, LevelsGoToTheirRegistersAndShadows) {
  set_vcc(5.0f);
  set_vhh(12.0f);
  set_vop(0.0f);
  EXPECT_EQ(fake::regs(),
            (std::vector<reg>{W(0xE7, 139), W(0xE6, 210), W(0xE5, 6)}));
  EXPECT_EQ(rd_vcc_buf(), 139);
  EXPECT_EQ(rd_vhh_buf(), 210);
  EXPECT_EQ(rd_vop_buf(), 6);
}

TEST_F(Supply, LedOnThenOff) {
  wr_led_good(1);
  wr_led_good(0);
  EXPECT_EQ(fake::regs(), (std::vector<reg>{W(0xF7, 0x08), W(0xF7, 0x00)}));
}

TEST_F(Supply, DetectionReadsTwentyThreeIdsAfterInitH) {
  sim::card card(0x2E0);
  fake::attach_card(&card);
  EXPECT_EQ(test_base_address(), 0);
  std::vector<reg> r = fake::regs();
  ASSERT_EQ(r.size(), 22u + 23u);
  for (int i = 0; i < 23; i++) {
    EXPECT_FALSE(r[22 + i].write);
    EXPECT_EQ(r[22 + i].id, 0xE0 + i);
  }
  EXPECT_TRUE(card.socket_dead());
}

// What the card answers decides; any pin high or any control id other than
// 0xFF means no card.
TEST_F(Supply, DetectionRule) {
  struct {
    const char *what;
    int id;
    uint8_t value;
    int result;
  } cases[] = {
      {"all pins low, controls 0xFF", -1, 0, 0},
      {"pin 1 high", 0xE0, 0x01, 1},
      {"pin 40 high", 0xE4, 0x80, 1},
      {"id 0xE5 reads 0xFE", 0xE5, 0xFE, 1},
      {"id 0xF6 reads 0x7F", 0xF6, 0x7F, 1},
      {"id 0xF7 is not read", 0xF7, 0x00, 0},
  };
  for (const auto &c : cases) {
    // The id last written to the id port selects what the bus answers.
    fake::set_reader([&](uint16_t) -> uint8_t {
      int selected = fake::trace().back().value;
      if (selected == c.id)
        return c.value;
      return selected <= 0xE4 ? 0x00 : 0xFF;
    });
    EXPECT_EQ(test_base_address(), c.result) << c.what;
  }
}

TEST_F(Supply, InitHLeavesTheVirtualSocketDead) {
  sim::card card(0x2E0);
  fake::attach_card(&card);
  set_vcc(5.0f);
  set_vhh(12.0f);
  set_gnd_20();
  set_vcc_40();
  wr_pin(9, 1);
  wr_vhh_pin(9, 1);
  select_f_osc(1);
  wr_osc_18_19(1);
  wr_vop24_25(1);
  wr_vhh_c_pin(29, 1);
  wr_led_good(1);
  EXPECT_FALSE(card.socket_dead());
  init_h();
  EXPECT_TRUE(card.socket_dead());
  for (int p = 1; p <= 40; p++) {
    EXPECT_FALSE(card.drive(p).high) << "pin " << p;
    EXPECT_FALSE(card.drive(p).osc) << "pin " << p;
  }
}

TEST_F(Supply, EmptyBusIsNoCard) { EXPECT_EQ(test_base_address(), 1); }

TEST_F(Supply, CardAtAnotherBaseDoesNotAnswer) {
  sim::card card(0x300);
  fake::attach_card(&card);
  EXPECT_EQ(test_base_address(), 1);
  set_base_address(0x300);
  EXPECT_EQ(test_base_address(), 0);
  reset_card_state();
}

}  // namespace
