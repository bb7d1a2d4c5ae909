// The real ALL03 card from Linux (ALL03_CARD=ports).
#ifndef PLATFORM_HOST_REAL_PORTS_H
#define PLATFORM_HOST_REAL_PORTS_H

#include <stddef.h>
#include <stdint.h>

// The ports the program can select: id and data port of each base of the
// base-address editor's list, and of the -b address in force on the command
// line. Returns how many it wrote (at most max).
int selectable_ports(int argc, char *const *argv, uint16_t *ports, int max);

// Asks for those ports, then drops every privilege: effective user and
// group back to the real ones, no capabilities. False, with the message,
// when a port cannot be granted or a privilege not dropped.
bool real_ports_open(int argc, char *const *argv, char *error, size_t size);

void real_port_out(uint16_t port, uint8_t value);
uint8_t real_port_in(uint16_t port);

#endif
