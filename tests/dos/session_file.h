// A session of the DOS comparisons, read from a file of tests/dos/sessions:
// which program, its arguments and keys, the files it finds, and the
// machines it is run on. Lines:
//   program avrprog|mcsprog
//   args -s -b2e0          (words)
//   machines dosbox dosmachine   (dosbox: the 16-bit build; dosmachine:
//                                 the 16-bit and the 32-bit build)
//   env NAME=VALUE         (for the host program and the emulated machine)
//   file NAME hex 0d0a1a   (a file in the working folder, by its bytes)
//   file NAME pattern SIZE SEED   (SIZE bytes of every value, by SEED)
//   file NAME text "..."   (C escapes, as in keys)
//   file NAME firmware FILE   (a test program of tests/firmware's build)
//   text NAME              (a file the programs write as text: its lines
//                           end in CR LF on DOS, in LF on the host)
//   keys "2\r" "\r"        (C escapes: \r \n \b \e \t \\ \" \xHH)
//   input nul              (no keys: standard input NUL on DOS, /dev/null
//                           on Linux)
// and # comments. Several keys lines are joined.
#ifndef TESTS_DOS_SESSION_FILE_H
#define TESTS_DOS_SESSION_FILE_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace dos {

struct session_plan {
  std::string name;  // the file's name without .session
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> machines;
  std::map<std::string, std::string> env;
  std::map<std::string, std::string> files;
  std::set<std::string> text_files;
  std::string keys;
  bool null_input = false;  // input nul
  // A firmware file is not there: SDCC or avr-gcc is not installed.
  bool firmware_missing = false;
};

// False with a message naming the line when the file is not understood.
bool parse_session(const std::string &name, const std::string &text,
                   session_plan *plan, std::string *error);
// Every *.session file of a folder, sorted by name.
std::vector<std::string> session_files(const std::string &dir);

}  // namespace dos

#endif
