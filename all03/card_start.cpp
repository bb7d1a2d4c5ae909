// The card as the programs' start-up meets it: the idle state first, the
// base-address option, and the look for the card at the base address.
#include <stdio.h>

#include "all03/all03.h"
#include "support/program_start.h"

void say_base_refused(unsigned address) {
  printf("\n\b* ALL03 Error - Base address %04x refused: %s!\n", address,
         base_refusal(address));
}

const struct program_card all03_card = {
    init_h,          test_base_address, get_base_address,
    set_base_option, check_base_option, say_base_refused,
};
