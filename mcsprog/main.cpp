// mcsprog: the entry, which hands the program to its platform first.
#include "mcsprog/mcsprog.h"
#include "platform/platform.h"
#include "support/program_start.h"

int main(int argc, char **argv) {
  plat_start(argc, argv, &mcsprog_platform);
  return run_program(&mcsprog, argc, argv);
}
