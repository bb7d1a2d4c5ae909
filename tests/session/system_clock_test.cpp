// Both programs on the default settings, as a new user runs them: the
// system clock, the virtual card and each program's own chip. A short image
// is loaded, the chip erased, programmed and verified. These sessions check
// results, never a duration; host stalls and warnings (a pulse the host's
// stops of the process stretched past a datasheet maximum, which the chips
// survive) are allowed.
#include <gtest/gtest.h>

#include <string>

#include "tests/util/session.h"

namespace {

struct program_case {
  const char *program;
  const char *image_name;
};

void PrintTo(const program_case &c, std::ostream *os) { *os << c.program; }

class SystemClock : public testing::TestWithParam<program_case> {};

TEST_P(SystemClock, ImageErasedProgrammedAndVerified) {
  const program_case &c = GetParam();
  std::string bin =
      std::string(c.program) == "avrprog" ? AVRPROG_BIN : MCSPROG_BIN;
  std::string image(1536, '\xff');
  for (size_t i = 0; i < image.size(); i++)
    image[i] = (char)((i * 37 + i / 256) & 0xFF);
  session::options o;
  o.dir = session::temp_dir();
  session::write_file(o.dir + "/" + c.image_name, image);
  o.keys = "2\r\re\r\rp\r\rv\r\rq";
  o.timeout_s = 120;
  session::result r = session::run(bin, o);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("TIMER OK\n"), std::string::npos);
  EXPECT_NE(r.out.find("Readed 1536 bytes of data\n"), std::string::npos);
  EXPECT_NE(r.out.find("Errors: 0\nOK\n"), std::string::npos) << r.err;
  for (const char *report : {"protocol error", "DAMAGE", "card fault"})
    EXPECT_EQ(r.err.find(report), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, SystemClock,
                         testing::Values(program_case{"avrprog", "flash90.bin"},
                                         program_case{"mcsprog",
                                                      "flash89.bin"}),
                         [](const testing::TestParamInfo<program_case> &i) {
                           return std::string(i.param.program);
                         });

}  // namespace
