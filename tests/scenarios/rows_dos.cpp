// The 16-bit and the 32-bit DOS builds on the emulated machine: a full
// disk on save, a file that is not there, the end of input (of the
// machine's keyboard, and of a file of keys), a trace that cannot be
// written, and the signals that end the machine in the middle of a flash
// write.
#include <signal.h>
#include <string.h>

#include "tests/scenarios/rows_kit.h"

namespace scenario {

std::vector<row> dos_rows() {
  const std::string group = "DOS builds on the emulated machine";
  const struct {
    build target;
    const char *name;
  } builds[] = {{DOS16, "dos16"}, {DOS32, "dos32"}};
  std::vector<row> rows;
  for (const auto &b : builds)
    for (const std::string &p : kPrograms) {
      std::string f = flash_file(p), pre = std::string(b.name) + "_";

      row r = make_row(p, group, pre + "full_disk", "a full disk on save");
      r.target = b.target;
      r.how = FULL_DISK;
      r.files = {{f, image()}};
      r.keys = std::string(kLoad) + kSave + kQuit;
      r.shows = {"Error writing file (" + f + ")!",
                 "The file " + f + " is left as it was"};
      r.chip = NO_CHIP;
      rows.push_back(r);

      r = make_row(p, group, pre + "missing_file", "load a file not there");
      r.target = b.target;
      r.keys = std::string(kLoad) + kQuit;
      r.shows = {"Error opening file (" + f + ")!"};
      rows.push_back(r);

      r = make_row(p, group, pre + "end_of_input",
                   "input ends in the file-name prompt");
      r.target = b.target;
      r.files = {{f, image()}};
      r.keys = "2fla";
      r.status = 3;
      // Keys through a pipe are the machine's keyboard: the machine sees
      // the input end, and leaves the socket idle as the host build does.
      r.says = {p + ": standard input ended; the socket is left idle"};
      rows.push_back(r);

      r = make_row(p, group, pre + "end_of_key_file",
                   "a file of keys that ends in the file-name prompt");
      r.target = b.target;
      r.how = KEYS_FILE;
      r.files = {{f, image()}};
      r.keys = "2fla";
      r.status = 3;
      // The program reads the file through DOS, and sees its end itself.
      r.says = {p + ": standard input ended; the socket is left idle"};
      rows.push_back(r);

      r = make_row(p, group, pre + "trace_on_dev_full",
                   "ALL03_TRACE=/dev/full");
      r.target = b.target;
      r.env = {{"ALL03_TRACE", "/dev/full"}};
      r.keys = kQuit;
      r.status = 2;
      r.says = {
          "ALL03_TRACE=/dev/full: cannot be written (No space left on "
          "device)"};
      rows.push_back(r);

      for (int sig : {SIGTERM, SIGHUP, SIGPIPE, SIGINT, SIGKILL}) {
        std::string name = sigabbrev_np(sig);
        r = make_row(p, group, pre + name,
                     "SIG" + name + " during a flash write");
        r.target = b.target;
        r.how = MID_WRITE;
        r.signal = sig;
        r.files = {{f, image()}};
        r.keys = std::string(kLoad) + kProgram + kQuit;
        r.chip_image = image();
        if (sig == SIGINT) {  // Ctrl-C: the program's handler is in place
          r.chip = CHIP_PROGRAMMED;
        } else {
          r.end_signal = sig;
          r.chip = CHIP_AS_SHOWN;
          r.uncatchable = sig == SIGKILL;
          r.restart = sig == SIGKILL;
        }
        rows.push_back(r);
      }
    }
  return rows;
}

}  // namespace scenario
