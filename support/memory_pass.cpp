// The pass over a chip memory that the flash and EEPROM commands of both
// programs run; the chip's own steps are handed in.
#include "support/memory_pass.h"

#include <stdio.h>

int bytes_counted;

void run_memory_pass(unsigned size, void (*load)(unsigned a),
                     int (*step)(unsigned a)) {
  bytes_counted = 0;
  for (unsigned a = 0; a < size; a++) {
    if (load)
      load(a);
    printf("Address: %04x\r", a);
    if (step(a))
      return;
  }
}

void print_pass_end(const char *count_line, const char *zero_line) {
  printf("\n");
  if (zero_line && bytes_counted == 0)
    printf("%s", zero_line);
  else if (count_line)
    printf(count_line, bytes_counted);
  printf("OK\n");
}
