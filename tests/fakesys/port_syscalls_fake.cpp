// avrprog (mcsprog where FAKESYS_MCSPROG is defined) with the port system
// calls replaced by logging ones, for the tests of ALL03_CARD=ports:
// nothing reaches a real port. Every call is logged
// to the file named by ALL03_FAKE_SYSCALLS_LOG, with the process's user and
// group ids and effective capabilities at that moment; ALL03_FAKE_IOPERM=deny
// refuses every port, =deny:PPPP one port. The ports' locks lie in the
// folder ALL03_FAKE_LOCK_DIR names, or in the working folder.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifdef FAKESYS_MCSPROG
#include "mcsprog/mcsprog.h"
#define THE_PROGRAM mcsprog
#define THE_PLATFORM mcsprog_platform
#else
#include "avrprog/avrprog.h"
#define THE_PROGRAM avrprog
#define THE_PLATFORM avrprog_platform
#endif
#include "frame/program_start.h"
#include "platform/host/port_syscalls.h"
#include "platform/platform.h"

static FILE *log_file(void) {
  static FILE *f;
  if (!f) {
    const char *name = getenv("ALL03_FAKE_SYSCALLS_LOG");
    f = fopen(name ? name : "/dev/null", "w");
    setvbuf(f, nullptr, _IOLBF, 0);
  }
  return f;
}

static void log_ids(FILE *f) {
  uid_t r, e, s;
  gid_t rg, eg, sg;
  getresuid(&r, &e, &s);
  getresgid(&rg, &eg, &sg);
  fprintf(f, " uid=%u,%u,%u gid=%u,%u,%u", r, e, s, rg, eg, sg);
}

static int fake_ioperm(unsigned long from, unsigned long num, int on) {
  FILE *f = log_file();
  fprintf(f, "ioperm %04lx %lu %d", from, num, on);
  log_ids(f);
  fprintf(f, "\n");
  const char *deny = getenv("ALL03_FAKE_IOPERM");
  if (deny && strcmp(deny, "deny") == 0)
    return -1;
  if (deny && strncmp(deny, "deny:", 5) == 0 &&
      strtoul(deny + 5, nullptr, 16) == from)
    return -1;
  return 0;
}

static bool g_first_access_logged;

static void log_first_access(const char *what, uint16_t port) {
  if (g_first_access_logged)
    return;
  g_first_access_logged = true;
  FILE *f = log_file();
  fprintf(f, "first %s %04x", what, port);
  log_ids(f);
  fprintf(f, "\n");
}

static void fake_outb(uint16_t port, uint8_t value) {
  log_first_access("out", port);
  (void)value;
}

static uint8_t fake_inb(uint16_t port) {
  log_first_access("in", port);
  return 0xFF;  // nothing answers
}

int main(int argc, char **argv) {
  const char *locks = getenv("ALL03_FAKE_LOCK_DIR");
  static const struct port_syscalls fake = {fake_ioperm, fake_outb, fake_inb,
                                            locks ? locks : "."};
  host_set_port_syscalls(&fake);
  plat_start(argc, argv, &THE_PLATFORM);
  return run_program(&THE_PROGRAM, argc, argv);
}
