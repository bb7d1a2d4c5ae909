// The virtual card's reports, gathered for each command: counted against
// the operations of their kind, written when the command is over, to
// standard error or to ALL03_SIM_LOG's file.
#include <gtest/gtest.h>

#include <string>

#include "tests/util/programs.h"
#include "tests/util/session.h"

namespace {

// mcsprog -l programs with 10 ms pulses, beyond tGLGH's 110 us: the chip
// writes every byte and the command gives one warning line for them all.
session::result long_pulses(bool to_file, std::string *log) {
  session::folder_options o = {.args = {"-l", "in.bin"},
                               .keys = "2\r\rp\r\rq",
                               .files = {{"in.bin", std::string(20, '\x42')}},
                               .dir = session::temp_dir()};
  if (to_file)
    o.env["ALL03_SIM_LOG"] = o.dir + "/sim.log";
  session::folder_result f = session::run_in_folder(MCSPROG_BIN, o);
  *log = to_file ? f.file("sim.log") : f.r.err;
  return f.r;
}

TEST(SimLog, ARepeatedReportIsOneLineWithItsCount) {
  for (bool to_file : {false, true}) {
    std::string log;
    session::result r = long_pulses(to_file, &log);
    EXPECT_EQ(r.status, 0);
    if (to_file) {
      EXPECT_EQ(r.err, "");
    }
    const std::string head =
        "mcsprog: virtual card: warning: at89c52: code byte write with PROG "
        "low for 9.";
    EXPECT_EQ(log.find(head), 0u) << log;
    EXPECT_NE(log.find("(tGLGH: 20 of 20 code byte writes, first at "),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line: " << log;
    // Written once the command is over: after the write's last screen.
    EXPECT_NE(r.out.find("OK\nPress <ENTER>\n"), std::string::npos);
  }
}

TEST(SimLog, AFileThatCannotBeMadeStopsTheStart) {
  session::result r = programs::mcsprog(
      {"-s"}, "q", {{"ALL03_SIM_LOG", "/no/such/folder/sim.log"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("mcsprog: ALL03_SIM_LOG=/no/such/folder/sim.log"),
            std::string::npos)
      << r.err;
}

}  // namespace
