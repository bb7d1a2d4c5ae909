// The pin that mcsprog puts 12 V on, from the program's own table.
#include "mcsprog/mcsprog.h"
#include "tests/scenarios/scenario_run.h"

namespace scenario {

int mcsprog_programming_pin() { return PIN_VPP; }

}  // namespace scenario
