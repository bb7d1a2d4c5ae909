// The command line: -s, -b spelled every odd way and among the PC's own
// ports, and image file names of 79 characters and more, or with bytes
// the name prompt does not take.
#include "tests/scenarios/rows_kit.h"

namespace scenario {

namespace {

struct base_case {
  const char *program, *name, *arg;
  const char *not_found;  // the base it gives where no card answers
  const char *refused;    // or the base it refuses, and why
  const char *why;
};

const char kLow[] = "ports below 0100 are the PC's own";
const char kHigh[] = "its ports would pass ffff";

// %x as the programs read it: no digits keep the default base, 0x and a
// sign are taken, and the low 16 bits kept; a base whose ports (base to
// base + 2) would fall below 0100 or past ffff is refused before any port
// is touched.
const base_case kBases[] = {
    {"avrprog", "b_no_digits", "-b", nullptr, nullptr, nullptr},
    {"avrprog", "b_letters", "-bxyz", nullptr, nullptr, nullptr},
    {"avrprog", "b_0x2e0", "-b0x2e0", nullptr, nullptr, nullptr},
    {"avrprog", "b_0x_alone", "-b0x", nullptr, "0000", kLow},
    {"avrprog", "b_plus", "-b+2e0", nullptr, nullptr, nullptr},
    {"avrprog", "b_minus", "-b-2e0", "fd20", nullptr, nullptr},
    {"avrprog", "b_20_bits", "-b102e0", nullptr, nullptr, nullptr},
    {"avrprog", "b_32_bits", "-b12345678", "5678", nullptr, nullptr},
    {"avrprog", "b_20", "-b20", nullptr, "0020", kLow},
    {"avrprog", "b_40", "-b40", nullptr, "0040", kLow},
    {"avrprog", "b_ff", "-bff", nullptr, "00ff", kLow},
    {"avrprog", "b_100", "-b100", "0100", nullptr, nullptr},
    {"avrprog", "b_10020", "-b10020", nullptr, "0020", kLow},
    {"avrprog", "b_fffd", "-bfffd", "fffd", nullptr, nullptr},
    {"avrprog", "b_fffe", "-bFFFE", nullptr, "fffe", kHigh},
    {"avrprog", "b_ffff", "-bFFFF", nullptr, "ffff", kHigh},
    {"avrprog", "b_minus_1", "-b-1", nullptr, "ffff", kHigh},
    {"mcsprog", "b_no_digits", "-b", nullptr, nullptr, nullptr},
    {"mcsprog", "b_0x300", "-b0x300", "0300", nullptr, nullptr},
    {"mcsprog", "b_minus", "-b-2e0", "fd20", nullptr, nullptr},
    {"mcsprog", "b_20_bits", "-b102e0", nullptr, nullptr, nullptr},
    {"mcsprog", "b_20", "-b20", nullptr, "0020", kLow},
    {"mcsprog", "b_ffff", "-bFFFF", nullptr, "ffff", kHigh},
    {"mcsprog", "b_minus_1", "-b-1", nullptr, "ffff", kHigh},
};

const size_t kNameLengths[] = {79, 80, 255, 256, 300};

// A name as a refusal shows it: on lines of 79 columns at most.
std::string lines_of(const std::string &name) {
  std::string s;
  for (size_t i = 0; i < name.size(); i += 79)
    s += name.substr(i, 79) + "\n";
  return s;
}
// The name prompt holds 79 characters: a longer name is refused.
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
    if (b.refused) {
      r.status = 2;
      r.shows = {std::string("\n\b* ALL03 Error - Base address ") + b.refused +
                 " refused: " + b.why + "!\n"};
      r.hides = {"TESTING SPEED", "Enter command"};
      r.ports_untouched = true;
    } else if (b.not_found) {
      r.shows = {std::string("not found at base address=") + b.not_found};
    } else {
      r.hides = {"not found"};
    }
    rows.push_back(r);
  }
  for (size_t n : kNameLengths) {
    for (const std::string &p : kPrograms) {
      if (p == "mcsprog" && n != 80)
        continue;
      std::string name(n, 'a');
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
        r.status = 2;
        r.shows = {
            "\n\b* ALL03 Error - File name refused, longer than 79 "
            "characters!\n" +
            lines_of(name)};
        r.hides = {"Enter command", "Readed", "Writed"};
        r.ports_untouched = true;
      }
      rows.push_back(r);
    }
  }
  // Bytes the name prompt does not take: refused with the name shown, as
  // the terminal shows its bytes; no file of a name cut short is made.
  const struct {
    const char *name, *arg, *shown;
  } kBytes[] = {{"name_utf8", "caf\xC3\xA9.bin", "caf\\xc3\\xa9.bin"},
                {"name_tab", "a\tb.bin", "a\\x09b.bin"}};
  for (const auto &b : kBytes) {
    row r = make_row("avrprog", group, b.name,
                     std::string("the file name ") + b.shown + ": load, save");
    r.args = {b.arg};
    r.files = {{b.arg, image()}};
    r.keys = std::string(kLoad) + kSave + kQuit;
    r.status = 2;
    r.shows = {std::string("\n\b* ALL03 Error - File name refused, a "
                           "character the name prompt does not take!\n") +
               b.shown + "\n"};
    r.hides = {"Enter command"};
    r.ports_untouched = true;
    rows.push_back(r);
  }
  // The same on DOS: past ffff refused before any port is touched, and -h
  // before a refused base shows the usage text.
  for (build target : {DOS16, DOS32}) {
    std::string dos = target == DOS16 ? "_dos16" : "_dos32";
    for (const char *arg : {"-bFFFF", "-b-1"}) {
      row r = make_row(
          "avrprog", group,
          std::string("b_") + (arg[2] == '-' ? "minus_1" : "ffff") + dos,
          std::string(arg) + ", then the signature read");
      r.target = target;
      r.args = {arg};
      r.keys = std::string("s\r\r") + kQuit;
      r.status = 2;
      r.shows = {
          std::string("\n\b* ALL03 Error - Base address ffff refused: ") +
          kHigh + "!\n"};
      r.hides = {"TESTING SPEED", "Enter command"};
      r.ports_untouched = true;
      rows.push_back(r);
    }
    row r = make_row("mcsprog", group, "h_after_refused_base" + dos,
                     "the usage text asked for before a refused base");
    r.target = target;
    r.args = {"-h", "-b20"};
    r.keys = kQuit;
    r.status = 1;
    r.shows = {"use: mcsprog [<option>] [<file_name>]\n"};
    r.hides = {"refused", "Enter command", "TESTING SPEED"};
    rows.push_back(r);
  }
  // The virtual card's base takes the rule of -b, on the host and on the
  // emulated machine: refused before any port is touched.
  for (build target : {HOST, DOS16, DOS32})
    for (const char *base : {"20", "ffff"}) {
      row r = make_row("mcsprog", group,
                       std::string("card_base_") + base +
                           (target == DOS16   ? "_dos16"
                            : target == DOS32 ? "_dos32"
                                              : ""),
                       std::string("ALL03_CARD_BASE=") + base);
      r.target = target;
      r.env = {{"ALL03_CARD_BASE", base}};
      r.keys = kQuit;
      r.status = 2;
      r.says = {std::string("ALL03_CARD_BASE=") + base + ": refused, " +
                (base[0] == '2' ? kLow : kHigh)};
      r.hides = {"Enter command"};
      r.ports_untouched = true;
      r.chip = NO_CHIP;
      rows.push_back(r);
    }
  // A name with a letter of the code page (9Ah, U umlaut in code page 437):
  // DOS takes it and the prompt shows it as it is; on Linux a byte of a
  // character of several bytes, refused.
  const std::string mueller =
      "M\x9A"
      "LLER.BIN";
  for (build target : {HOST, DOS16, DOS32}) {
    row r =
        make_row("avrprog", group,
                 std::string("name_code_page") + (target == DOS16   ? "_dos16"
                                                  : target == DOS32 ? "_dos32"
                                                                    : ""),
                 "the file name M\\x9aLLER.BIN: load, save");
    r.target = target;
    r.args = {"-s", mueller};
    r.files = {{mueller, image()}};
    r.keys = std::string(kLoad) + kSave + kQuit;
    if (target == HOST) {
      r.status = 2;
      r.shows = {"does not take!\nM\\x9aLLER.BIN\n"};
      r.hides = {"Enter command"};
      r.ports_untouched = true;
    } else {
      r.shows = {"ENTER FILE NAME:  \33[3;18H" + mueller,
                 "Readed 512 bytes of data", "Writed 8192 bytes of data"};
      r.files_after = {{mueller, {saved(image()), 8192}}};
    }
    rows.push_back(r);
  }
  // The usage text wherever the reading meets -h: the refusals of the
  // arguments it read before wait for the whole command line, and give way.
  const struct {
    const char *name;
    std::vector<std::string> args;
  } kHelp[] = {{"h_after_refused_base", {"-h", "-b20"}},
               {"h_before_refused_base", {"-b20", "-h"}},
               {"h_after_refused_name", {"-h", "caf\xC3\xA9.bin", "-bffff"}}};
  for (const std::string &p : kPrograms)
    for (const auto &h : kHelp) {
      row r = make_row(p, group, h.name,
                       "the usage text asked for among "
                       "refused arguments");
      r.args = h.args;
      r.keys = kQuit;
      r.status = 1;
      r.shows = {"use: " + p + " [<option>] [<file_name>]\n"};
      r.hides = {"refused", "Enter command", "TESTING SPEED"};
      rows.push_back(r);
    }
  return rows;
}

}  // namespace scenario
