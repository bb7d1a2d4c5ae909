// The machine's system clock against a monotonic clock the test moves: the
// bus cycles and the delay loop's passes take their time, and a hold-off in
// the middle of a delay is made up by the passes after it.
#include "sim/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each reading of the clock moves it by kStepNs; a test can make it jump,
// as when the scheduler holds the program off.
const uint64_t kStepNs = 50;
uint64_t g_now;
uint64_t tick(void) { return g_now += kStepNs; }

struct SystemClock : testing::Test {
  void SetUp() override {
    g_now = 1000000;
    sim::clock_set_source(tick);
    sim::clock_start(false);
  }
  void TearDown() override { sim::clock_set_source(nullptr); }
};

TEST_F(SystemClock, ABusCycleEndsAMicrosecondAfterTheLastOne) {
  sim::clock_bus_cycle();
  uint64_t first = g_now;
  sim::clock_bus_cycle();
  EXPECT_GE(g_now - first, sim::PORT_ACCESS_NS);
  EXPECT_LT(g_now - first, sim::PORT_ACCESS_NS + 2 * kStepNs);
  // After a pause, the next access need not wait.
  g_now += 500000;
  uint64_t before = g_now;
  sim::clock_bus_cycle();
  EXPECT_LT(g_now - before, 2 * kStepNs);
}

TEST_F(SystemClock, ADelayLastsItsPassesEvenAfterAHoldOff) {
  struct {
    int passes;
    int hold_off_at;       // before this pass, or -1
    uint64_t hold_off_ns;  // how long the program is held off
    uint64_t lasts_ns;     // what the delay then lasts, at the least
  } cases[] = {
      {100, -1, 0, 100000},         // the 0.1 ms pulse
      {100, 10, 30000, 100000},     // held off 30 us, made up
      {100, 95, 30000, 125000},     // held off near the end: later by that
      {100, 50, 2000000, 2050000},  // held off longer than the pulse
  };
  for (const auto &c : cases) {
    sim::clock_bus_cycle();  // a delay starts after a port access
    uint64_t start = g_now;
    for (int i = 0; i < c.passes; i++) {
      if (i == c.hold_off_at)
        g_now += c.hold_off_ns;
      sim::clock_loop_pass();
    }
    uint64_t lasted = g_now - start;
    EXPECT_GE(lasted, c.lasts_ns) << c.hold_off_at;
    // A pass that is behind its time costs one reading of the clock.
    EXPECT_LT(lasted, c.lasts_ns + (uint64_t)c.passes * kStepNs)
        << c.hold_off_at;
  }
}

TEST_F(SystemClock, TicksEndADelaySoTheNextStartsAfresh) {
  for (int i = 0; i < 10; i++)
    sim::clock_loop_pass();
  sim::clock_bios_ticks();
  g_now += 1000000;  // the next trial starts a millisecond later
  uint64_t start = g_now;
  for (int i = 0; i < 10; i++)
    sim::clock_loop_pass();
  EXPECT_GE(g_now - start, 10 * sim::LOOP_UNIT_NS);
}

TEST(VirtualClock, PortAccessesAndPassesAreAMicrosecondEach) {
  sim::clock_start(true);
  int32_t t0 = sim::clock_bios_ticks();
  EXPECT_EQ(t0, sim::bios_ticks_at(sim::VIRTUAL_START_NS));
  sim::clock_bus_cycle();
  sim::clock_loop_pass();
  EXPECT_EQ(sim::clock_now_ns(), 2 * sim::PORT_ACCESS_NS);
  for (int i = 0; i < 54925; i++)  // about one BIOS tick
    sim::clock_loop_pass();
  EXPECT_EQ(sim::clock_bios_ticks(), t0 + 1);
}

}  // namespace
