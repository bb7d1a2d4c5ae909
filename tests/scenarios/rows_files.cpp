// Image files where they cannot be read or written: a folder the program
// may not write to, a file it may not write, a folder by the file's name,
// /dev/full, a full disk; and the names a file has: hard links, symbolic
// links, its permission bits. A save that fails leaves the old file as it
// was and nothing beside it; one that succeeds changes that file alone.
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
    r.hides = {"Writed"};
    rows.push_back(r);

    r = make_row(p, group, "unwritable_file",
                 "save onto a file it may not write (mode 0444)");
    r.how = AS_NOBODY;
    r.files = {{f, image()}};
    r.modes = {{f, 0444}};
    r.keys = load_save;
    r.shows = {"Readed 512 bytes", "Error opening file (" + f + ")!"};
    r.hides = {"Writed", "Error writing"};
    rows.push_back(r);

    // The new copy cannot be made beside it: the plain way, in place.
    r = make_row(p, group, "writable_file_unwritable_folder",
                 "save onto a file it may write, in a folder it may not");
    r.how = READ_ONLY;
    r.files = {{f, image()}};
    r.modes = {{f, 0666}};
    r.keys = load_save;
    r.shows = {"Writed 8192 bytes of data"};
    r.hides = {"Error"};
    r.files_after = {{f, {saved(image()), 8192, 0666}}};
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
               "There is no room on the disk for it",
               "The file " + f + " is left as it was"};
    r.hides = {"Writed"};
    r.chip = NO_CHIP;
    rows.push_back(r);
  }

  // The names a file has, and its rights: a save changes the file named
  // and nothing else, with its mode and every name it has.
  std::string f = flash_file("avrprog");
  std::string old = image(8192);
  const std::string zeros(8192, '\0');  // the image before any load
  row r =
      make_row("avrprog", group, "mode_kept", "save onto a file of mode 0640");
  r.files = {{f, old}};
  r.modes = {{f, 0640}};
  r.keys = std::string(kSave) + kQuit;
  r.shows = {"Writed 8192 bytes of data"};
  r.files_after = {{f, {zeros, 8192, 0640}}};
  rows.push_back(r);

  r = make_row("avrprog", group, "hard_link",
               "save onto a file with a second name (a hard link)");
  r.files = {{f, old}};
  r.links = {{"other.bin", f}};
  r.keys = std::string(kSave) + kQuit;
  r.shows = {"Writed 8192 bytes of data"};
  r.files_after = {{f, {zeros, 8192}}, {"other.bin", {zeros, 8192}}};
  rows.push_back(r);

  r = make_row("avrprog", group, "symbolic_link",
               "load and save through a symbolic link");
  r.files = {{"target.bin", image()}};
  r.symlinks = {{f, "target.bin"}};
  r.keys = load_save;
  r.shows = {"Readed 512 bytes", "Writed 8192 bytes of data"};
  r.files_after = {{"target.bin", {saved(image()), 8192}}};
  rows.push_back(r);

  r = make_row("avrprog", group, "dangling_link",
               "save through a symbolic link to a file not made yet");
  r.symlinks = {{f, "made.bin"}};
  r.keys = std::string(kSave) + kQuit;
  r.shows = {"Writed 8192 bytes of data"};
  r.files_after = {{"made.bin", {zeros, 8192}}};
  rows.push_back(r);

  r = make_row("avrprog", group, "unwritable_link_target",
               "save through a symbolic link to a file it may not write");
  r.how = AS_NOBODY;
  r.files = {{"target.bin", image()}};
  r.modes = {{"target.bin", 0444}};
  r.symlinks = {{f, "target.bin"}};
  r.keys = std::string(kSave) + kQuit;
  r.shows = {"Error opening file (" + f + ")!"};
  r.hides = {"Writed"};
  rows.push_back(r);
  return rows;
}

}  // namespace scenario
