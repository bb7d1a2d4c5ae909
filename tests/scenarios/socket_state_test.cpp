// The socket's state as the scenarios read it from a trace: registers
// left live, the 12 V switches closed, broken lines, a trace read in
// pieces; and a run that cannot leave the socket idle (SIGKILL in the
// middle of a flash write) judged as such, so that a passing scenario
// means what it says.
#include "tests/scenarios/socket_state.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>

#include "tests/scenarios/judge.h"
#include "tests/scenarios/rows_kit.h"

namespace scenario {

namespace {

// init_h at 02e0 as the host build writes it: every switch register 0,
// then the LED register and the Vcc level for 0 V.
std::string idle_writes() {
  std::string t;
  auto reg = [&t](const char *id, const char *value) {
    t += std::string("out 02e0 ") + id + "\nout 02e2 " + value + "\n";
  };
  for (const char *id :
       {"e8", "e9", "ea", "eb", "ec", "f0", "f1", "f2", "f3", "f4",
        "f5", "f6", "ed", "ee", "ef", "e0", "e1", "e2", "e3", "e4"})
    reg(id, "00");
  reg("f7", "00");
  reg("e7", "0f");
  return t;
}

struct trace_case {
  const char *name;
  std::string trace;
  std::string live, broken;
  std::set<int> vhh_pins;
  bool ends_idle;
};

void PrintTo(const trace_case &c, std::ostream *os) { *os << c.name; }

class Trace : public testing::TestWithParam<trace_case> {};

TEST_P(Trace, ReadsTheSocket) {
  const trace_case &c = GetParam();
  socket_state whole = read_socket(c.trace, 0x0F);
  EXPECT_EQ(whole.live, c.live);
  EXPECT_EQ(whole.broken_line, c.broken);
  EXPECT_EQ(whole.vhh_pins, c.vhh_pins);
  EXPECT_EQ(whole.ends_in_idle_writes, c.ends_idle);
  socket_reader pieces;
  for (size_t i = 0; i < c.trace.size(); i += 3)
    pieces.feed(c.trace.data() + i, std::min<size_t>(3, c.trace.size() - i));
  socket_state s = pieces.result(0x0F);
  EXPECT_EQ(s.live, whole.live);
  EXPECT_EQ(s.lines, whole.lines);
  EXPECT_EQ(s.vhh_pins, whole.vhh_pins);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Trace,
    testing::Values(trace_case{"Idle", idle_writes(), "", "", {}, true},
                    trace_case{"VhhOnPin9ThenIdle",
                               "out 02e0 f1\nout 02e2 01\n" + idle_writes(),
                               "",
                               "",
                               {9},
                               true},
                    trace_case{"VhhLeftOnPin1",
                               idle_writes() + "out 02e0 f0\nout 02e2 01\n",
                               "02e0: f0=01",
                               "",
                               {1},
                               false},
                    trace_case{"VhhCOnPin28",
                               idle_writes() + "out 02e0 f5\nout 02e2 80\n",
                               "02e0: f5=80",
                               "",
                               {28},
                               false},
                    trace_case{"AReadAtTheEnd",
                               idle_writes() + "out 02e0 e0\nin 02e2 00\n",
                               "",
                               "",
                               {},
                               false},
                    trace_case{"OtherBaseNeverIdled",
                               idle_writes() + "out 0300 e5\nout 0302 10\n",
                               "0300: e0 never written",
                               "",
                               {},
                               false},
                    trace_case{"BrokenLine",
                               "out 02e0 f1\nout 02e2 0",
                               "",
                               "out 02e2 0 (no line end)",
                               {},
                               false}),
    [](const testing::TestParamInfo<trace_case> &i) {
      return std::string(i.param.name);
    });

// SIGKILL gives the program no chance to kill the socket: the judge must
// see it live, or the trace cut, and say so.
TEST(Judge, SeesASocketLeftLive) {
  row r = make_row("avrprog", "", "kill", "");
  r.how = MID_WRITE;
  r.signal = SIGKILL;
  r.end_signal = SIGKILL;
  r.files = {{flash_file("avrprog"), image()}};
  r.keys = std::string(kLoad) + kProgram + kQuit;
  r.chip = CHIP_PART;
  r.chip_image = image();
  outcome o = run(r);
  verdict v = judge(r, o);
  bool seen = false;
  for (const std::string &f : v.faults)
    seen |= f.find("socket left live") == 0 || f.find("trace line") == 0;
  EXPECT_TRUE(seen) << v.socket;
}

}  // namespace

}  // namespace scenario
