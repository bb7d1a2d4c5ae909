// mcsprog: the entry, which hands the program to its platform first.
#include "frame/program_start.h"
#include "mcsprog/mcsprog.h"
#include "platform/platform.h"

int main(int argc, char **argv) {
  plat_start(argc, argv, &mcsprog_platform);
  return run_program(&mcsprog, argc, argv);
}
