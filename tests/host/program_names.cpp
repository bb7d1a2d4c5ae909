// The names a host program links into the platform, for the platform's own
// tests.
#include "platform/host/host.h"

const char host_default_chip[] = "none";
const char host_program_name[] = "host_tests";

#include "platform/host/port_syscalls.h"

// The platform's own tests never reach a real port.
static int no_ioperm(unsigned long, unsigned long, int) { return -1; }
static void no_outb(uint16_t, uint8_t) {}
static uint8_t no_inb(uint16_t) { return 0xFF; }
static const struct port_syscalls kNone = {no_ioperm, no_outb, no_inb};
const struct port_syscalls *host_port_syscalls(void) { return &kNone; }
