// Each session of tests/dos/sessions, run by the DOS builds against the
// host build with the same keys: by the 16-bit build in DOSBox, and by the
// 16-bit and the 32-bit build on the emulated DOS machine. The same screens
// (CR LF taken as LF), none with a line over 79 columns, exit status and
// files (the text files the programs write with CR LF where the host's
// have LF), and on the emulated machine the same messages (of the
// program, the virtual card and the chip) and port trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dos/dos_runs.h"
#include "tests/dos/session_file.h"
#include "tests/util/line_width.h"

namespace {

struct case_ {
  std::string session;
  std::string machine;
  int bits;
};

void PrintTo(const case_ &c, std::ostream *os) {
  *os << c.session << " on " << c.machine << ", " << c.bits << "-bit";
}

// DOSBox has no DPMI host: only the 16-bit build runs there.
std::vector<case_> all_cases() {
  std::vector<case_> cases;
  for (const std::string &name : dos::session_files(DOS_SESSIONS)) {
    dos::session_plan s;
    std::string text = session::read_file(DOS_SESSIONS "/" + name + ".session");
    std::string error;
    if (!dos::parse_session(name, text, &s, &error)) {
      cases.push_back({name, "unreadable", 16});
      continue;
    }
    for (const std::string &m : s.machines) {
      cases.push_back({name, m, 16});
      if (m == "dosmachine")
        cases.push_back({name, m, 32});
    }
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
  if (dos::exe_path(s.program, c.bits).empty() ||
      (c.machine == "dosbox" && !dos::dosbox_present())) {
    if (dos::required())
      FAIL() << "the " << c.bits << "-bit " << s.program
             << " or DOSBox is missing";
    GTEST_SKIP() << "the DOS build (cmake/dos16, cmake/dos32) or DOSBox is "
                    "missing";
  }

  if (s.firmware_missing) {
    if (dos::required())
      FAIL() << "the test programs of tests/firmware are not built";
    GTEST_SKIP() << "the test programs of tests/firmware (SDCC, avr-gcc) "
                    "are not built";
  }

  dos::run_output host = dos::run_host(s, c.machine);
  dos::run_output dos = c.machine == "dosbox" ? dos::run_dosbox(s, c.bits)
                                              : dos::run_dosmachine(s, c.bits);
  ASSERT_FALSE(host.r.timed_out);
  ASSERT_FALSE(dos.r.timed_out) << dos.r.err;
  EXPECT_EQ(dos.r.status, host.r.status) << dos.r.err;
  EXPECT_EQ(session::from_dos_text(dos.r.out), host.r.out);
  // No line wraps on an 80-column screen.
  std::string wide;
  EXPECT_LE(line_width::widest(dos.r.out, &wide), 79u) << "[" << wide << "]";
  // DOSBox shows standard error on its own screen. A DOS program's own
  // lines there are DOS text too.
  if (c.machine == "dosmachine") {
    EXPECT_EQ(session::from_dos_text(dos.r.err), host.r.err);
    EXPECT_EQ(dos::trace_difference(host.trace, dos.trace, c.bits), "");
  }
  EXPECT_EQ(dos.files.size(), host.files.size());
  for (const auto &f : host.files) {
    auto d = dos.files.find(f.first);
    if (d == dos.files.end()) {
      ADD_FAILURE() << f.first << " is missing in the " << c.bits << "-bit run";
      continue;
    }
    bool text = s.text_files.count(f.first) != 0;
    std::string want;
    for (char ch : f.second) {
      if (text && ch == '\n')
        want += '\r';
      want += ch;
    }
    EXPECT_TRUE(d->second == want) << f.first << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, DosSession, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<case_> &p) {
                           std::string n = p.param.session + "_" +
                                           p.param.machine + "_dos" +
                                           std::to_string(p.param.bits);
                           for (char &ch : n)
                             if (!isalnum((unsigned char)ch))
                               ch = '_';
                           return n;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DosSession);

}  // namespace
