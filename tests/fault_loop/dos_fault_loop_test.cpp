// The DOS builds' saves under the fault loop, one test for each save:
// a sample of the faults at each step by default, every fault at every
// step with FAULT_LOOP=whole, which prints each save's counts in the
// line that tools/fault-loop collects into docs/reliability.md.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <thread>

#include "tests/fault_loop/dos_loop.h"

namespace dos_loop {

namespace {

bool whole_loop() {
  const char *v = getenv("FAULT_LOOP");
  return v && strcmp(v, "whole") == 0;
}

// The runs at a time for the whole loop: FAULT_LOOP_JOBS, or half the
// machine's cores (a sample runs one at a time, beside ctest's others).
int jobs() {
  if (!whole_loop())
    return 1;
  if (const char *v = getenv("FAULT_LOOP_JOBS"))
    return atoi(v) > 0 ? atoi(v) : 1;
  unsigned n = std::thread::hardware_concurrency() / 2;
  return n ? (int)n : 1;
}

}  // namespace

void PrintTo(const operation &op, std::ostream *os) {
  *os << op.build << " " << op.what;
}

namespace {

class DosSave : public testing::TestWithParam<operation> {};

TEST_P(DosSave, HoldsAtEveryCall) {
  const operation &op = GetParam();
  if (!programs_built()) {
    if (getenv("ALL03_DOS_REQUIRED"))
      FAIL() << "the DOS builds are missing";
    GTEST_SKIP() << "the DOS builds are missing";
  }
  bool whole = whole_loop();
  tally t = run_loop(op, !whole, jobs());
  std::string line = t.line(op);
  if (whole)
    printf("%s\n", line.c_str());
  else
    printf("sample of the %s\n", line.c_str());
  fflush(stdout);
  for (const std::string &f : t.failures)
    ADD_FAILURE() << f;
  EXPECT_GT(t.runs, 0);
  EXPECT_EQ(t.whole, t.runs) << line;
}

INSTANTIATE_TEST_SUITE_P(Dos, DosSave, testing::ValuesIn(operations()),
                         [](const testing::TestParamInfo<operation> &i) {
                           return test_name(i.param);
                         });

}  // namespace

}  // namespace dos_loop
