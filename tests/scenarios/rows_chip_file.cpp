// The chip file as the chip's own memory: what the chip took survives a
// kill; a file that cannot serve (read-only, another user's, a FIFO, a
// device, one another program holds, one that cannot be made whole) is
// refused with status 2 and left as it is; one replaced under the program
// is said and left alone. And one program per card.
#include <signal.h>

#include "tests/scenarios/rows_kit.h"

namespace scenario {

std::vector<row> chip_file_rows() {
  const std::string group = "The chip file and the card";
  std::vector<row> rows;
  for (const std::string &p : kPrograms) {
    const std::string f = flash_file(p), img = image();
    const std::string program = std::string(kLoad) + kProgram + kQuit;

    row r = make_row(p, group, "kill_mid_write",
                     "SIGKILL during a flash write, then a new start");
    r.how = MID_WRITE;
    r.signal = SIGKILL;
    r.end_signal = SIGKILL;
    r.files = {{f, img}};
    r.keys = program;
    r.chip = CHIP_AS_SHOWN;
    r.chip_image = img;
    r.uncatchable = true;
    r.restart = true;
    rows.push_back(r);

    r = make_row(p, group, "read_only_chip_file", "a chip file of mode 0444");
    r.chip_mode = 0444;
    r.files = {{f, img}};
    r.keys = program;
    r.status = 2;
    r.says = {"ALL03_CHIP_FILE=",
              "is read-only (mode 0444); it is left as it is"};
    rows.push_back(r);

    r = make_row(p, group, "another_users_chip_file",
                 "a chip file another user owns, mode 0644");
    r.how = READ_ONLY;
    r.chip_mode = 0644;
    r.files = {{f, img}};
    r.keys = program;
    r.status = 2;
    r.says = {"cannot be written; it is left as it is (Permission denied)"};
    rows.push_back(r);

    r = make_row(p, group, "fifo_as_chip_file", "a FIFO as the chip file");
    r.fifos = {"chip.fifo"};
    r.env = {{"ALL03_CHIP_FILE", "chip.fifo"}};
    r.keys = program;
    r.status = 2;
    r.says = {"ALL03_CHIP_FILE=chip.fifo: is a FIFO, not a file"};
    r.chip = NO_CHIP;
    rows.push_back(r);

    r = make_row(p, group, "device_as_chip_file", "/dev/zero as the chip file");
    r.env = {{"ALL03_CHIP_FILE", "/dev/zero"}};
    r.keys = program;
    r.status = 2;
    r.says = {"ALL03_CHIP_FILE=/dev/zero: is a device, not a file"};
    r.chip = NO_CHIP;
    rows.push_back(r);

    r = make_row(p, group, "chip_file_in_use",
                 "a second program on the chip file while the first runs");
    r.meanwhile = SECOND_PROGRAM;
    r.second_says = "in use by another program; it is left as it is";
    r.files = {{f, img}};
    r.keys = program;
    r.chip = CHIP_PROGRAMMED;
    r.chip_image = img;
    rows.push_back(r);

    r = make_row(p, group, "chip_file_replaced",
                 "another file put at the chip file's name during the run");
    r.meanwhile = CHIP_REPLACED;
    r.files = {{f, img}};
    r.keys = program;
    r.status = 2;
    r.says = {
        "another file was put at its name while the program ran; that "
        "file is left as it is"};
    rows.push_back(r);

    // What another program does to the chip file ends nothing (the file
    // is never mapped): said, the file left as that program left it, and
    // the chip keeps its memories for the rest of the run.
    r = make_row(p, group, "chip_file_cut",
                 "the chip file cut to nothing during the run (truncate -s "
                 "0), then a flash write");
    r.meanwhile = CHIP_CUT;
    r.files = {{f, img}};
    r.keys = program;
    r.status = 2;
    r.says = {"changed by another program while this one ran (now 0 bytes",
              "it is left as that program left it, and this run's chip is "
              "not in it"};
    r.chip = CHIP_OTHERS;
    rows.push_back(r);

    r = make_row(p, group, "chip_file_overwritten",
                 "the chip file's bytes written over during the run, then a "
                 "flash write");
    r.meanwhile = CHIP_OVERWRITTEN;
    r.files = {{f, img}};
    r.keys = program;
    r.status = 2;
    r.says = {
        "changed by another program while this one ran (its bytes are "
        "not the chip's)"};
    r.chip = CHIP_OTHERS;
    rows.push_back(r);

    r = make_row(p, group, "chip_file_over_file_size_limit",
                 "a chip file larger than the file-size limit");
    r.how = FULL_DISK;
    r.files = {{f, img}};
    r.keys = program;
    r.status = 2;
    r.says = {
        "bytes, more than the file-size limit of 4096 bytes lets this "
        "program write; it is left as it is"};
    rows.push_back(r);

    r = make_row(p, group, "chip_file_on_full_disk",
                 "a new chip file on a full disk");
    r.how = FULL_DISK;
    r.env = {{"ALL03_CHIP_FILE", "chip.new"}};
    r.keys = kQuit;
    r.status = 2;
    r.says = {
        "ALL03_CHIP_FILE=chip.new: cannot be created; nothing is left in "
        "its place (File too large)"};
    r.chip = NO_CHIP;
    rows.push_back(r);

    // The limit above the chip file's size (a file-size limit below it
    // is refused at start, as every byte the chip takes is written there)
    // and below what any new file would need.
    r = make_row(p, group, "chip_file_full_disk_programmed",
                 "a flash write on a full disk, the chip file there");
    r.how = FULL_DISK;
    r.file_limit = 9000;
    r.files = {{f, img}};
    r.keys = program;
    r.chip = CHIP_PROGRAMMED;
    r.chip_image = img;
    rows.push_back(r);

    r = make_row(p, group, "card_ports_in_use",
                 "ALL03_CARD=ports: a second program while the first has the "
                 "card");
    r.fake_ports = true;
    r.env = {{"ALL03_CARD", "ports"}, {"ALL03_FAKE_SYSCALLS_LOG", "/dev/null"}};
    r.meanwhile = SECOND_PROGRAM;
    r.second_says =
        "ALL03_CARD=ports: I/O port 0200 is in use by another "
        "program";
    r.keys = std::string(kNotFound) + kQuit;
    r.shows = {"Programmer not found at base address=02e0!"};
    r.chip = NO_CHIP;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace scenario
