// Console of the 32-bit build: keys from DOS service 07h, which checks no
// Ctrl-C, so that the key arrives as code 3; console output goes out at
// the end of every print call (start.cpp), and before each key read.
#include <stdio.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos32/dpmi.h"
#include "platform/platform.h"

// On a console every print call goes out at its end: unbuffered, newlib
// formats each call into a buffer of its own and writes it at once, which
// is what a line-buffered stream flushed by every print shows. Redirected
// output is buffered whole, as newlib does for a file.
void dos_console_start(void) {
  if (isatty(1))
    setvbuf(stdout, NULL, _IONBF, 0);
}

// Keys from a file or a device other than the console come through service
// 3Fh (platform/dos/key_file.cpp); the console's from service 07h.
int con_getch(void) {
  fflush(stdout);
  int c = dos_file_key();
  if (c >= 0)
    return c;
  real_regs r = {};
  r.eax = DOS_KEY_NO_ECHO << 8;
  real_int(DOS_INT, &r);
  return (int)(r.eax & 0xFF);
}

// The ANSI console driver homes the cursor itself on "\33[2J".
void con_cleared(void) {}

// Nothing waits in a console stream; output redirected to a file is
// pushed out here too.
void con_flush(void) { fflush(stdout); }
