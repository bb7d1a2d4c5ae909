// Console of the 16-bit build: keys from DOS without echo; console output
// is held in the stream buffer until the program flushes it or waits for a
// key, so that every screen is complete while the user reads it.
#include <stdio.h>

#include "platform/dos16/int21.h"
#include "platform/platform.h"

// Console output waits here until the program flushes it.
static char g_out_buf[BUFSIZ];

enum { CTRL_C = 3 };

void dos_console_start(void) {
  setvbuf(stdout, g_out_buf, _IOFBF, sizeof g_out_buf);
}

// Service 08h: one byte without echo; Ctrl-C goes to the INT 23h handler.
// "Press <ENTER>" and the results above it are shown before the wait, also
// where no flush_out precedes it. Keys from a file or a device other than
// the console come through service 3Fh, which checks no Ctrl-C: one read
// there is shown and dropped as service 08h shows it and, with the
// program's INT 23h handler in place, drops it.
int con_getch(void) {
  fflush(NULL);
  for (int c; (c = dos_file_key()) >= 0;) {
    if (c != CTRL_C)
      return c;
    dos_write(1, "^C\r\n", 4);
  }
  dos_regs r = {DOS_KEY_NO_ECHO_CHECKED << 8, 0, 0, 0};
  int21(&r);
  return r.ax & 0xFF;
}

// The ANSI console driver homes the cursor itself on "\33[2J".
void con_cleared(void) {}

void con_flush(void) { fflush(NULL); }
