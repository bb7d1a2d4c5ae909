// Real x86 port instructions, allowed by ioperm.
#include "platform/host/port_syscalls.h"

#include <sys/io.h>

static void real_outb(uint16_t port, uint8_t value) { outb(value, port); }
static uint8_t real_inb(uint16_t port) { return inb(port); }

// /run/lock: the system's folder for the locks of devices that programs
// share, writable by every user.
static const struct port_syscalls kReal = {ioperm, real_outb, real_inb,
                                           "/run/lock"};
static const struct port_syscalls *g_calls = &kReal;

const struct port_syscalls *host_port_syscalls(void) { return g_calls; }

void host_set_port_syscalls(const struct port_syscalls *calls) {
  g_calls = calls ? calls : &kReal;
}
