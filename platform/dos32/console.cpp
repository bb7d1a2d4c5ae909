// Console of the 32-bit build: keys from DOS service 07h, which checks no
// Ctrl-C, so that the key arrives as code 3; console output goes out at
// the end of every print call, and before each key read.
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos32/dpmi.h"
#include "platform/platform.h"

// On a console every print call goes out at its end, a line in one write:
// stdout is line-buffered there, and each printf (the link wraps it,
// --wrap=printf) flushes it. Unbuffered, newlib's printf would hand DOS a
// byte per write, a DOS call and two mode switches each. Redirected output
// is buffered whole, as newlib does for a file.
static char g_out_buf[BUFSIZ];
static bool g_console;

void dos_console_start(void) {
  g_console = isatty(1);
  if (g_console)
    setvbuf(stdout, g_out_buf, _IOLBF, sizeof g_out_buf);
}

extern "C" int __wrap_printf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vprintf(format, ap);
  va_end(ap);
  if (g_console)
    fflush(stdout);
  return n;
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
