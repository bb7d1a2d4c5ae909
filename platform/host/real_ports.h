// The real ALL03 card from Linux (ALL03_CARD=ports).
#ifndef PLATFORM_HOST_REAL_PORTS_H
#define PLATFORM_HOST_REAL_PORTS_H

#include <stddef.h>
#include <stdint.h>

struct plat_program;

// Asks for the ports the program can select from this command line, then
// drops every privilege: effective user and group back to the real ones,
// no capabilities. False, with the message, when a port cannot be granted
// or a privilege not dropped.
bool real_ports_open(int argc, char *const *argv, const plat_program *program,
                     char *error, size_t size);

void real_port_out(uint16_t port, uint8_t value);
uint8_t real_port_in(uint16_t port);

#endif
