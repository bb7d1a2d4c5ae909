// Every way out of the program ends in _exit: the break vectors go back
// first, then DOS service 4Ch takes the status.
#include <stdlib.h>

#include "platform/dos16/int21.h"
#include "platform/platform.h"

void plat_exit(int status) { exit(status); }

extern "C" void _exit(int status) {
  break_restore();
  for (;;) {
    dos_regs r = {(uint16_t)(DOS_EXIT << 8 | (status & 0xFF)), 0, 0, 0};
    int21(&r);
  }
}
