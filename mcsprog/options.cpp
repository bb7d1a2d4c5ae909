// Command line of mcsprog, examined from the last argument to the first so
// that the leftmost occurrence of a setting wins.
#include "all03/all03.h"
#include "mcsprog/mcsprog.h"
#include "platform/platform.h"
#include "support/command_line.h"
#include "support/keys.h"

static const char *const usage_lines[] = {
    "use: mcsprog [<option>] [<file_name>]\n",
    "option\n",
    " -L, -l        enable 10ms programming pulse (default 100us)\n",
    " -s, -S        skip processor speed test\n",
    " -51, -52 -55  set microcontroller type\n",
    " -5v, -5V      set programming voltage to 5V\n",
    " -12v, -12V    set programming voltage to 12V\n",
    " -h, -H        display this screen\n",
    " -bxxx, -Bxxx  set all03 base address\n",
};

void display_help(void) {
  print_lines(usage_lines, sizeof usage_lines / sizeof usage_lines[0]);
  plat_exit(1);
}

static const struct option_rule rules[] = {
    {{"-l", "-L"}, set_pulse_10ms, NO_MARK},
    {{"-s", "-S"}, 0, SKIP_SPEED_TEST},
    {{"-51", 0}, set_model_51, NO_MARK},
    {{"-52", 0}, set_model_52, NO_MARK},
    {{"-55", 0}, set_model_55, NO_MARK},
    {{"-5v", "-5V"}, set_vpp_5v, NO_MARK},
    {{"-12v", "-12V"}, set_vpp_12v, NO_MARK},
    {{"-h", "-H"}, 0, HELP},
};

void parse_options(int argc, char **argv, struct run_options *opt) {
  read_options(argc, argv, rules, sizeof rules / sizeof rules[0],
               set_base_option, flash_file_name, opt);
}
