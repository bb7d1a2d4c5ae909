// Each signal that ends a process, and SIGINT, which the programs ignore
// while they run, sent the moment a flash write shows address 0010; and
// the end of input in the middle of a command.
#include <signal.h>
#include <string.h>

#include "tests/scenarios/rows_kit.h"
#include "tests/util/terminal_session.h"

namespace scenario {

std::vector<row> signal_rows() {
  const std::string group = "Signals during a flash write";
  std::vector<int> signals = {SIGINT};
  signals.insert(signals.end(), terminal::end_signals.begin(),
                 terminal::end_signals.end());
  signals.insert(signals.end(), terminal::fault_signals.begin(),
                 terminal::fault_signals.end());
  std::vector<row> rows;
  for (const std::string &p : kPrograms)
    for (int sig : signals) {
      std::string name = sigabbrev_np(sig);
      row r = make_row(p, group, name, "SIG" + name + " during a flash write");
      r.how = MID_WRITE;
      r.signal = sig;
      r.files = {{flash_file(p), image()}};
      r.keys = std::string(kLoad) + kProgram + kQuit;
      r.chip_image = image();
      if (sig == SIGINT) {
        r.chip = CHIP_PROGRAMMED;
      } else {
        r.end_signal = sig;
        r.chip = CHIP_PART;
      }
      rows.push_back(r);
    }
  return rows;
}

// A stop (SIGTSTP, SIGTTIN, SIGTTOU) in the middle of the write: the
// socket idle and the terminal as found while stopped; the write says it
// was cut short, the chip keeps what it took, and the menu goes on.
std::vector<row> stop_rows() {
  const std::string group = "Stops during a flash write";
  std::vector<row> rows;
  for (const std::string &p : kPrograms)
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
      std::string name = sigabbrev_np(sig);
      row r = make_row(p, group, name,
                       "SIG" + name + " during a flash write, then on");
      r.how = MID_WRITE;
      r.signal = sig;
      r.files = {{flash_file(p), image()}};
      r.keys = std::string(kLoad) + kProgram + kQuit;
      r.shows = {
          "\b* ALL03 Error - Interrupted at address 0010: the program "
          "was stopped\nand the socket switched off; from there on "
          "nothing was written!\nPress <ENTER>"};
      r.chip = CHIP_AS_SHOWN;
      r.chip_image = image();
      r.signal_after = "Address: 0010";
      rows.push_back(r);
    }
  return rows;
}

std::vector<row> input_rows() {
  const std::string group = "End of input";
  const struct {
    const char *name, *keys, *tried;
  } cases[] = {
      {"in_name", "2fla", "in the file-name prompt"},
      {"at_insert", "2\r\rp", "at the prompt to insert the chip"},
      {"in_base_editor", "6", "in the base-address editor"},
      {"in_lock_editor", "k", "in the lock-bit editor"},
  };
  std::vector<row> rows;
  for (const std::string &p : kPrograms)
    for (const auto &c : cases) {
      row r = make_row(p, group, c.name, std::string("input ends ") + c.tried);
      r.files = {{flash_file(p), image()}};
      r.keys = c.keys;
      r.status = 3;
      r.says = {p + ": standard input ended; the socket is left idle"};
      rows.push_back(r);
    }
  return rows;
}

}  // namespace scenario
