// The options reader of both programs.
#include "frame/command_line.h"

#include <string.h>

#include "support/buffer_files.h"
#include "support/keys.h"
#include "support/line_editor.h"

static const struct option_rule *find_rule(const struct option_rule *rules,
                                           unsigned count, const char *arg) {
  for (unsigned i = 0; i < count; i++)
    for (int s = 0; s < 2; s++)
      if (rules[i].spelling[s] && strcmp(arg, rules[i].spelling[s]) == 0)
        return &rules[i];
  return 0;
}

void read_options(int argc, char **argv, const struct option_rule *rules,
                  unsigned rule_count, int (*other)(const char *arg),
                  char *file_name, struct run_options *opt) {
  opt->skip_speed_test = 0;
  opt->help = 0;
  for (int i = argc - 1; i >= 1; i--) {
    const char *arg = argv[i];
    const struct option_rule *rule = find_rule(rules, rule_count, arg);
    if (!rule) {
      if (!other(arg))
        set_file_name(file_name, arg);
      continue;
    }
    if (rule->setting)
      rule->setting();
    if (rule->mark == SKIP_SPEED_TEST)
      opt->skip_speed_test = 1;
    if (rule->mark == HELP) {
      opt->help = 1;
      return;
    }
  }
}

// A name that the name prompt shows as it is, no longer than it holds.
static int name_refusal(const char *name) {
  for (const char *c = name; *c; c++)
    if (!is_shown_name_byte((unsigned char)*c))
      return REFUSED_NAME_CHAR;
  return strlen(name) > IN_MAX_TEXT ? REFUSED_NAME_LONG : 0;
}

// The whole command line is read, as the start-up reads it: a help option
// wherever the reading meets it shows the usage text, and no refusal.
const char *refused_argument(
    int argc, char **argv, const struct option_rule *rules, unsigned rule_count,
    int (*check_other)(const char *arg, unsigned *value), int *why) {
  const char *refused = 0;
  for (int i = argc - 1; i >= 1; i--) {
    const char *arg = argv[i];
    const struct option_rule *rule = find_rule(rules, rule_count, arg);
    if (rule) {
      if (rule->mark == HELP)
        return 0;
      continue;
    }
    if (refused)
      continue;
    unsigned value;
    int other = check_other(arg, &value);
    *why = other == 2 ? REFUSED_OPTION : other ? 0 : name_refusal(arg);
    if (*why)
      refused = arg;
  }
  return refused;
}
