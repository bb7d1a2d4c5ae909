// One scripted scenario: a program, where and how it runs, what it finds,
// what is typed, and what must hold afterwards. Every run is also checked
// for what holds in every scenario: it ended as expected (no crash, no
// hang), the socket was left idle, no pin but the chip's programming pin
// ever had a Vhh switch closed, nothing was left in the working folder but
// what the scenario expects, and no DAMAGE was reported unless the
// scenario puts the wrong chip in the socket on purpose.
#ifndef TESTS_SCENARIOS_SCENARIO_H
#define TESTS_SCENARIOS_SCENARIO_H

#include <stddef.h>

#include <map>
#include <string>
#include <vector>

namespace scenario {

enum build { HOST, DOS16, DOS32 };

// How the program is run.
enum way {
  KEYS,           // keys on standard input
  FULL_DISK,      // under a file-size limit, SIGXFSZ ignored: writes past it
                  // fail as on a full disk
  READ_ONLY,      // in a working folder it may not write to (as user nobody
                  // when the tests run as root)
  AS_NOBODY,      // as user nobody (when the tests run as root), in a
                  // working folder open to every user: the files' modes
                  // decide
  MID_WRITE,      // on a terminal, a signal sent in the middle of a flash write
  KEYS_FILE,      // keys from a file given as standard input (a DOS build
                  // then reads them from the file, through DOS)
  CLOSED_STDOUT,  // keys on standard input, standard output closed
};

// What is done while the program waits for its first key (at the menu,
// or after a card not found), before the keys are typed.
enum during {
  NOTHING,
  SECOND_PROGRAM,    // the same program started on the same chip file (and
                     // card), which must be refused with status 2
  CHIP_REPLACED,     // a copy of the chip file put at its name, a file of
                     // its own that the program must leave as it is
  CHIP_CUT,          // the chip file cut to nothing (truncate -s 0)
  CHIP_OVERWRITTEN,  // the chip file's bytes written over in place, its
                     // first flash byte changed (cp of another chip's file)
};

// What the chip's memories must be afterwards.
enum chip_after {
  CHIP_KEPT,        // as before, byte for byte
  CHIP_PROGRAMMED,  // the flash holds chip_image; the rest as before
  CHIP_PART,        // each flash byte chip_image's or still erased; the
                    // rest as before: a write cut short
  CHIP_FREE,        // whatever a fault made of a write: shown, not checked
  CHIP_AS_SHOWN,    // the flash holds chip_image before the address the
                    // screen showed last (the chip kept all it took), each
                    // other byte chip_image's or erased; the rest as before
  NO_CHIP,          // no chip file: no card, an empty socket, a full disk
  CHIP_OTHERS,      // the chip file as what was done meanwhile (CHIP_CUT,
                    // CHIP_OVERWRITTEN) left it: the run wrote it no more
};

struct file_after {
  std::string bytes;  // what it must hold
  size_t size = 0;    // or, with bytes empty, only its size
  unsigned mode = 0;  // its permission bits, when not 0
};

// A symbolic link as the folder shows it, among the files' bytes.
std::string symlink_to(const std::string &target);

struct row {
  std::string name;   // the test's name
  std::string group;  // the report's section
  std::string tried;  // what was tried, in a few words
  std::string program;
  build target = HOST;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;       // on top of the virtual clock,
                                                // trace and chip file
  std::map<std::string, std::string> files;     // put in the working folder
  std::map<std::string, unsigned> modes;        // their permission bits
  std::map<std::string, std::string> links;     // hard links: name, its file
  std::map<std::string, std::string> symlinks;  // name, where it points
  std::vector<std::string> folders;             // made in the working folder
  std::string chip_flash;  // the chip's flash from address 0 at the start;
                           // the rest erased
  std::string keys;
  way how = KEYS;
  size_t file_limit = 4096;  // FULL_DISK: the largest file, in bytes
  int signal = 0;            // MID_WRITE: the signal sent
  std::string signal_after = "Address: 0010";  // MID_WRITE: when
  during meanwhile = NOTHING;
  std::string second_says;         // SECOND_PROGRAM: on its standard error
  bool fake_ports = false;         // ALL03_CARD=ports on the fake port calls
  unsigned chip_mode = 0;          // the chip file's mode for the run, if not 0
  std::vector<std::string> fifos;  // made in the working folder
  // In env's values "@chip" stands for the chip file's path, "@top" for
  // the folder above the working folder.

  // What must hold.
  int status = 0;      // exit status, when it does not end by a signal
  int end_signal = 0;  // the signal it ends by
  std::vector<std::string> shows;  // texts on standard output
  std::vector<std::string> hides;  // texts not on standard output
  std::vector<std::string> says;   // texts on standard error
  bool harms_chip = false;         // the wrong chip: DAMAGE is reported
  bool ports_untouched = false;    // no port is read or written
  // The working folder afterwards: the files put there, as they were,
  // and these besides or instead; nothing else.
  std::map<std::string, file_after> files_after;
  std::vector<std::string> gone;  // files put there that are there no more
  chip_after chip = CHIP_KEPT;
  std::string chip_image;  // CHIP_PROGRAMMED, CHIP_PART: from address 0
  std::string read_into;   // the file a read of the flash was saved to:
                           // the report counts the bytes read wrong
  // SIGKILL: nothing can idle the socket or end the trace's last line;
  // those are shown, not held against the program.
  bool uncatchable = false;
  // Afterwards the program starts again on the chip file, which it must
  // take (status 0 after Q).
  bool restart = false;
};

// The scenarios of one section of the report, and all of them in the
// report's order.
std::vector<row> card_rows();
std::vector<row> fault_rows();
std::vector<row> option_rows();
std::vector<row> file_rows();
std::vector<row> signal_rows();
std::vector<row> input_rows();
std::vector<row> dos_rows();
std::vector<row> chip_file_rows();
std::vector<row> output_rows();
std::vector<row> stop_rows();
std::vector<row> all_rows();

}  // namespace scenario

#endif
