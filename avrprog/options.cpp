// Command line of avrprog, examined from the last argument to the first so
// that the leftmost occurrence of an option wins.
#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "platform/platform.h"
#include "support/command_line.h"
#include "support/keys.h"

static const char *const usage_lines[] = {
    "use: avrprog [<option>] [<file_name>]\n",
    "option:\n",
    " -s, -S        skip processor speed test\n",
    " -h, -H        display this screen\n",
    " -bxxx, -Bxxx  set all03 base address\n",
};

void display_help(void) {
  print_lines(usage_lines, sizeof usage_lines / sizeof usage_lines[0]);
  plat_exit(1);
}

static const struct option_rule rules[] = {
    {{"-s", "-S"}, 0, SKIP_SPEED_TEST},
    {{"-h", "-H"}, 0, HELP},
};

void parse_options(int argc, char **argv, struct run_options *opt) {
  read_options(argc, argv, rules, sizeof rules / sizeof rules[0],
               set_base_option, flash_file_name, opt);
}
