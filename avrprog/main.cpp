// avrprog: the entry, which hands the program to its platform first.
#include "avrprog/avrprog.h"
#include "platform/platform.h"
#include "support/program_start.h"

int main(int argc, char **argv) {
  plat_start(argc, argv, &avrprog_platform);
  return run_program(&avrprog, argc, argv);
}
