// The command line: -s, -b spelled every odd way, and image file names of
// 79 characters and more.
#include "tests/scenarios/rows_kit.h"

namespace scenario {

namespace {

struct base_case {
  const char *program, *name, *arg;
  const char *not_found;  // the base it gives where no card answers
};

// %x as the programs read it: no digits keep the default base, 0x and a
// sign are taken, and the low 16 bits kept.
const base_case kBases[] = {
    {"avrprog", "b_no_digits", "-b", nullptr},
    {"avrprog", "b_letters", "-bxyz", nullptr},
    {"avrprog", "b_0x2e0", "-b0x2e0", nullptr},
    {"avrprog", "b_0x_alone", "-b0x", "0000"},
    {"avrprog", "b_plus", "-b+2e0", nullptr},
    {"avrprog", "b_minus", "-b-2e0", "fd20"},
    {"avrprog", "b_20_bits", "-b102e0", nullptr},
    {"avrprog", "b_32_bits", "-b12345678", "5678"},
    {"mcsprog", "b_no_digits", "-b", nullptr},
    {"mcsprog", "b_0x300", "-b0x300", "0300"},
    {"mcsprog", "b_minus", "-b-2e0", "fd20"},
    {"mcsprog", "b_20_bits", "-b102e0", nullptr},
};

const size_t kNameLengths[] = {79, 80, 255, 256, 300};
// The file-name prompt edits the first 79 characters of a longer name.
const size_t kPromptName = 79;

}  // namespace

std::vector<row> option_rows() {
  const std::string group = "Command line";
  std::vector<row> rows;
  // -s: no calibration. avrprog's ready polls end at once, mcsprog
  // refuses the write; both verify.
  for (const std::string &p : kPrograms) {
    row r = make_row(p, group, "s_program", "-s, then program and verify");
    r.args = {"-s"};
    r.files = {{flash_file(p), image()}};
    // mcsprog's refusal asks for no chip.
    r.keys = std::string(kLoad) + (p == "avrprog" ? kProgram : "p\r") +
             kVerify + kQuit;
    r.hides = {"TESTING SPEED"};
    r.chip = CHIP_PART;
    r.chip_image = image();
    rows.push_back(r);
  }
  for (const base_case &b : kBases) {
    row r = make_row(b.program, group, b.name,
                     std::string(b.arg) + ", then the signature read");
    r.args = {b.arg};
    r.keys = std::string(b.not_found ? kNotFound : "") + "s\r\r" + kQuit;
    if (b.not_found)
      r.shows = {std::string("not found at base address=") + b.not_found};
    else
      r.hides = {"not found"};
    rows.push_back(r);
  }
  for (size_t n : kNameLengths) {
    for (const std::string &p : kPrograms) {
      if (p == "mcsprog" && n != 80)
        continue;
      std::string name(n, 'a'), edited(kPromptName, 'a');
      row r = make_row(
          p, group, "name_" + std::to_string(n),
          "a file name of " + std::to_string(n) + " characters: load, save");
      r.args = {name};
      r.keys = std::string(kLoad) + kSave + kQuit;
      if (n <= 255)
        r.files = {{name, image()}};
      if (n == kPromptName) {
        r.shows = {"Readed 512 bytes"};
        r.files_after = {{name, {saved(image()), 8192}}};
      } else {
        r.shows = {"Error opening file (" + edited + ")!"};
        r.files_after = {{edited, {saved(""), 8192}}};
      }
      rows.push_back(r);
    }
  }
  return rows;
}

}  // namespace scenario
