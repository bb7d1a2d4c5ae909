// Real x86 port instructions, allowed by ioperm.
#include <sys/io.h>

#include "platform/host/port_syscalls.h"

static void real_outb(uint16_t port, uint8_t value) { outb(value, port); }
static uint8_t real_inb(uint16_t port) { return inb(port); }

static const struct port_syscalls kReal = {ioperm, real_outb, real_inb};

const struct port_syscalls *host_port_syscalls(void) { return &kReal; }
