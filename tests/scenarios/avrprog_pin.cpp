// The pin that avrprog puts 12 V on, from the program's own table (its
// header cannot share a file with mcsprog's).
#include "avrprog/avrprog.h"
#include "tests/scenarios/scenario_run.h"

namespace scenario {

int avrprog_programming_pin() { return PIN_RESET; }

}  // namespace scenario
