// Keys from standard input when it is not the console: a file (AVRPROG <
// KEYS.TXT) or another device (NUL, AUX). DOS's console services read
// standard input, but at its end they neither fail nor wait: the program
// would loop at "Press <ENTER>" for ever, with the break keys off. So
// unless IOCTL 4400h says standard input is the console's input device,
// keys are read with service 3Fh, and a read of no byte ends the program
// as the host build ends it: the socket idle, the break vectors back
// (_exit), a line on standard error, status 3. NUL ends at once: it has no
// byte to give (DOSBox's gives zeros for ever). CR, LF and CR LF are each
// one Enter, as in the host build, so that a key file of any editor, of
// DOS or of Linux, drives the programs alike.
#include <stdio.h>

#include "platform/dos/dos.h"
#include "platform/platform.h"

enum { NOT_LOOKED, FROM_FILE, FROM_CONSOLE, FROM_NUL };
static int g_stdin = NOT_LOOKED;
static bool g_after_cr;  // the last byte read was a CR

[[noreturn]] static void input_ended(void) {
  const plat_program *p = dos_program();
  if (p && p->make_idle)
    p->make_idle();
  fflush(stdout);
  fprintf(stderr, "%s: standard input ended; the socket is left idle\n",
          p ? p->name : "");
  _exit(3);
}

int dos_file_key(void) {
  if (g_stdin == NOT_LOOKED) {
    const uint16_t console = DOS_INFO_DEVICE | DOS_INFO_CONSOLE_IN;
    const uint16_t nul = DOS_INFO_DEVICE | DOS_INFO_NUL;
    dos_result r = dos_call(DOS_IOCTL << 8, 0, 0, 0);
    g_stdin = !r.ok                         ? FROM_FILE
              : (r.dx & console) == console ? FROM_CONSOLE
              : (r.dx & nul) == nul         ? FROM_NUL
                                            : FROM_FILE;
  }
  if (g_stdin == FROM_CONSOLE)
    return -1;
  if (g_stdin == FROM_NUL)
    input_ended();
  for (;;) {
    uint8_t c;
    dos_result r = dos_read(0, &c, 1);
    if (!r.ok || r.ax != 1)
      input_ended();
    bool was_cr = g_after_cr;
    g_after_cr = c == '\r';
    if (c != '\n')
      return c;
    if (!was_cr)
      return '\r';
  }
}

// DOS stops no program and takes no socket away.
bool plat_socket_taken(void) { return false; }
