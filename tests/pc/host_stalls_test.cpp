// A code byte write of the virtual AT89C52 through the machine on the
// system clock, with a monotonic clock the test moves: a PROG pulse that
// the host's stop of the process stretched beyond tGLGH's 110 us is the
// host's (a host stall), one that the program made too long is a warning,
// and the command's reports say which, counted, when it is over.
#include <ctype.h>
#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "pc/settings.h"
#include "sim/clock.h"
#include "sim/events.h"
#include "tests/util/session.h"

namespace {

const uint16_t BASE = 0x2E0;

// Each reading of the monotonic clock moves it 50 ns on. The host stops
// the process once, for stop_ns: where the clock then is, at stop_at, or
// as the card has just taken PROG low (in the machine's own work for that
// access).
uint64_t g_now;
uint64_t g_stop_at, g_stop_ns;
bool g_stop_at_prog_low;

bool prog_low_on_card(void) {
  const sim::card *c = pc::machine_card();
  return c && !(c->reg(0xE3) & 0x20);  // pin 30: bank 3, bit 5
}

uint64_t tick(void) {
  g_now += 50;
  if (g_stop_ns &&
      (g_now >= g_stop_at || (g_stop_at_prog_low && prog_low_on_card()))) {
    g_now += g_stop_ns;
    g_stop_ns = 0;
  }
  return g_now;
}

const char *no_env(const char *) { return nullptr; }

// Drives the card's registers through the machine, as the program does,
// keeping shadow bytes of the logic outputs and the 12 V switches.
struct driver {
  void wr(int id, int v) {
    pc::machine_out(BASE, (uint8_t)id);
    pc::machine_out(BASE + 2, (uint8_t)v);
  }
  void set(int *shadow, int first_id, int p, int on) {
    int b = (p - 1) / 8, m = 1 << ((p - 1) % 8);
    shadow[b] = on ? (shadow[b] | m) : (shadow[b] & ~m);
    wr(first_id + b, shadow[b]);
  }
  void pin(int p, int level) { set(ttl, 0xE0, p, level); }
  // The delay loop: its passes, one after another.
  void passes(int n) {
    for (int i = 0; i < n; i++)
      sim::clock_loop_pass();
  }
  // Programming mode of the AT89C5x, 12 V on EA/VPP, the mode pins at
  // "write code data", address and data.
  void enter(unsigned address, int data) {
    wr(0xEF, 0x00);  // ground on pin 20
    wr(0xE7, 139);   // Vcc 4.96 V
    wr(0xE6, 210);   // Vhh 12.0 V
    pin(40, 1);
    wr(0xED, 0x01);  // Vcc on pin 40
    wr(0xEF, 0x30);  // oscillator on pins 18 and 19
    pin(9, 1);       // RST
    pin(30, 1);      // PROG high
    pin(31, 1);
    set(vhh, 0xF0, 31, 1);  // 12 V on EA/VPP
    const int mode_pins[4] = {27, 28, 16, 17}, write_code = 14;
    for (int i = 0; i < 4; i++)
      pin(mode_pins[i], (write_code >> i) & 1);
    for (int i = 0; i < 8; i++)
      pin(1 + i, (address >> i) & 1);
    for (int i = 0; i < 8; i++)
      pin(39 - i, (data >> i) & 1);
    passes(20);  // tSHGL
  }
  void power_off() {
    for (int id = 0xE8; id <= 0xF7; id++)
      wr(id, 0);
    for (int id = 0xE0; id <= 0xE4; id++)
      wr(id, 0);
  }
  int ttl[5] = {};
  int vhh[5] = {};
};

enum stop_place {
  NO_STOP,
  IN_PASS,         // in the wait of a pass of the delay
  BETWEEN_PASSES,  // between two passes of the delay
  CARD_WORK,       // while the card serves the PROG low write
  AFTER_DELAY,     // a stop in the program's own code after the delay
  SLOW_CODE,       // the program's own code after the delay, slow but
                   // not so slow as a stop
};

struct stall_case {
  const char *what;
  int passes;  // the delay between PROG low and PROG high
  stop_place where;
  int at_pass;  // IN_PASS, BETWEEN_PASSES: before this pass (from 0)
  sim::event_kind kind;
  int reports;       // of that kind
  const char *says;  // in the last report, when one is made
};

void PrintTo(const stall_case &c, std::ostream *os) { *os << c.what; }

class HostStalls : public testing::TestWithParam<stall_case> {
 protected:
  void SetUp() override {
    g_now = 1000000000;
    g_stop_ns = 0;
    g_stop_at = ~0ull;
    g_stop_at_prog_low = false;
    sim::clock_set_source(tick);
    sim::clear_events();
  }
  void TearDown() override { sim::clock_set_source(nullptr); }
};

const uint64_t STOP_NS = 30000;

TEST_P(HostStalls, EachLongPulseIsToldAsTheHostsOrTheProgramsAndCounted) {
  const stall_case &c = GetParam();
  std::string log = session::temp_dir() + "/sim.log";
  pc::settings s;
  char error[512];
  ASSERT_TRUE(pc::parse_settings("mcsprog", no_env, &s, error, sizeof error));
  s.sim_log = log.c_str();
  ASSERT_TRUE(pc::machine_open("mcsprog", s, nullptr, error, sizeof error))
      << error;
  driver d;
  d.enter(0x123, 0x5A);
  if (c.where == CARD_WORK) {
    g_stop_at_prog_low = true;
    g_stop_ns = STOP_NS;
  }
  d.pin(30, 0);
  for (int i = 0; i < c.passes; i++) {
    if (i == c.at_pass && c.where == IN_PASS) {
      g_stop_at = g_now + 500;  // the pass is due 1 us after the last
      g_stop_ns = STOP_NS;
    }
    if (i == c.at_pass && c.where == BETWEEN_PASSES)
      g_now += STOP_NS;
    sim::clock_loop_pass();
  }
  if (c.where == AFTER_DELAY)
    g_now += STOP_NS;
  if (c.where == SLOW_CODE)
    g_now += sim::HOST_STALL_NS - 1000;
  d.pin(30, 1);
  d.passes(1600);  // the write cycle, 1.5 ms
  d.power_off();
  pc::machine_key_wait();
  pc::machine_close();

  EXPECT_EQ(sim::event_count(sim::EV_PROTOCOL), 0) << sim::last_event();
  EXPECT_EQ(sim::event_count(sim::EV_DAMAGE), 0) << sim::last_event();
  sim::event_kind other =
      c.kind == sim::EV_WARNING ? sim::EV_HOST_STALL : sim::EV_WARNING;
  EXPECT_EQ(sim::event_count(c.kind), c.reports) << sim::last_event();
  EXPECT_EQ(sim::event_count(other), 0) << sim::last_event();
  std::string written = session::read_file(log);
  if (c.reports) {
    EXPECT_NE(std::string(sim::last_event()).find(c.says), std::string::npos)
        << sim::last_event();
    EXPECT_NE(written.find(std::string("mcsprog: virtual card: ") +
                           sim::event_kind_name(c.kind) + ": at89c52: "),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("(tGLGH: 1 of 1 code byte write, at "),
              std::string::npos)
        << written;
    // The host stall's report is a paragraph of lines that fit the screen.
    if (c.kind == sim::EV_HOST_STALL) {
      size_t start = 0;
      for (size_t nl; (nl = written.find('\n', start)) != std::string::npos;
           start = nl + 1)
        EXPECT_LE(nl - start, 79u) << written;
    }
  } else {
    EXPECT_EQ(written, "");
  }
}

// The program's pulse: a delay of 100 passes, then the two accesses of
// the register write that takes PROG high, 102 us on time.
INSTANTIATE_TEST_SUITE_P(
    Pulses, HostStalls,
    testing::Values(
        stall_case{"on time", 100, NO_STOP, 0, sim::EV_WARNING, 0, ""},
        stall_case{"a stop early in the delay, made up by its passes", 100,
                   IN_PASS, 10, sim::EV_WARNING, 0, ""},
        stall_case{"a stop in the delay's last passes", 100, IN_PASS, 98,
                   sim::EV_HOST_STALL, 1,
                   "at89c52: code byte write with PROG low for 130.7 us, "
                   "beyond the 110 us maximum of tGLGH: the host held the "
                   "program up for 29 us of it, not the program's timing; "
                   "written all the same"},
        stall_case{"a stop between two of its last passes", 100, BETWEEN_PASSES,
                   98, sim::EV_HOST_STALL, 1,
                   "held the program up for 28 us of it"},
        stall_case{"a stop while the card serves PROG low", 100, CARD_WORK, 0,
                   sim::EV_HOST_STALL, 1,
                   "held the program up for 30 us of it"},
        stall_case{"a stop in the program's own code after the delay", 100,
                   AFTER_DELAY, 0, sim::EV_HOST_STALL, 1,
                   "held the program up for 29 us of it"},
        stall_case{"the program's own code after a longer delay", 106,
                   SLOW_CODE, 0, sim::EV_WARNING, 1,
                   "beyond the 110 us maximum of tGLGH; its accesses and "
                   "delay passes make 108.0 us, the rest went by between "
                   "them (the program's code, or a stop of the process "
                   "there); written all the same"},
        stall_case{"a delay too long by its calibration", 115, NO_STOP, 0,
                   sim::EV_WARNING, 1,
                   "code byte write with PROG low for 117.1 us, beyond the "
                   "110 us maximum of tGLGH; written all the same"},
        stall_case{"a delay too long, and a stop at its end", 115, IN_PASS, 113,
                   sim::EV_WARNING, 1,
                   "beyond the 110 us maximum of tGLGH; written all the same"}),
    [](const testing::TestParamInfo<stall_case> &i) {
      std::string name;
      bool word = true;
      for (const char *p = i.param.what; *p; p++) {
        if (isalnum((unsigned char)*p))
          name += word ? (char)toupper((unsigned char)*p) : *p;
        word = *p == ' ';
      }
      return name;
    });

}  // namespace
