// avrprog: programs the AT90S8515 through the ALL03 card.
#include "avrprog/avrprog.h"
#include "support/program_start.h"

int main(int argc, char **argv) { return run_program(&avrprog, argc, argv); }
