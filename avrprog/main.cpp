// avrprog: the entry, which hands the program to its platform first.
#include "avrprog/avrprog.h"
#include "frame/program_start.h"
#include "platform/platform.h"

int main(int argc, char **argv) {
  plat_start(argc, argv, &avrprog_platform);
  return run_program(&avrprog, argc, argv);
}
