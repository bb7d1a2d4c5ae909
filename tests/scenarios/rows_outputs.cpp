// The files the machine writes (ALL03_TRACE, ALL03_VCD, ALL03_SIM_LOG):
// none may be the chip file, an image file or another of them, by any
// name; a write that fails is said and makes the status 2; with standard
// output closed the screens go nowhere, never into the trace. And the
// faults that could never act, and the reports counted for each
// operation.
#include "tests/scenarios/rows_kit.h"

namespace scenario {

std::vector<row> output_rows() {
  const std::string group = "Output files, faults and reports";
  std::vector<row> rows;
  for (const std::string &p : kPrograms) {
    const std::string f = flash_file(p), img = image();

    // The chip file by another name: refused before anything is written.
    const struct {
      const char *name, *var;
    } on_chip[] = {{"trace_is_chip_file", "ALL03_TRACE"},
                   {"sim_log_is_chip_file", "ALL03_SIM_LOG"},
                   {"vcd_is_chip_file", "ALL03_VCD"}};
    for (const auto &c : on_chip) {
      row r = make_row(p, group, c.name,
                       std::string(c.var) + " names the chip file");
      r.env = {{c.var, "@chip"}};
      r.keys = kQuit;
      r.status = 2;
      r.says = {std::string(c.var) + "=", ": the same file as "};
      rows.push_back(r);
    }

    row r = make_row(p, group, "two_outputs_one_file",
                     "ALL03_VCD and ALL03_SIM_LOG name one new file");
    r.env = {{"ALL03_VCD", "out.txt"}, {"ALL03_SIM_LOG", "./out.txt"}};
    r.keys = kQuit;
    r.status = 2;
    r.says = {"ALL03_VCD=out.txt: the same file as ALL03_SIM_LOG=./out.txt"};
    rows.push_back(r);

    r = make_row(p, group, "save_onto_sim_log",
                 "an image saved under the reports' file's name");
    r.env = {{"ALL03_SIM_LOG", "reports.txt"}};
    r.files = {{f, img}};
    r.keys = std::string(kLoad) + "3" + std::string(f.size(), '\b') +
             "reports.txt\r\r" + kQuit;
    r.shows = {"Error opening file (reports.txt)!"};
    r.hides = {"Writed"};
    r.files_after = {{"reports.txt", {"", 0}}};
    rows.push_back(r);

    r = make_row(p, group, "trace_on_dev_full", "ALL03_TRACE=/dev/full");
    r.env = {{"ALL03_TRACE", "/dev/full"}};
    r.files = {{f, img}};
    r.keys = std::string(kLoad) + kVerify + kQuit;
    r.status = 2;
    r.says = {
        "ALL03_TRACE=/dev/full: cannot be written (No space left on "
        "device); the file ends short"};
    rows.push_back(r);

    // The limit above the chip file's size, which the program refuses
    // to start on where the limit is below it (every byte the chip takes
    // is written there).
    r = make_row(p, group, "trace_on_full_disk", "the trace on a full disk");
    r.how = FULL_DISK;
    r.file_limit = 16384;
    r.env = {{"ALL03_TRACE", "trace.txt"}};
    r.keys = std::string(kRead) + kQuit;
    r.status = 2;
    r.says = {
        "ALL03_TRACE=trace.txt: cannot be written (File too large); "
        "the file ends short"};
    r.files_after = {{"trace.txt", {"", 16384}}};
    rows.push_back(r);

    r = make_row(p, group, "standard_output_closed",
                 "program and verify with standard output closed");
    r.how = CLOSED_STDOUT;
    r.files = {{f, img}};
    r.keys = std::string(kLoad) + kProgram + kVerify + kQuit;
    r.chip = CHIP_PROGRAMMED;
    r.chip_image = img;
    rows.push_back(r);

    r = make_row(p, group, "bad_cell_outside_the_chip",
                 "ALL03_FAULT=bad-cell:8192, past the chip's flash");
    r.env = {{"ALL03_FAULT", "bad-cell:8192"}};
    r.keys = kQuit;
    r.status = 2;
    r.says = {"ALL03_FAULT=...bad-cell:8192...: outside the"};
    rows.push_back(r);

    r = make_row(p, group, "stuck_pin_outside_the_socket",
                 "ALL03_FAULT=stuck-low:41");
    r.env = {{"ALL03_FAULT", "stuck-low:41"}};
    r.keys = kQuit;
    r.status = 2;
    r.says = {"ALL03_FAULT=...stuck-low:41...: not understood"};
    rows.push_back(r);
  }
  // The three lock bits written with the long pulse of -l: one warning
  // line for each, each counted against its own kind of write.
  row r = make_row("mcsprog", group, "lock_bits_long_pulse",
                   "the three lock bits written with -l's 10 ms pulse");
  r.args = {"-l"};
  r.keys = std::string("kaceq\r") + "i\r\r" + kQuit;
  r.shows = {"WRITING LOCK BIT 3"};
  r.says = {"(tGLGH: 1 of 1 lock bit 1 write,",
            "(tGLGH: 1 of 1 lock bit 2 write,",
            "(tGLGH: 1 of 1 lock bit 3 write,"};
  r.chip = CHIP_FREE;
  rows.push_back(r);
  return rows;
}

}  // namespace scenario
