// Every scenario, run and judged. With ALL03_SCENARIO_REPORT naming a
// folder, each leaves its row of the reliability report there
// (tools/reliability-report).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>

#include "tests/scenarios/judge.h"

namespace scenario {

void PrintTo(const row &r, std::ostream *os) { *os << r.name; }

namespace {

std::string cell(std::string s) {
  std::replace(s.begin(), s.end(), '\t', ' ');
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

const char *const kBuildNames[] = {"", " (DOS 16-bit)", " (DOS 32-bit)"};

void write_report_row(const row &r, const verdict &v, const char *dir) {
  std::vector<row> all = all_rows();
  size_t index = 0;
  while (index < all.size() && all[index].name != r.name)
    index++;
  char file[32];
  snprintf(file, sizeof file, "/%04zu.tsv", index);
  std::ofstream f(std::string(dir) + file);
  std::string failed;
  for (const std::string &x : v.faults)
    failed += (failed.empty() ? "" : "; ") + x;
  f << cell(r.group) << '\t' << cell(r.program + kBuildNames[r.target]) << '\t'
    << cell(r.tried) << '\t' << cell(v.happened) << '\t' << cell(v.socket)
    << '\t' << cell(v.lost) << '\t'
    << (failed.empty() ? "passed" : "FAILED: " + cell(failed)) << '\n';
}

class Scenario : public testing::TestWithParam<row> {};

TEST_P(Scenario, Holds) {
  const row &r = GetParam();
  if (program_file(r).empty()) {
    if (getenv("ALL03_DOS_REQUIRED"))
      FAIL() << "the DOS build of " << r.program << " is missing";
    GTEST_SKIP() << "the DOS build of " << r.program << " is missing";
  }
  outcome o = run(r);
  verdict v = judge(r, o);
  for (const std::string &f : v.faults)
    ADD_FAILURE() << f;
  if (!v.faults.empty()) {
    size_t tail = o.out.size() > 3000 ? o.out.size() - 3000 : 0;
    ADD_FAILURE() << "happened: " << v.happened << "\nsocket: " << v.socket
                  << "\nstandard output (end):\n"
                  << o.out.substr(tail) << "\nstandard error:\n"
                  << o.err;
  }
  if (const char *dir = getenv("ALL03_SCENARIO_REPORT"))
    write_report_row(r, v, dir);
}

INSTANTIATE_TEST_SUITE_P(All, Scenario, testing::ValuesIn(all_rows()),
                         [](const testing::TestParamInfo<row> &i) {
                           return i.param.name;
                         });

}  // namespace

}  // namespace scenario
