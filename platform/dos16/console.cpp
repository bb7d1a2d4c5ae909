// Console of the 16-bit build: keys from DOS without echo, output held in
// the stream buffers until the program asks for it to be shown.
#include <stdio.h>

#include "platform/dos16/dos.h"
#include "platform/platform.h"

// Service 08h: one byte without echo; Ctrl-C goes to the INT 23h handler.
int con_getch(void) {
  dos_regs r = {0x0800, 0, 0, 0};
  int21(&r);
  return r.ax & 0xFF;
}

// The ANSI console driver homes the cursor itself on "\33[2J".
void con_cleared(void) {}

void con_flush(void) { fflush(NULL); }
