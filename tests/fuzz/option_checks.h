// What holds after either program read its command line, whatever it was.
#ifndef TESTS_FUZZ_OPTION_CHECKS_H
#define TESTS_FUZZ_OPTION_CHECKS_H

#include "support/command_line.h"
#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

// The card not touched; the base address 16-bit and the default or the
// number of a -b argument; the file name terminated within its buffer, the
// default or the start of an argument; the two marks 0 or 1; the help
// option ending the program with status 1.
void check_common_options(const arguments &args, const run_options &opt,
                          const char *file_name, const char *default_name,
                          void (*display_help)(void));

}  // namespace fuzz

#endif
