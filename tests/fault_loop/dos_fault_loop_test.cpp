// The DOS builds' saves under the fault loop, one test for each save:
// a sample of the faults at each step by default, every fault at every
// step with FAULT_LOOP=whole, which prints each save's counts in the
// line that tools/fault-loop collects into docs/reliability.md.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/fault_loop/dos_loop.h"

namespace dos_loop {

void PrintTo(const operation &op, std::ostream *os) {
  *os << op.build << " " << op.what;
}

namespace {

class DosFaultLoop : public testing::TestWithParam<operation> {};

TEST_P(DosFaultLoop, SaveHoldsAtEveryCall) {
  const operation &op = GetParam();
  if (!programs_built()) {
    if (getenv("ALL03_DOS_REQUIRED"))
      FAIL() << "the DOS builds are missing";
    GTEST_SKIP() << "the DOS builds are missing";
  }
  fault_loop::expect_whole(op.build, op.what, run_loop(op));
}

INSTANTIATE_TEST_SUITE_P(Dos, DosFaultLoop, testing::ValuesIn(operations()),
                         [](const testing::TestParamInfo<operation> &i) {
                           return test_name(i.param);
                         });

}  // namespace

}  // namespace dos_loop
