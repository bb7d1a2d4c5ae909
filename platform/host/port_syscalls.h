// The system calls behind the real card's ports, in one table: the
// processor's own, unless a test puts in its own, so that no test ever
// touches a real port; and the folder of the ports' locks, which a test
// keeps in a folder of its own.
#ifndef PLATFORM_HOST_PORT_SYSCALLS_H
#define PLATFORM_HOST_PORT_SYSCALLS_H

#include <stdint.h>

struct port_syscalls {
  int (*ioperm)(unsigned long from, unsigned long num, int turn_on);
  void (*outb)(uint16_t port, uint8_t value);
  uint8_t (*inb)(uint16_t port);
  const char *lock_dir;  // where each port's lock file lies
};

const struct port_syscalls *host_port_syscalls(void);
// Before plat_start; null puts back the processor's own.
void host_set_port_syscalls(const struct port_syscalls *calls);

#endif
