// Keys from a file. DOS gives a program whose standard input is a file
// (AVRPROG < KEYS.TXT) the file's bytes through its console services, but
// at the end of the file those services neither fail nor wait: the
// program would loop at "Press <ENTER>" for ever, with the break keys off.
// So when IOCTL 4400h says standard input is no device, keys are read with
// service 3Fh, and a read of no byte ends the program as the host build
// ends it: the socket idle, the break vectors back (_exit), a line on
// standard error, status 3.
#include <stdio.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/platform.h"

enum { NOT_LOOKED, FROM_FILE, FROM_DEVICE };
static int g_stdin = NOT_LOOKED;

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
  if (g_stdin == NOT_LOOKED)
    g_stdin = isatty(0) ? FROM_DEVICE : FROM_FILE;
  if (g_stdin != FROM_FILE)
    return -1;
  uint8_t c;
  dos_result r = dos_read(0, &c, 1);
  if (!r.ok || r.ax != 1)
    input_ended();
  return c;
}

// DOS stops no program and takes no socket away.
bool plat_socket_taken(void) { return false; }
