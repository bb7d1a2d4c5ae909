// Runs one scenario: its files put in a working folder of its own, the
// chip file beside that folder, the port trace read from a pipe as it
// comes, the program run as the scenario says, and everything collected
// afterwards.
#ifndef TESTS_SCENARIOS_SCENARIO_RUN_H
#define TESTS_SCENARIOS_SCENARIO_RUN_H

#include <map>
#include <string>

#include "tests/scenarios/scenario.h"
#include "tests/scenarios/socket_state.h"

namespace scenario {

struct outcome {
  bool timed_out = false;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it
  std::string out;  // standard output, CR LF taken as LF
  std::string err;
  socket_state socket;
  // The working folder afterwards: each file's bytes by name, each folder
  // as its name and a slash, each FIFO as its name and a bar.
  std::map<std::string, std::string> folder;
  std::map<std::string, unsigned> modes;  // each file's permission bits
  // The chip's memories in its chip file, before and after (empty when
  // the file no longer holds the chip, or memories of another size), and
  // the flash's bytes at their start.
  std::string chip_before, chip_after;
  size_t chip_flash = 0;
  // MID_WRITE: the terminal and the signal dispositions were left as
  // found, and the signal was sent before the program ended.
  bool left_as_found = true;
  bool signal_sent = true;
  // A stop signal: the stops, and whether the terminal had its modes as
  // found at the last.
  int stops = 0;
  bool stopped_as_found = false;
  // SECOND_PROGRAM: how the second ended and what it said.
  int second_status = -1;
  std::string second_err;
  // restart: the status of the start after the run.
  int restart_status = -1;
};

// The program a scenario runs (the host build's, or the DOS build's .EXE);
// empty when that build is missing.
std::string program_file(const row &r);
outcome run(const row &r);

// The Vcc level code that init_h writes for 0 V in a build.
int vcc_zero_code(build b);
// The socket pin that the program puts 12 V on: RESET of the AT90S8515,
// EA/VPP of the AT89C5x.
int programming_pin(const std::string &program);
int avrprog_programming_pin();
int mcsprog_programming_pin();

}  // namespace scenario

#endif
