// avrprog's menus on any keys: every command, the file prompts with their
// line editor, the fuse and lock editor, the base-address editor, the
// timing test and the register dump, with a virtual AT90S8515 in the
// socket, from the module's start state each run.
#include <string.h>

#include "avrprog/avrprog.h"
#include "sim/at90s8515.h"
#include "tests/fuzz/key_run.h"

namespace {

sim::at90s8515 g_chip;

// The start state but for the images: erased (0xFF) except for their first
// few words, so that a program command writes a few bytes, not 8192, and a
// run with several of them stays short.
void start_state() {
  reset_state();
  memset(flash, 0xFF, sizeof flash);
  memset(eeprom, 0xFF, sizeof eeprom);
  for (int i = 0; i < 8; i++) {
    flash[i] = (uint16_t)(0x1234 * (i + 1));
    eeprom[i] = (uint8_t)(0x11 * i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::key_run_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  start_state();
  g_chip = sim::at90s8515();
  fuzz::key_run(data, size, &g_chip, menu_loop, {sizeof flash, sizeof eeprom});
  return 0;
}
