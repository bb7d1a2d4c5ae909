// Command line of mcsprog, examined from the last argument to the first so
// that the leftmost occurrence of a setting wins.
#include <stdio.h>
#include <string.h>

#include "all03/all03.h"
#include "mcsprog/mcsprog.h"
#include "platform/platform.h"
#include "support/all03ft.h"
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

static void long_pulse(struct mcs_options *) { long_delay = 1; }
static void skip_speed_test(struct mcs_options *o) { o->skip_speed_test = 1; }
static void model_51(struct mcs_options *) { set_model(1); }
static void model_52(struct mcs_options *) { set_model(2); }
static void model_55(struct mcs_options *) { set_model(5); }
static void vpp_5v(struct mcs_options *) { programming_voltage = 5; }
static void vpp_12v(struct mcs_options *) { programming_voltage = 12; }
static void help(struct mcs_options *o) { o->help = 1; }

// Options matched exactly, case-sensitive; a second spelling may be null.
struct option_rule {
  const char *spelling[2];
  void (*apply)(struct mcs_options *opt);
};

static const struct option_rule rules[] = {
    {{"-l", "-L"}, long_pulse},  {{"-s", "-S"}, skip_speed_test},
    {{"-51", 0}, model_51},      {{"-52", 0}, model_52},
    {{"-55", 0}, model_55},      {{"-5v", "-5V"}, vpp_5v},
    {{"-12v", "-12V"}, vpp_12v}, {{"-h", "-H"}, help},
};

static const struct option_rule *exact_rule(const char *arg) {
  for (unsigned i = 0; i < sizeof rules / sizeof rules[0]; i++)
    for (int s = 0; s < 2; s++)
      if (rules[i].spelling[s] && strcmp(arg, rules[i].spelling[s]) == 0)
        return &rules[i];
  return 0;
}

void parse_options(int argc, char **argv, struct mcs_options *opt) {
  opt->skip_speed_test = 0;
  opt->help = 0;
  for (int i = argc - 1; i >= 1; i--) {
    const char *arg = argv[i];
    const struct option_rule *rule = exact_rule(arg);
    if (rule) {
      rule->apply(opt);
      if (opt->help)
        return;  // the arguments to its left are not looked at
    } else if (!set_base_option(arg)) {
      set_file_name(flash_file_name, arg);
    }
  }
}
