// mcsprog: programs the AT89C51, AT89C52 and AT89C55 through the ALL03 card.
#include "mcsprog/mcsprog.h"
#include "support/program_start.h"

int main(int argc, char **argv) { return run_program(&mcsprog, argc, argv); }
