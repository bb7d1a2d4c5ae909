// mcsprog's command line: any number of arguments of any content (the
// input cut at its NUL bytes), read from the module's start state each run.
#include <string.h>

#include "all03/all03.h"
#include "frame/command_line.h"
#include "frame/program_start.h"
#include "mcsprog/mcsprog.h"
#include "tests/fake/fake_platform.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/option_checks.h"

namespace {

struct model_row {
  int model;
  unsigned range;
};
const model_row models[] = {{1, 0x1000}, {2, 0x2000}, {5, 0x3000}};

bool legal_model() {
  for (const model_row &m : models)
    if (micro_controller_model == m.model && max_flash_addr == m.range)
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::quiet_stdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fake::reset();
  reset_card_state();
  reset_state();
  memset(flash, 0xA5, sizeof flash);
  fuzz::arguments args("mcsprog", data, size);
  struct run_options opt;
  read_program_options(&mcsprog, args.argc(), args.argv(), &opt);
  fuzz::check_common_options(args, opt, flash_file_name, "flash89.bin",
                             display_help);
  fuzz::check_refusal(args, opt, &mcsprog);
  FUZZ_CHECK(legal_model());
  FUZZ_CHECK(programming_voltage == 5 || programming_voltage == 12);
  FUZZ_CHECK(long_delay == 0 || long_delay == 1);
  // No option touches the lock-bit wishes or the image.
  FUZZ_CHECK(lock_bit_1 == 1 && lock_bit_2 == 1 && lock_bit_3 == 1);
  for (size_t i = 0; i < sizeof flash; i++)
    FUZZ_CHECK(flash[i] == 0xA5);
  return 0;
}
