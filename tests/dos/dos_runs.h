// One session run several ways: by the host program, by the 16-bit .EXE in
// DOSBox, and by the 16-bit and the 32-bit .EXE on the emulated DOS
// machine; each run in a fresh folder holding the session's files, which
// are collected after it. A DOS build is named by its code width, 16 or 32.
#ifndef TESTS_DOS_DOS_RUNS_H
#define TESTS_DOS_DOS_RUNS_H

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "tests/dos/session_file.h"
#include "tests/util/session.h"

namespace dos {

struct run_output {
  session::result r;
  // The files of the working folder after the run, by lower-case name,
  // the chip file (".chip") among them.
  std::map<std::string, std::string> files;
  std::string trace;
};

// One of the four DOS programs: a program and its build's code width.
struct program_build {
  const char *program;
  int bits;
};

inline void PrintTo(const program_build &p, std::ostream *os) {
  *os << p.program << " " << p.bits << "-bit";
}

// The four, as test parameters, each named avrprog_dos16 and so on.
inline auto each_program_build() {
  return ::testing::Values(
      program_build{"avrprog", 16}, program_build{"mcsprog", 16},
      program_build{"avrprog", 32}, program_build{"mcsprog", 32});
}
inline std::string program_build_name(
    const ::testing::TestParamInfo<program_build> &i) {
  return std::string(i.param.program) + "_dos" + std::to_string(i.param.bits);
}

// Where the programs of a DOS build are; empty when they are not built. A
// missing program or DOSBox skips the tests unless ALL03_DOS_REQUIRED is
// set.
std::string exe_path(const std::string &program, int bits);
bool dosbox_present();
bool required();

// The host program with the settings the comparison on machine needs:
// ALL03_CARD=none for DOSBox (which has no card), else the virtual card,
// both on the virtual clock.
run_output run_host(const session_plan &s, const std::string &machine);
run_output run_dosbox(const session_plan &s, int bits);
// Lines of a batch file that run command and leave its exit status in the
// file status (ERRORLEVEL n holds for n and more, up to 8); label begins
// the names of their jump labels, unique in the batch file.
std::string batch_run(const std::string &command, const std::string &status,
                      const std::string &label);
// DOSBox without a window, in the folder box, running the lines of its
// autoexec section given (each ending in a line feed), then leaving.
session::result run_dosbox_commands(const std::string &box,
                                    const std::string &commands);
run_output run_dosmachine(const session_plan &s, int bits);

// Traces are equal; for the 16-bit build but for the Vcc level code that
// init_h writes for 0 V: 0x0F on the host, 0x0E in the 16-bit build. Empty
// when they match, else the first line that differs.
std::string trace_difference(const std::string &host, const std::string &dos,
                             int bits);

}  // namespace dos

#endif
