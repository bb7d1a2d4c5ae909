// The start-up that both programs run, from the idle card to the menu and
// back out after Q. What differs between them is handed in.
#ifndef FRAME_PROGRAM_START_H
#define FRAME_PROGRAM_START_H

#include "frame/command_line.h"

struct program {
  void (*reset_state)(void);  // the module's state to its start values
  const char *usage;          // the text of the help option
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
// usage text, which then goes first); its state and the card layer's set,
// the card idle, the break keys off, the options read, the delay loop
// calibrated unless skipped, the card looked for, the menu until Q, the break
// keys back. Returns the exit status, 0.
int run_program(const struct program *p, int argc, char **argv);

#endif
