// avrprog's command line: any number of arguments of any content (the
// input cut at its NUL bytes), read from the module's start state each run.
#include <string.h>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "frame/command_line.h"
#include "frame/program_start.h"
#include "tests/fake/fake_platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/option_checks.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::quiet_stdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fake::reset();
  reset_card_state();
  reset_state();
  fuzz::arguments args("avrprog", data, size);
  struct run_options opt;
  read_program_options(&avrprog, args.argc(), args.argv(), &opt);
  fuzz::check_common_options(args, opt, flash_file_name, "flash90.bin",
                             display_help);
  fuzz::check_refusal(args, opt, &avrprog);
  // No option names the EEPROM file.
  FUZZ_CHECK(strcmp(eeprom_file_name, "eeprom90.bin") == 0);
  return 0;
}
