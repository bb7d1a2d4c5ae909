// The 16-bit and the 32-bit DOS builds on the emulated machine: a missing
// file, the end of input (of the machine's keyboard, and of a file of
// keys), a trace that cannot be written, the signals that end the machine
// in the middle of a flash write, and the save on every kind of disk and
// at every step of its way: a full disk and one with room for the new
// content in place only, a full directory, a write-protected drive and one
// that is not ready, the names the save picks for its own files taken
// already, each of its DOS calls failing in turn, the file's attributes,
// names DOS refuses or folds, devices. DOS keeps names upper case: the
// files are put there so, and the programs name them in lower case.
#include <signal.h>
#include <string.h>

#include "tests/scenarios/rows_kit.h"

namespace scenario {

namespace {

const char kFlash[] = "FLASH90.BIN";
const char kCopy0[] = "ALL03$00.TMP", kCopy1[] = "ALL03$01.TMP";

// A save of avrprog's blank image (8192 zero bytes) onto FLASH90.BIN
// holding an image of 8192 other bytes; the files the case puts there
// besides stay as they are.
struct save_case {
  const char *name, *tried;
  std::map<std::string, std::string> env;
  std::vector<std::string> shows, hides;
  bool replaced;  // FLASH90.BIN holds the new image afterwards
  std::map<std::string, std::string> others;  // other files, as put
};

const char kUserFile[] = "a file of the user's\r\n";

std::string written() { return "Writed 8192 bytes of data"; }
std::string kept() { return "The file flash90.bin is left as it was"; }
std::string write_error() { return "Error writing file (flash90.bin)!"; }

// The save's DOS calls in turn: 3Dh, 44h, 3Eh (what the name is), 3Dh, 44h,
// 3Fh, 3Eh (whether the file holds records), 3Dh, 44h, 3Eh (what the name
// is), 43h (its attributes), 3Dh,
// 3Eh (may it be written), 5Bh (the new copy, with the attributes), 40h
// twice, 3Eh (its close), 56h (the old file aside), 56h (the copy in its
// place), 41h (the old file away). A step that undoes (the old file back,
// a file of the save's own deleted) is tried three times in all, and so is
// a write in place.
std::vector<save_case> save_cases() {
  const std::string user = kUserFile;
  return {
      {"save", "a save onto a file", {}, {written()}, {"Error"}, true, {}},
      {"name_taken",
       "a file of the user's by the name the save would pick",
       {},
       {written()},
       {"Error"},
       true,
       {{kCopy0, user}}},
      {"names_taken",
       "files of the user's by the first names the save would pick",
       {},
       {written()},
       {"Error"},
       true,
       {{kCopy0, user}, {kCopy1, user + "1"}}},
      {"fail_create_copy",
       "the new copy cannot be made (a disk error)",
       {{"DOSMACHINE_FAIL", "5B:1"}},
       {"Error opening file (flash90.bin)!"},
       {"Writed", "left as it was"},
       false,
       {}},
      {"fail_write_copy",
       "the new copy's write fails",
       {{"DOSMACHINE_FAIL", "40:1"}},
       {write_error(), kept()},
       {"Writed"},
       false,
       {}},
      {"fail_second_write_copy",
       "the new copy's second write fails",
       {{"DOSMACHINE_FAIL", "40:2"}},
       {write_error(), kept()},
       {"Writed"},
       false,
       {}},
      {"fail_close_copy",
       "the new copy's close fails",
       {{"DOSMACHINE_FAIL", "3E:5"}},
       {write_error(), kept()},
       {"Writed"},
       false,
       {}},
      {"fail_rename_old",
       "the old file cannot be renamed aside",
       {{"DOSMACHINE_FAIL", "56:1"}},
       {write_error(), kept()},
       {"Writed"},
       false,
       {}},
      {"fail_rename_copy",
       "the new copy cannot take the name",
       {{"DOSMACHINE_FAIL", "56:2"}},
       {write_error(), kept()},
       {"Writed"},
       false,
       {}},
      {"fail_rename_back_once",
       "the new copy cannot take the name, the old file's first way back "
       "fails",
       {{"DOSMACHINE_FAIL", "56:2,56:3"}},
       {write_error(), kept()},
       {"Writed", "under the name"},
       false,
       {}},
      {"fail_rename_back",
       "the new copy cannot take the name, nor the old file take it back",
       {{"DOSMACHINE_FAIL", "56:2,56:3,56:4,56:5"}},
       {write_error(),
        "The file flash90.bin is left as it was, under the name ALL03$01.TMP"},
       {"Writed"},
       false,
       {}},
      {"fail_delete_old_once",
       "the old file's delete at the end fails once",
       {{"DOSMACHINE_FAIL", "41:1"}},
       {written()},
       {"Error"},
       true,
       {}},
      {"fail_delete_old",
       "the old file cannot be deleted at the end",
       {{"DOSMACHINE_FAIL", "41:1,41:2,41:3"}},
       {written(), "Error removing file (ALL03$01.TMP)!"},
       {"Error writing"},
       true,
       {}},
      {"nearly_full_disk",
       "room on the disk for the new content in place only",
       {{"DOSMACHINE_DISK_FREE", "4096"}},
       {written()},
       {"Error"},
       true,
       {}},
      {"full_directory",
       "no directory entry free for the new copy",
       {{"DOSMACHINE_DIR_FREE", "0"}},
       {written()},
       {"Error"},
       true,
       {}},
      {"fail_write_in_place_once",
       "written in place, its first write fails once",
       {{"DOSMACHINE_DIR_FREE", "0"}, {"DOSMACHINE_FAIL", "40:1"}},
       {written()},
       {"Error"},
       true,
       {}},
      {"fail_write_in_place",
       "written in place, its first write fails each time",
       {{"DOSMACHINE_DIR_FREE", "0"}, {"DOSMACHINE_FAIL", "40:1,40:2,40:3"}},
       {write_error(), kept()},
       {"Writed"},
       false,
       {}},
      {"fail_second_write_in_place",
       "written in place, its second write fails each time",
       {{"DOSMACHINE_DIR_FREE", "0"}, {"DOSMACHINE_FAIL", "40:2,40:3,40:4"}},
       {"Writed 4096 bytes of data", write_error()},
       {"left as it was"},
       false,
       {}},
      {"fail_attributes",
       "the file's attributes cannot be read",
       {{"DOSMACHINE_FAIL", "43:1"}},
       {"Error opening file (flash90.bin)!"},
       {"Writed", "left as it was"},
       false,
       {}},
      {"fail_free_space",
       "written in place, the drive's free space cannot be read",
       {{"DOSMACHINE_DIR_FREE", "0"}, {"DOSMACHINE_FAIL", "36:1"}},
       {write_error(), kept()},
       {"Writed", "no room"},
       false,
       {}},
      {"not_ready",
       "a drive that is not ready",
       {{"DOSMACHINE_DISK", "not-ready"}},
       {"Error opening file (flash90.bin)!"},
       {"Abort", "Writed"},
       false,
       {}},
  };
}

}  // namespace

std::vector<row> dos_rows() {
  const std::string group = "DOS builds on the emulated machine";
  const struct {
    build target;
    const char *name;
  } builds[] = {{DOS16, "dos16"}, {DOS32, "dos32"}};
  const std::string save = std::string(kSave) + kQuit;
  const std::string kOld = image(8192), kNew(8192, '\0');
  std::vector<row> rows;
  for (const auto &b : builds) {
    std::string pre = std::string(b.name) + "_";
    for (const std::string &p : kPrograms) {
      std::string f = flash_file(p),
                  dos_f = p == "avrprog" ? kFlash : "FLASH89.BIN";

      row r = make_row(p, group, pre + "full_disk", "a full disk on save");
      r.target = b.target;
      r.env = {{"DOSMACHINE_DISK_FREE", "2048"}};
      r.files = {{dos_f, image()}};
      r.keys = std::string(kLoad) + kSave + kQuit;
      r.shows = {"Error writing file (" + f + ")!",
                 "There is no room on the disk for it",
                 "The file " + f + " is left as it was"};
      r.hides = {"Writed"};
      rows.push_back(r);

      // The host's file-size limit is no full disk to DOS, whose free space
      // has room: the drive's write fault, answered Fail by the program.
      r = make_row(p, group, pre + "file_size_limit",
                   "a file-size limit of the host on save");
      r.target = b.target;
      r.how = FULL_DISK;
      r.chip = NO_CHIP;
      r.files = {{dos_f, image()}};
      r.keys = std::string(kLoad) + kSave + kQuit;
      r.shows = {"Error writing file (" + f + ")!",
                 "The file " + f + " is left as it was"};
      r.hides = {"Writed", "Abort"};
      rows.push_back(r);

      r = make_row(p, group, pre + "missing_file", "load a file not there");
      r.target = b.target;
      r.keys = std::string(kLoad) + kQuit;
      r.shows = {"Error opening file (" + f + ")!"};
      rows.push_back(r);

      r = make_row(p, group, pre + "write_protected",
                   "load and save on a write-protected drive");
      r.target = b.target;
      r.env = {{"DOSMACHINE_DISK", "write-protected"}};
      r.files = {{dos_f, image()}};
      r.keys = std::string(kLoad) + kSave + kQuit;
      r.shows = {"Readed 512 bytes", "Error opening file (" + f + ")!"};
      r.hides = {"Abort", "Writed"};
      rows.push_back(r);

      r = make_row(p, group, pre + "end_of_input",
                   "input ends in the file-name prompt");
      r.target = b.target;
      r.files = {{dos_f, image()}};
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
      r.files = {{dos_f, image()}};
      r.keys = "2fla";
      r.status = 3;
      // The program reads the file through DOS, and sees its end itself.
      r.says = {p + ": standard input ended; the socket is left idle"};
      rows.push_back(r);

      r = make_row(p, group, pre + "save_onto_sim_log",
                   "an image saved under the reports' file's name");
      r.target = b.target;
      r.env = {{"ALL03_SIM_LOG", "REPORTS.TXT"}};
      r.files = {{dos_f, image()}};
      r.keys = std::string(kLoad) + "3" + std::string(f.size(), '\b') +
               "reports.txt\r\r" + kQuit;
      r.shows = {"Error opening file (reports.txt)!"};
      r.hides = {"Writed"};
      r.files_after = {{"REPORTS.TXT", {"", 0}}};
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
        r.files = {{dos_f, image()}};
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

    for (const save_case &c : save_cases()) {
      row r = make_row("avrprog", group, pre + c.name, c.tried);
      r.target = b.target;
      r.args = {"-s"};
      r.env = c.env;
      r.files = c.others;
      r.files[kFlash] = kOld;
      r.keys = save;
      r.shows = c.shows;
      r.hides = c.hides;
      if (c.replaced)
        r.files_after[kFlash] = {kNew, kNew.size()};
      if (std::string(c.name) == "fail_rename_back") {
        r.files_after[kCopy1] = {kOld, kOld.size()};
        r.gone = {kFlash};
      }
      if (std::string(c.name) == "fail_delete_old")
        r.files_after[kCopy1] = {kOld, kOld.size()};
      if (std::string(c.name) == "fail_second_write_in_place") {
        std::string cut = kNew.substr(0, 4096) + kOld.substr(4096);
        r.files_after[kFlash] = {cut, cut.size()};
      }
      rows.push_back(r);
    }

    // An ending signal between the save's two renames (after its 20th DOS
    // call on the drive) waits for the save to end, as the host build
    // finishes a save before it ends; SIGKILL ends the machine there, and
    // the folder holds what it held before the save began.
    for (int sig : {SIGTERM, SIGHUP, SIGKILL}) {
      std::string name = sigabbrev_np(sig);
      row r = make_row("avrprog", group, pre + "save_" + name,
                       "SIG" + name + " between a save's two renames");
      r.target = b.target;
      r.args = {"-s"};
      r.env = {{"DOSMACHINE_END", "20:" + name}};
      r.files = {{kFlash, kOld}};
      r.keys = save;
      r.end_signal = sig;
      r.uncatchable = sig == SIGKILL;
      r.hides = {"Error"};
      if (sig != SIGKILL)
        r.files_after[kFlash] = {kNew, kNew.size()};
      rows.push_back(r);
    }

    // Host names that DOS folds to one: it sees the least in byte order,
    // and the save replaces that one alone.
    row folded = make_row("avrprog", group, pre + "folded_names",
                          "a save where three host names fold to its name");
    folded.target = b.target;
    folded.args = {"-s"};
    folded.files = {
        {"flash90.bin", "lower"}, {kFlash, kOld}, {"Flash90.Bin", "mixed"}};
    folded.keys = save;
    folded.shows = {written()};
    folded.hides = {"Error"};
    folded.files_after[kFlash] = {kNew, kNew.size()};
    rows.push_back(folded);

    folded = make_row("avrprog", group, pre + "folded_names_lower",
                      "a save where two lower-case host names fold to its "
                      "name");
    folded.target = b.target;
    folded.args = {"-s"};
    folded.files = {{"flash90.bin", kOld}, {"flash90.BIN", "other"}};
    folded.keys = save;
    folded.shows = {written()};
    folded.hides = {"Error"};
    folded.files_after["flash90.BIN"] = {kNew, kNew.size()};
    rows.push_back(folded);

    row r = make_row("avrprog", group, pre + "save_as_its_name",
                     "a save under the name the save would pick");
    r.target = b.target;
    r.args = {"-s", kCopy0};
    r.files = {{kCopy0, kOld}};
    r.keys = save;
    r.shows = {written()};
    r.files_after = {{kCopy0, {kNew, kNew.size()}}};
    rows.push_back(r);

    r = make_row("avrprog", group, pre + "new_name",
                 "a save under a name no file has");
    r.target = b.target;
    r.args = {"-s"};
    r.keys = save;
    r.shows = {written()};
    r.files_after = {{kFlash, {kNew, kNew.size()}}};
    rows.push_back(r);

    r = make_row("avrprog", group, pre + "new_name_fails",
                 "a save under a name no file has, its write failing");
    r.target = b.target;
    r.args = {"-s"};
    r.env = {{"DOSMACHINE_FAIL", "40:1"}};
    r.keys = save;
    r.shows = {write_error()};
    r.hides = {"Writed", "left as it was"};
    rows.push_back(r);

    r = make_row("avrprog", group, pre + "new_name_no_entry",
                 "a save under a new name in a full directory");
    r.target = b.target;
    r.args = {"-s"};
    r.env = {{"DOSMACHINE_DIR_FREE", "0"}};
    r.keys = save;
    r.shows = {"Error opening file (flash90.bin)!"};
    r.hides = {"Writed"};
    rows.push_back(r);

    // DOS's attributes stay: hidden is the other's execute bit of the
    // host's file, read-only the owner's write bit.
    r = make_row("avrprog", group, pre + "hidden_file",
                 "a save onto a hidden file");
    r.target = b.target;
    r.args = {"-s"};
    r.files = {{kFlash, kOld}};
    r.modes = {{kFlash, 0645}};
    r.keys = save;
    r.shows = {written()};
    r.files_after = {{kFlash, {kNew, kNew.size(), 0645}}};
    rows.push_back(r);

    r = make_row("avrprog", group, pre + "read_only_file",
                 "a save onto a read-only file");
    r.target = b.target;
    r.args = {"-s"};
    r.files = {{kFlash, kOld}};
    r.modes = {{kFlash, 0444}};
    r.keys = save;
    r.shows = {"Error opening file (flash90.bin)!"};
    r.hides = {"Writed"};
    rows.push_back(r);

    r = make_row("avrprog", group, pre + "folder_as_name",
                 "a folder by the file's name");
    r.target = b.target;
    r.args = {"-s"};
    r.folders = {kFlash};
    r.keys = std::string(kLoad) + kSave + kQuit;
    r.shows = {"Error opening file (flash90.bin)!"};
    r.hides = {"Readed", "Writed"};
    rows.push_back(r);

    r = make_row("avrprog", group, pre + "wildcard", "a name with a wildcard");
    r.target = b.target;
    r.args = {"-s", "*.BIN"};
    r.files = {{kFlash, kOld}};
    r.keys = std::string(kLoad) + kSave + kQuit;
    r.shows = {"Error opening file (*.BIN)!"};
    r.hides = {"Readed", "Writed"};
    rows.push_back(r);

    r = make_row("avrprog", group, pre + "nul_device", "NUL as the file");
    r.target = b.target;
    r.args = {"-s", "nul"};
    r.keys = std::string(kLoad) + kSave + kQuit;
    r.shows = {"Readed 0 bytes", written()};
    rows.push_back(r);

    r = make_row("avrprog", group, pre + "long_mixed_name",
                 "a long name in mixed case");
    r.target = b.target;
    r.args = {"-s", "MixedCaseName.Binary"};
    r.keys = save;
    r.shows = {written()};
    r.files_after = {{"MIXEDCAS.BIN", {kNew, kNew.size()}}};
    rows.push_back(r);

    r = make_row("avrprog", group, pre + "b_20", "-b20, a typo of -b200");
    r.target = b.target;
    r.args = {"-b20"};
    r.keys = save;
    r.status = 2;
    r.shows = {"Base address 0020 refused"};
    r.hides = {"Enter command"};
    r.ports_untouched = true;
    rows.push_back(r);

    r = make_row("avrprog", group, pre + "name_80",
                 "a file name of 80 characters");
    r.target = b.target;
    r.args = {std::string(80, 'a')};
    r.keys = save;
    r.status = 2;
    r.shows = {"File name refused, longer than 79 characters"};
    r.hides = {"Enter command"};
    r.ports_untouched = true;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace scenario
