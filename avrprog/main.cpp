// avrprog: programs the AT90S8515 through the ALL03 card.
#include <stdio.h>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "support/command_line.h"
#include "support/console_switches.h"
#include "support/keys.h"
#include "support/sleep.h"

int main(int argc, char **argv) {
  struct run_options opt;
  init_h();
  disable_ctrl_c_break();
  parse_options(argc, argv, &opt);
  if (opt.help) {
    enable_ctrl_c_break();
    display_help();
  }
  if (!opt.skip_speed_test) {
    printf("TESTING SPEED...\n");
    if (test_timer() == 0)
      printf("TIMER OK\n");
    else
      printf("\n\b* ALL03 Error - Timing not OK!\n");
  }
  if (test_base_address()) {
    printf("\n\b* ALL03 Error - Programmer not found at base address=%04x!\n",
           get_base_address() & 0xFFFF);
    printf("Press <ENTER>\n");
    wait_enter();
  }
  menu_loop();
  enable_ctrl_c_break();
  return 0;
}
