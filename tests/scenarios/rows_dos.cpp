// The 16-bit and the 32-bit DOS builds on the emulated machine: a full
// disk on save, a file that is not there, the end of input.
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
    }
  return rows;
}

}  // namespace scenario
