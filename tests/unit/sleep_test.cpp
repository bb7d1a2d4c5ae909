// Calibration of the delay loop against a tick source under the test's
// control, and the delays counted in loop units.
#include "support/sleep.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "tests/fake/fake_platform.h"

namespace {

const int32_t kTicksPerDay = 0x1800B0;  // the BIOS count wraps at midnight

// A machine on which one tick lasts a fixed number of loop units; its tick
// count starts at start and wraps at midnight.
void machine(uint64_t units_per_tick, int32_t start = 0) {
  fake::set_tick_source([=] {
    return (int32_t)((start + fake::loop_units() / units_per_tick) %
                     kTicksPerDay);
  });
}

// Each trial as the calibration ran it: units between its two tick reads.
struct tick_log {
  std::vector<uint64_t> units_at_read;
  std::vector<uint64_t> trial_units() const {
    std::vector<uint64_t> t;
    for (size_t i = 0; i + 1 < units_at_read.size(); i += 2)
      t.push_back(units_at_read[i + 1] - units_at_read[i]);
    return t;
  }
};

// Ticks that jump: trial k lasts lengths[k] ticks (0 when not given).
void jumps(const std::vector<int32_t> &lengths, tick_log *log = nullptr) {
  auto reads = std::make_shared<int>(0);
  fake::set_tick_source([=] {
    int i = (*reads)++;
    if (log)
      log->units_at_read.push_back(fake::loop_units());
    size_t trial = (size_t)i / 2;
    int32_t d = trial < lengths.size() ? lengths[trial] : 0;
    return i % 2 ? 1000 + d : 1000;
  });
}

std::vector<uint64_t> doubling(int trials) {
  std::vector<uint64_t> n;
  for (int k = 0; k < trials; k++)
    n.push_back(1024ull << k);
  return n;
}

// Sets one_ms the only way the program can: through a calibration whose
// trial `trial` measures d ticks and every earlier one none.
void calibrate(int trial, int32_t d) {
  std::vector<int32_t> lengths(trial + 1, 0);
  lengths[trial] = d;
  jumps(lengths);
  ASSERT_EQ(test_timer(), 0);
  fake::reset();
}

TEST(Calibration, FirstTrialOverFiftyTicksGivesOneMs) {
  // 2^20 units are the first to take over 50 ticks: 60, so
  // one_ms = trunc(1048576 / (60 * 54.94)) = 318.
  fake::reset();
  machine(17476);
  EXPECT_EQ(test_timer(), 0);
  EXPECT_EQ(get_one_ms(), 318u);
  EXPECT_EQ(fake::loop_units(), 1024ull * ((1 << 11) - 1));

  tick_log log;
  fake::reset();
  jumps({0, 3, 50, 50, 0, 0, 0, 0, 0, 0, 60}, &log);
  EXPECT_EQ(test_timer(), 0);
  EXPECT_EQ(get_one_ms(), 318u);
  EXPECT_EQ(log.trial_units(), doubling(11));
}

TEST(Calibration, TrialAcrossMidnightCountsAsShort) {
  // The 2^20 trial starts 21 ticks before midnight and ends after it: its
  // difference is negative, and the 2^21 trial measures 120 ticks.
  fake::reset();
  machine(17476, kTicksPerDay - 80);
  EXPECT_EQ(test_timer(), 0);
  EXPECT_EQ(get_one_ms(), 318u);  // trunc(2097152 / (120 * 54.94))
  EXPECT_EQ(fake::loop_units(), 1024ull * ((1 << 12) - 1));
}

TEST(Calibration, QuotientBelowOneFails) {
  // 50 ticks is not enough; 51 ticks for 2048 units gives 0.73: no
  // calibration, and no further trial.
  calibrate(5, 100);
  ASSERT_NE(get_one_ms(), 0u);
  tick_log log;
  jumps({50, 51}, &log);
  EXPECT_EQ(test_timer(), 1);
  EXPECT_EQ(get_one_ms(), 0u);
  EXPECT_EQ(log.trial_units(), doubling(2));
}

// Trials of exactly 50 ticks are short: each doubles n, and one_ms stays at
// the 0 set when the calibration began. (Reaching the trial of 2^31 units
// takes 2^31 - 1024 units before it, so this one stops at the 13th trial;
// the test below runs the whole of it.)
TEST(Calibration, TrialsOfFiftyTicksDoubleTheCount) {
  calibrate(5, 100);
  tick_log log;
  auto reads = std::make_shared<int>(0);
  fake::set_tick_source([&log, reads] {
    log.units_at_read.push_back(fake::loop_units());
    if (++*reads == 25) {  // the start of the 13th trial
      EXPECT_EQ(get_one_ms(), 0u);
      con_getch();  // no keys: leaves the calibration through fake::run
    }
    return (int32_t)(*reads % 2 ? 1000 : 1050);
  });
  EXPECT_EQ(fake::run([] { test_timer(); }), -2);
  EXPECT_EQ(log.trial_units(), doubling(12));
}

// A machine so quick that even 2^31 units take 50 ticks or less: 22 trials,
// the last of 2^31 units, and no calibration. The units really run: 2^32 -
// 1024 of them, some seconds on the fake platform.
TEST(Calibration, QuickMachineFailsAfterTwoToThe31Units) {
  fake::reset();
  tick_log log;
  jumps({}, &log);
  EXPECT_EQ(test_timer(), 1);
  EXPECT_EQ(get_one_ms(), 0u);
  EXPECT_EQ(log.trial_units(), doubling(22));
  EXPECT_EQ(log.trial_units().back(), 1ull << 31);
}

// The 16-bit build computed one_ms in the x87 unit, with its 64-bit
// mantissa; in double (the host, and floating point as a library) it
// truncates to the same count for every count of units a trial runs and
// every tick count up to 100000.
static_assert(LDBL_MANT_DIG == 64, "long double is the x87 format here");

TEST(Calibration, DoubleGivesTheX87UnitsOneMs) {
  const double ms_per_tick = 54.94;
  for (uint32_t n : doubling(22)) {
    for (int32_t d = 51; d <= 100000; d++) {
      uint32_t in_double = (uint32_t)((double)n / ((double)d * ms_per_tick));
      uint32_t x87 = (uint32_t)((long double)n /
                                ((long double)d * (long double)ms_per_tick));
      ASSERT_EQ(in_double, x87) << n << " units in " << d << " ticks";
    }
  }
}

TEST(Delays, CountWholeMillisecondsThenTheFraction) {
  // 2^26 units in 1221 ticks: one_ms = trunc(67108864 / 67081.74) = 1000.
  calibrate(16, 1221);
  ASSERT_EQ(get_one_ms(), 1000u);
  struct {
    float ms;
    uint64_t units;
  } fractional[] = {
      {1.5f, 1500}, {0.0f, 0},      {0.5f, 500},
      {2.0f, 2000}, {1.1f, 1100},   {2.3f, 2299},  // 2.3f is 2.29999995
      {0.0004f, 0}, {10.0f, 10000}, {-1.5f, 0},
  };
  for (const auto &c : fractional) {
    fake::reset();
    fdelay_ms(c.ms);
    EXPECT_EQ(fake::loop_units(), c.units) << c.ms;
  }
  struct {
    int ms;
    uint64_t units;
  } whole[] = {{0, 0}, {-1, 0}, {-30000, 0}, {1, 1000}, {3, 3000}};
  for (const auto &c : whole) {
    fake::reset();
    delay_ms(c.ms);
    EXPECT_EQ(fake::loop_units(), c.units) << c.ms;
  }
}

TEST(Delays, NothingWaitsWithoutCalibration) {
  fake::reset();
  jumps({50, 51});
  ASSERT_EQ(test_timer(), 1);
  fake::reset();
  delay_ms(30000);
  fdelay_ms(1.5f);
  fdelay_ms(10.0f);
  EXPECT_EQ(fake::loop_units(), 0u);
}

}  // namespace
