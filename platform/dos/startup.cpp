// The first call of main on DOS: the program kept for the ways out that
// the platform takes on its own, and the console streams set up as the
// target keeps them.
#include "platform/dos/dos.h"
#include "platform/platform.h"

static const plat_program *g_program;

void plat_start(int, char **, const plat_program *program) {
  g_program = program;
  dos_console_start();
}

const plat_program *dos_program(void) { return g_program; }
