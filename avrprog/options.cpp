// Command line of avrprog, examined from the last argument to the first so
// that the leftmost occurrence of an option wins.
#include <stdio.h>
#include <string.h>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "platform/platform.h"
#include "support/all03ft.h"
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

static int is(const char *arg, const char *a, const char *b) {
  return strcmp(arg, a) == 0 || strcmp(arg, b) == 0;
}

void parse_options(int argc, char **argv, struct avr_options *opt) {
  opt->skip_speed_test = 0;
  opt->help = 0;
  for (int i = argc - 1; i >= 1; i--) {
    const char *arg = argv[i];
    if (is(arg, "-s", "-S")) {
      opt->skip_speed_test = 1;
    } else if (is(arg, "-h", "-H")) {
      opt->help = 1;
      return;
    } else if (!set_base_option(arg)) {
      set_file_name(flash_file_name, arg);
    }
  }
}
