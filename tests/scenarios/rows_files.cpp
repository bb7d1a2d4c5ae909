// Image files where they cannot be read or written: a folder the program
// may not write to, a folder by the file's name, /dev/full, a full disk.
// A save that fails leaves the old file as it was and nothing beside it.
#include "tests/scenarios/rows_kit.h"

namespace scenario {

std::vector<row> file_rows() {
  const std::string group = "Files";
  const std::string load_save = std::string(kLoad) + kSave + kQuit;
  std::vector<row> rows;
  for (const std::string &p : kPrograms) {
    std::string f = flash_file(p);

    row r = make_row(p, group, "unwritable_folder",
                     "save in a folder it may not write to");
    r.how = READ_ONLY;
    r.files = {{f, image()}};
    r.keys = load_save;
    r.shows = {"Readed 512 bytes", "Error opening file (" + f + ")!"};
    rows.push_back(r);

    r = make_row(p, group, "folder_as_name", "a folder by the file's name");
    r.folders = {f};
    r.keys = load_save;
    r.shows = {"Error opening file (" + f + ")!"};
    r.hides = {"Readed", "Writed"};
    rows.push_back(r);

    r = make_row(p, group, "dev_full", "/dev/full as the file: load, save");
    r.args = {"/dev/full"};
    r.keys = load_save;
    r.shows = {"Readed 8192 bytes", "Error writing file (/dev/full)!"};
    r.hides = {"left as it was"};
    rows.push_back(r);

    r = make_row(p, group, "full_disk", "a full disk on save");
    r.how = FULL_DISK;
    r.files = {{f, image()}};
    r.keys = load_save;
    r.shows = {"Error writing file (" + f + ")!",
               "The file " + f + " is left as it was"};
    r.chip = NO_CHIP;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace scenario
