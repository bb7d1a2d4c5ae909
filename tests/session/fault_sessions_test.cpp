// Faults put in on purpose (ALL03_FAULT) and what the programs then show:
// a ready line that never returns gives the time-out lines, a flash byte
// that takes no write one verify error, a card that stops answering the
// not-found line; the socket is left idle every time.
#include <gtest/gtest.h>

#include <string>

#include "tests/util/session.h"

namespace {

struct fault_case {
  const char *program;
  const char *fault;
  const char *shows;  // on the screen
};

void PrintTo(const fault_case &c, std::ostream *os) {
  *os << c.program << " " << c.fault;
}

class Fault : public testing::TestWithParam<fault_case> {};

TEST_P(Fault, ShowsWhatTheProgramSays) {
  const fault_case &c = GetParam();
  bool avr = std::string(c.program) == "avrprog";
  session::options o;
  o.dir = session::temp_dir();
  std::string image(64, '\x24');
  session::write_file(o.dir + (avr ? "/flash90.bin" : "/flash89.bin"), image);
  // A card not found asks for Enter before the menu.
  bool missing = std::string(c.shows).find("not found") != std::string::npos;
  o.keys = std::string(missing ? "\r" : "") + "2\r\re\r\rp\r\rv\r\rq";
  o.env = session::virtual_env();
  o.env["ALL03_FAULT"] = c.fault;
  o.env["ALL03_TRACE"] = o.dir + "/trace";
  session::result r = session::run(avr ? AVRPROG_BIN : MCSPROG_BIN, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("DAMAGE"), std::string::npos) << r.err;
  std::string t = session::read_file(o.dir + "/trace");
  const std::string idle = "out 02e0 e7\nout 02e2 0f\n";
  ASSERT_GE(t.size(), idle.size());
  EXPECT_EQ(t.substr(t.size() - idle.size()), idle);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, Fault,
    testing::Values(fault_case{"avrprog", "busy", "Timeout in writing flash!"},
                    fault_case{"mcsprog", "busy", "TIMEOUT IN WRITING!"},
                    fault_case{"avrprog", "bad-cell:0x10", "Errors: 1\n"},
                    fault_case{"mcsprog", "bad-cell:0x10", "Errors: 1\n"},
                    fault_case{"avrprog", "flaky-card:60",
                               "Programmer not found at base address=02e0!"},
                    fault_case{"mcsprog", "stuck-high:14",
                               "Programmer not found at base address=02e0!!!"}),
    [](const testing::TestParamInfo<fault_case> &i) {
      std::string n = std::string(i.param.program) + "_" + i.param.fault;
      for (char &ch : n)
        if (!isalnum((unsigned char)ch))
          ch = '_';
      return n;
    });

}  // namespace
