// The start-up of both programs. The program goes on after a failed
// calibration and without a card: every command still runs, at the base
// address in force, which the base-address editor can change.
#include "frame/program_start.h"

#include <stdio.h>

#include "all03/all03.h"
#include "platform/platform.h"
#include "support/buffer_files.h"
#include "support/console_switches.h"
#include "support/keys.h"
#include "support/sleep.h"

void read_program_options(const struct program *p, int argc, char **argv,
                          struct run_options *opt) {
  read_options(argc, argv, p->rules, p->rule_count, set_base_option,
               p->file_name, opt);
}

void display_usage(const struct program *p) {
  printf("%s", p->usage);
  plat_exit(1);
}

static void say_base_refused(unsigned address) {
  printf("\n\b* ALL03 Error - Base address %04x refused: %s!\n", address,
         base_refusal(address));
}

// A command line that would take the card to the PC's own ports, or save
// under a name the user never saw whole, ends the program before it
// touches anything; unless it asks for the usage text.
static void refuse_command_line(const struct program *p, int argc,
                                char **argv) {
  int why;
  const char *arg = refused_argument(argc, argv, p->rules, p->rule_count,
                                     check_base_option, &why);
  if (!arg)
    return;
  unsigned base;
  if (why == REFUSED_OPTION && check_base_option(arg, &base))
    say_base_refused(base);
  else
    refuse_file_name(why, 0, arg);
  plat_exit(2);
}

int run_program(const struct program *p, int argc, char **argv) {
  struct run_options opt;
  refuse_command_line(p, argc, argv);
  reset_card_state();
  p->reset_state();
  init_h();
  disable_ctrl_c_break();
  read_program_options(p, argc, argv, &opt);
  if (opt.help) {
    enable_ctrl_c_break();
    display_usage(p);
  }
  if (!opt.skip_speed_test) {
    printf("TESTING SPEED...\n");
    if (test_timer() == 0)
      printf("TIMER OK\n");
    else
      printf("%s", p->timing_error);
  }
  if (test_base_address()) {
    printf(p->not_found, get_base_address() & 0xFFFF);
    printf("Press <ENTER>\n");
    wait_enter();
  }
  p->menu_loop();
  enable_ctrl_c_break();
  return 0;
}
