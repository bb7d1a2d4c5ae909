// The machine's system clock against a monotonic clock the test moves: the
// bus cycles and the delay loop's passes take their time, a hold-off in
// the middle of a delay is made up by the passes after it, and what the
// host's stops of the process left late is told from the program's time.
#include "sim/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each reading of the clock moves it by kStepNs; a test can make it jump,
// as when the scheduler holds the program off: between two calls (the
// program's own time), or at the reading past g_stop_at, wherever the clock
// then is (the host stopping the process for g_stop_ns).
const uint64_t kStepNs = 50;
uint64_t g_now, g_stop_at, g_stop_ns;
uint64_t tick(void) {
  g_now += kStepNs;
  if (g_stop_ns && g_now >= g_stop_at) {
    g_now += g_stop_ns;
    g_stop_ns = 0;
  }
  return g_now;
}

struct SystemClock : testing::Test {
  void SetUp() override {
    g_now = 1000000;
    g_stop_ns = 0;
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

// The host's stops count for what they left late: a stop in the middle of
// a delay is made up by its passes, one at its end is not; the time the
// program's own code takes between two accesses is the host's only where
// it is far longer than that code can take.
TEST_F(SystemClock, AStopCountsForWhatItLeftLate) {
  const uint64_t STOP = 30000;
  struct {
    const char *what;
    int passes;       // a delay after the first access, before the second
    int stop_in;      // the pass whose wait the host stops in; -1: the
                      // second access's; -2: none
    uint64_t own_ns;  // the program's own time before the second access
    uint64_t min_ns, max_ns;  // what clock_host_stalled_ns() grew by
  } cases[] = {
      {"in an access's wait", 0, -1, 0, STOP - 1000, STOP + 100},
      {"in the middle of a delay", 100, 50, 0, 0, 0},
      {"in the last pass of a delay", 100, 99, 0, STOP - 1000, STOP + 100},
      {"the program's own time", 100, -2, sim::HOST_STALL_NS - 1000, 0, 0},
      {"a stop in the program's own code", 100, -2, STOP, STOP - 1000,
       STOP + 100},
  };
  for (const auto &c : cases) {
    sim::clock_bus_cycle();
    uint64_t before = sim::clock_host_stalled_ns();
    for (int i = 0; i < c.passes; i++) {
      if (i == c.stop_in) {
        g_stop_at = g_now + 500;
        g_stop_ns = STOP;
      }
      sim::clock_loop_pass();
    }
    g_now += c.own_ns;
    if (c.stop_in == -1) {
      g_stop_at = g_now + 500;
      g_stop_ns = STOP;
    }
    sim::clock_bus_cycle();
    uint64_t held = sim::clock_host_stalled_ns() - before;
    EXPECT_GE(held, c.min_ns) << c.what;
    EXPECT_LE(held, c.max_ns) << c.what;
  }
}

// What the accesses and passes make by their count, however late they
// came: the time the virtual clock would give.
TEST_F(SystemClock, CountedTimeIsTheAccessesAndPasses) {
  uint64_t before = sim::clock_counted_ns();
  sim::clock_bus_cycle();
  g_now += 70000;
  for (int i = 0; i < 10; i++)
    sim::clock_loop_pass();
  sim::clock_bus_cycle();
  EXPECT_EQ(sim::clock_counted_ns() - before,
            2 * sim::PORT_ACCESS_NS + 10 * sim::LOOP_UNIT_NS);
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
  // No host stops it: its time is the count.
  EXPECT_EQ(sim::clock_counted_ns(), sim::clock_now_ns());
  EXPECT_EQ(sim::clock_host_stalled_ns(), 0u);
}

}  // namespace
