// The command line of both programs: read from the last argument to the
// first, so that the leftmost occurrence of a setting wins.
#ifndef FRAME_COMMAND_LINE_H
#define FRAME_COMMAND_LINE_H

// What an option marks for the start-up itself.
enum option_mark { NO_MARK, SKIP_SPEED_TEST, HELP };

// An option matched exactly, case-sensitive (a second spelling may be
// null): it changes a setting, marks the start-up, or both.
struct option_rule {
  const char *spelling[2];
  void (*setting)(void);
  enum option_mark mark;
};

struct run_options {
  int skip_speed_test;
  int help;
};

// An argument spelled as a rule applies it; a help option ends the
// reading (the arguments to its left are not looked at). Any other
// argument goes to other (the base-address option), and when other does
// not take it (returns 0) it becomes the file name.
void read_options(int argc, char **argv, const struct option_rule *rules,
                  unsigned rule_count, int (*other)(const char *arg),
                  char *file_name, struct run_options *opt);

// Why the start-up refuses an argument before it touches anything: a
// file name the name prompt cannot show whole (REFUSED_NAME_CHAR,
// REFUSED_NAME_LONG of support/buffer_files.h), or an option that
// check_other refuses (a base address at which no card can sit).
enum { REFUSED_OPTION = 4 };

// The first argument that the reading would meet and that must be
// refused, and why; null when there is none, or when the reading meets a
// help option at all (the usage text then goes first). check_other looks
// at an argument no rule spells: 0 when it is no option of its own (a file
// name), 1 when it takes it, 2 when it refuses it.
const char *refused_argument(
    int argc, char **argv, const struct option_rule *rules, unsigned rule_count,
    int (*check_other)(const char *arg, unsigned *value), int *why);

#endif
