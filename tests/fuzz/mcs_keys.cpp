// mcsprog's menus on any keys: every command, the file prompts with their
// line editor, the lock-bit editor, the settings screen, the base-address
// editor, the timing test and the register dump, with a virtual AT89C52 in
// the socket, from the module's start state each run.
#include <string.h>

#include "mcsprog/mcsprog.h"
#include "sim/at89c5x.h"
#include "tests/fuzz/key_run.h"

namespace {

sim::at89c5x g_chip{*sim::find_at89_part("at89c52")};

// The start state but for the image: erased (0xFF) except for its first
// bytes, so that a program command writes a few bytes, not 8192, and a run
// with several of them stays short.
void start_state() {
  reset_state();
  memset(flash, 0xFF, sizeof flash);
  for (int i = 0; i < 16; i++)
    flash[i] = (uint8_t)(0x35 * i);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::key_run_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  start_state();
  g_chip = sim::at89c5x(*sim::find_at89_part("at89c52"));
  fuzz::key_run(data, size, &g_chip, menu_loop, {0x1000, 0x2000, 0x3000});
  return 0;
}
