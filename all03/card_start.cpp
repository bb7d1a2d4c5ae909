// The card as the programs' start-up meets it: the idle state first, the
// base-address option, and the look for the card at the base address.
#include "all03/all03.h"
#include "support/program_start.h"

const struct program_card all03_card = {
    init_h,
    test_base_address,
    get_base_address,
    set_base_option,
    check_base_option,
    "Base address %04x refused: the ports below 0100 are the PC's own "
    "(interrupt and DMA controllers, timer, keyboard), no card's\n"};
