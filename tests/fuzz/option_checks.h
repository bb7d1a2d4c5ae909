// What holds after either program read its command line, whatever it was.
#ifndef TESTS_FUZZ_OPTION_CHECKS_H
#define TESTS_FUZZ_OPTION_CHECKS_H

#include "frame/command_line.h"
#include "frame/program_start.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

// The card not touched; the base address 16-bit and the default or the
// number of a -b argument; the file name terminated within its buffer, the
// default or the start of an argument; the two marks 0 or 1; the help
// option ending the program with status 1.
void check_common_options(const arguments &args, const run_options &opt,
                          const char *file_name, const char *default_name,
                          void (*display_help)(void));

// The start-up's refusal of the command line: none where the reading met
// a help option; else, when there is one, an argument of the line that is
// a -b option whose base reaches no card (its ports below 0100 or past
// ffff) or a name the prompt cannot show (a byte not 32 to 126, the code
// page's bytes on DOS aside, or more than 79 characters).
void check_refusal(arguments &args, const run_options &opt,
                   const struct program *p);

}  // namespace fuzz

#endif
