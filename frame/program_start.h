// The start-up that both programs run, from the idle card to the menu and
// back out after Q. What differs between them, and what touches the card,
// is handed in.
#ifndef SUPPORT_PROGRAM_START_H
#define SUPPORT_PROGRAM_START_H

#include "support/command_line.h"

// The card's part of the start-up.
struct program_card {
  void (*idle)(void);              // the card into its idle state
  int (*missing)(void);            // 0 when a card answers at the base address
  int (*base)(void);               // the base address
  int (*option)(const char *arg);  // the base-address option; 0: not one
  // The option looked at before anything is touched: 0 not one, 1 one
  // taken, 2 one refused, its base address in *address.
  int (*check_option)(const char *arg, unsigned *address);
  void (*say_refused)(unsigned address);  // the line that refuses it
};

struct program {
  void (*reset_state)(void);  // the module's state to its start values
  const struct program_card *card;
  const char *usage;  // the text of the help option
  const struct option_rule *rules;
  unsigned rule_count;
  char *file_name;  // the name buffer that a bare argument fills
  // The error lines of a failed calibration and of a card that does not
  // answer (with its base address).
  const char *timing_error;
  const char *not_found;
  void (*menu_loop)(void);
};

// The program's command line, read from the last argument to the first.
void read_program_options(const struct program *p, int argc, char **argv,
                          struct run_options *opt);
// Prints the usage text and ends the program with status 1.
void display_usage(const struct program *p);
// Runs the program: the command line refused with status 2 where it names
// a base address at which no card can sit or a file name the name prompt
// cannot show whole, before anything is touched (but where it asks for the
// usage text, which then goes first); its state set, the card
// idle, the break keys off, the options read, the delay loop calibrated
// unless skipped, the card looked for, the menu until Q, the break keys
// back. Returns the exit status, 0.
int run_program(const struct program *p, int argc, char **argv);

#endif
