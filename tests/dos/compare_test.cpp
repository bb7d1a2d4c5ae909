// Each session of tests/dos/sessions, run by the 16-bit build in DOSBox
// and on the emulated DOS machine, against the host build with the same
// keys: the same screens (CR LF taken as LF), exit status and files, and on
// the emulated machine the same messages of the virtual card, chip and
// port trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dos/dos_runs.h"
#include "tests/dos/session_file.h"

namespace {

struct case_ {
  std::string session;
  std::string machine;
};

void PrintTo(const case_ &c, std::ostream *os) {
  *os << c.session << " on " << c.machine;
}

std::vector<case_> all_cases() {
  std::vector<case_> cases;
  for (const std::string &name : dos::session_files(DOS_SESSIONS)) {
    dos::session_plan s;
    std::string text = session::read_file(DOS_SESSIONS "/" + name + ".session");
    std::string error;
    if (!dos::parse_session(name, text, &s, &error)) {
      cases.push_back({name, "unreadable"});
      continue;
    }
    for (const std::string &m : s.machines)
      cases.push_back({name, m});
  }
  return cases;
}

class DosSession : public testing::TestWithParam<case_> {};

TEST_P(DosSession, SameAsTheHostBuild) {
  const case_ &c = GetParam();
  dos::session_plan s;
  std::string error;
  ASSERT_TRUE(dos::parse_session(
      c.session, session::read_file(DOS_SESSIONS "/" + c.session + ".session"),
      &s, &error))
      << error;
  ASSERT_TRUE(c.machine == "dosbox" || c.machine == "dosmachine")
      << "unknown machine " << c.machine;
  if (dos::exe_path(s.program).empty() ||
      (c.machine == "dosbox" && !dos::dosbox_present())) {
    if (dos::required())
      FAIL() << "the 16-bit " << s.program << " or DOSBox is missing";
    GTEST_SKIP() << "the 16-bit build (cmake/dos16) or DOSBox is missing";
  }
  if (s.program == "mcsprog" && std::string(MCSPROG_BIN).empty())
    GTEST_SKIP() << "no host mcsprog to compare with";

  dos::run_output host = dos::run_host(s, c.machine);
  dos::run_output dos16 =
      c.machine == "dosbox" ? dos::run_dosbox(s) : dos::run_dosmachine(s);
  ASSERT_FALSE(host.r.timed_out);
  ASSERT_FALSE(dos16.r.timed_out) << dos16.r.err;
  EXPECT_EQ(dos16.r.status, host.r.status) << dos16.r.err;
  EXPECT_EQ(dos::from_dos_text(dos16.r.out), host.r.out);
  // DOSBox shows standard error on its own screen.
  if (c.machine == "dosmachine") {
    EXPECT_EQ(dos16.r.err, host.r.err);
    EXPECT_EQ(dos::trace_difference(host.trace, dos16.trace), "");
  }
  EXPECT_EQ(dos16.files.size(), host.files.size());
  for (const auto &f : host.files) {
    auto d = dos16.files.find(f.first);
    if (d == dos16.files.end()) {
      ADD_FAILURE() << f.first << " is missing in the 16-bit run";
      continue;
    }
    EXPECT_TRUE(d->second == f.second) << f.first << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, DosSession, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<case_> &p) {
                           std::string n =
                               p.param.session + "_" + p.param.machine;
                           for (char &ch : n)
                             if (!isalnum((unsigned char)ch))
                               ch = '_';
                           return n;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DosSession);

}  // namespace
