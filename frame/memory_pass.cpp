// The pass over a chip memory that the flash and EEPROM commands of both
// programs run; the chip's own steps are handed in.
#include "frame/memory_pass.h"

#include <stdio.h>

#include "frame/cut_short.h"

int bytes_counted;

// The address whose step was under way last.
static unsigned g_at;

void run_memory_pass(unsigned size, void (*load)(unsigned a),
                     int (*step)(unsigned a)) {
  bytes_counted = 0;
  for (unsigned a = 0; a < size; a++) {
    if (socket_taken())
      return;
    g_at = a;
    if (load)
      load(a);
    printf("Address: %04x\r", a);
    if (step(a))
      return;
  }
}

void print_pass_end(const char *count_line, const char *zero_line,
                    const char *not_done) {
  if (socket_taken()) {
    print_pass_cut_short(g_at, not_done);
    return;
  }
  printf("\n");
  if (zero_line && bytes_counted == 0)
    printf("%s", zero_line);
  else if (count_line)
    printf(count_line, bytes_counted);
  printf("OK\n");
}
