// Each fault of the virtual card (ALL03_FAULT) during a flash write (and
// the verify after it), a verify and a read of each program. The write
// starts from an erased chip; the verify and the read from a chip that
// holds the image, which neither may change. What the read gave is saved
// to the flash file.
#include "tests/scenarios/rows_kit.h"

namespace scenario {

namespace {

// The card answers the start's detection (134 port accesses) and stops
// answering a thousand accesses into the command.
const char kFlaky[] = "flaky-card:1134";

struct fault_case {
  const char *name;     // in the test's name
  std::string fault;    // ALL03_FAULT
  std::string program;  // the program it is for; empty: both
};

struct op_case {
  const char *name, *keys, *words;
};

const op_case kOps[] = {
    {"program", "p\r\rv\r\r", "program and verify"},
    {"verify", kVerify, "verify"},
    {"read", kRead, "read"},
};

}  // namespace

std::vector<row> fault_rows() {
  const std::string group = "Faults";
  // A data pin of each program's chip: PB0 of the AT90S8515, P0.0 of the
  // AT89C5x.
  const fault_case faults[] = {
      {"busy", "busy", ""},
      {"stuck_low", "stuck-low:1", "avrprog"},
      {"stuck_low", "stuck-low:39", "mcsprog"},
      {"stuck_high", "stuck-high:1", "avrprog"},
      {"stuck_high", "stuck-high:39", "mcsprog"},
      {"bad_cell", "bad-cell:0x10", ""},
      {"flaky_card", kFlaky, ""},
  };
  std::vector<row> rows;
  for (const std::string &p : kPrograms)
    for (const fault_case &f : faults) {
      if (!f.program.empty() && f.program != p)
        continue;
      for (const op_case &op : kOps) {
        row r = make_row(p, group, std::string(f.name) + "_" + op.name,
                         f.fault + " during a " + op.words);
        r.env = {{"ALL03_FAULT", f.fault}};
        // A pin stuck high, or a card that has stopped answering, is no card
        // found at the start.
        std::string start =
            f.fault.rfind("stuck-high", 0) == 0 ? kNotFound : "";
        std::string img = image();
        r.chip_image = img;
        if (std::string(op.name) == "program") {
          r.files = {{flash_file(p), img}};
          r.keys = start + kLoad + op.keys + kQuit;
          r.chip = CHIP_FREE;
        } else if (std::string(op.name) == "verify") {
          r.files = {{flash_file(p), img}};
          r.chip_flash = img;
          r.keys = start + kLoad + op.keys + kQuit;
        } else {
          r.chip_flash = img;
          r.keys = start + op.keys + kSave + kQuit;
          r.files_after = {{flash_file(p), {"", 8192}}};
          r.read_into = flash_file(p);
        }
        rows.push_back(r);
      }
    }
  return rows;
}

}  // namespace scenario
