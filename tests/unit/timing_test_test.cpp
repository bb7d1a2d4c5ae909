// The interactive timing test: its screen, the 30 000 ms of loop units
// between its two tick reads, and the figures it prints.
#include "support/timing_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/sleep.h"
#include "tests/fake/fake_platform.h"
#include "tests/util/screens.h"

namespace {

// one_ms as the program gets it, from a calibration: 4096 units in 60
// ticks give trunc(1.24) = 1.
void calibrate_one_unit_per_ms() {
  fake::reset();
  auto reads = std::make_shared<int>(0);
  fake::set_tick_source([reads] {
    int i = (*reads)++;
    return (int32_t)(i == 5 ? 60 : 0);  // the end of the third trial
  });
  ASSERT_EQ(test_timer(), 0);
  ASSERT_EQ(get_one_ms(), 1u);
  fake::reset();
}

struct run_result {
  std::string out;
  std::vector<uint64_t> units_at_read;
};

run_result run_test(const std::string &keys, int32_t t0, int32_t t1) {
  run_result r;
  fake::set_keys(keys);
  auto reads = std::make_shared<int>(0);
  fake::set_tick_source([&r, reads, t0, t1] {
    r.units_at_read.push_back(fake::loop_units());
    return (*reads)++ == 0 ? t0 : t1;
  });
  testing::internal::CaptureStdout();
  int status = fake::run([] { test(); });
  r.out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, -1);
  return r;
}

TEST(TimingTest, ScreenAndThirtyThousandMilliseconds) {
  calibrate_one_unit_per_ms();
  // Keys other than Enter are dropped while it waits.
  run_result r = run_test("ab\r", 786520, 786520 + 546);
  EXPECT_EQ(r.out, screens::kClear + screens::timing_test("43215.384615",
                                                          "43245.384615",
                                                          "30.000000", "0.0"));
  EXPECT_EQ(fake::clears(), 1);
  EXPECT_EQ(fake::keys_left(), 0u);
  ASSERT_EQ(r.units_at_read.size(), 2u);
  EXPECT_EQ(r.units_at_read[1] - r.units_at_read[0], 30000u);
}

TEST(TimingTest, ErrorLineOfMeasuredTickDifferences) {
  calibrate_one_unit_per_ms();
  struct {
    int32_t t0, t1;
    const char *end, *elapsed, *error;
  } cases[] = {
      {786520, 786520 + 573, "43246.868132", "31.483516", "4.9"},
      {786520, 786520 + 574, "43246.923077", "31.538462", "5.1"},
      {786520, 786520 + 518, "43243.846154", "28.461538", "-5.1"},
      {786520, 786520 + 519, "43243.901099", "28.516484", "-4.9"},
      // Across midnight the difference is taken as it is, negative.
      {1573030, 5, "0.274725", "-86429.945055", "-288199.8"},
  };
  for (const auto &c : cases) {
    std::string out = run_test("\r", c.t0, c.t1).out;
    EXPECT_NE(out.find(std::string("* End:     ") + c.end + "s\n* Elapsed: " +
                       c.elapsed + "s\n* Error:   " + c.error + "%\n"),
              std::string::npos)
        << out;
  }
}

TEST(TimingTest, ElapsedLengthsGiveTheErrorInPercent) {
  struct {
    double e;
    const char *lines;
  } cases[] = {
      {31.5, "* Elapsed: 31.500000s\n* Error:   5.0%\n"},
      {28.5, "* Elapsed: 28.500000s\n* Error:   -5.0%\n"},
      {30.0, "* Elapsed: 30.000000s\n* Error:   0.0%\n"},
      {60.0, "* Elapsed: 60.000000s\n* Error:   100.0%\n"},
  };
  for (const auto &c : cases) {
    testing::internal::CaptureStdout();
    show_elapsed(c.e);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.lines);
  }
}

TEST(TimingTest, ShowsNothingWithoutCalibration) {
  // A failed calibration: 1024 units in 51 ticks is below one a millisecond.
  fake::reset();
  auto reads = std::make_shared<int>(0);
  fake::set_tick_source(
      [reads] { return (int32_t)((*reads)++ == 1 ? 51 : 0); });
  ASSERT_EQ(test_timer(), 1);
  fake::reset();
  run_result r = run_test("\r", 0, 546);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(fake::clears(), 0);
  EXPECT_EQ(fake::keys_left(), 1u);
  EXPECT_TRUE(r.units_at_read.empty());
  EXPECT_EQ(fake::loop_units(), 0u);
}

}  // namespace
