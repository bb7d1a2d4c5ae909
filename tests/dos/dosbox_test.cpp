// The 32-bit programs in DOSBox, which has no DPMI host: the start-up says
// so in one line and ends with a status that is not 0, before the program
// runs.
#include <gtest/gtest.h>

#include "tests/dos/dos_runs.h"

namespace {

TEST(DosBox, ThirtyTwoBitProgramsAskForADpmiHost) {
  for (const char *program : {"avrprog", "mcsprog"}) {
    if (dos::exe_path(program, 32).empty() || !dos::dosbox_present()) {
      if (dos::required())
        FAIL() << "the 32-bit " << program << " or DOSBox is missing";
      GTEST_SKIP() << "the 32-bit build (cmake/dos32) or DOSBox is missing";
    }
    dos::session_plan s;
    s.program = program;
    s.args = {"-s"};
    dos::run_output r = dos::run_dosbox(s, 32);
    ASSERT_FALSE(r.r.timed_out) << r.r.err;
    EXPECT_EQ(r.r.out,
              "This program needs a DPMI host for 32-bit programs, such as "
              "CWSDPMI or HDPMI.\r\n")
        << program;
    EXPECT_EQ(r.r.status, 2) << program;
    EXPECT_TRUE(r.files.empty()) << program;
  }
}

}  // namespace
