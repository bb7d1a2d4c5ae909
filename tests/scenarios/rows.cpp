// The scenarios in the report's order, and what their tables share.
#include "tests/scenarios/rows_kit.h"
#include "tests/util/pattern.h"

namespace scenario {

const std::vector<std::string> kPrograms = {"avrprog", "mcsprog"};

const char kLoad[] = "2\r\r", kSave[] = "3\r\r", kProgram[] = "p\r\r",
           kVerify[] = "v\r\r", kRead[] = "r\r\r", kQuit[] = "q",
           kNotFound[] = "\r";

std::string image(size_t n) { return pattern::unerased(n, 0); }

std::string saved(const std::string &image, size_t size) {
  std::string s = image;
  s.resize(size, '\xFF');
  return s;
}

std::string flash_file(const std::string &program) {
  return program == "avrprog" ? "flash90.bin" : "flash89.bin";
}

std::string insert_line(const std::string &program) {
  return program == "avrprog" ? "Insert AT90S8515 and press <ENTER>"
                              : "Insert AT89C5x and press <ENTER>";
}

std::string short_name(const std::string &program) {
  return program.substr(0, 3);
}

row make_row(const std::string &program, const std::string &group,
             const std::string &name, const std::string &tried) {
  row r;
  r.program = program;
  r.group = group;
  r.name = short_name(program) + "_" + name;
  r.tried = tried;
  return r;
}

std::vector<row> all_rows() {
  std::vector<row> all;
  for (auto part :
       {card_rows, chip_file_rows, fault_rows, option_rows, file_rows,
        output_rows, signal_rows, stop_rows, input_rows, dos_rows}) {
    std::vector<row> rows = part();
    all.insert(all.end(), rows.begin(), rows.end());
  }
  return all;
}

}  // namespace scenario
