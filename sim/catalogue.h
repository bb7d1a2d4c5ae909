// The chips that can sit in the virtual socket: the rows of every chip
// model's table, and "none" for an empty socket.
#ifndef SIM_CATALOGUE_H
#define SIM_CATALOGUE_H

#include <stddef.h>

#include "sim/card.h"

namespace sim {

// True when ALL03_CHIP may name it.
bool chip_known(const char *name);
// "none, at90s8515, ...": every name, for a message.
void chip_names(char *names, size_t size);
// The chip a program ("avrprog", "mcsprog") finds in the socket unless
// ALL03_CHIP names another; "none" for any other program.
const char *default_chip(const char *program);
// The bytes of the named chip's flash; 0 for an empty socket.
unsigned chip_flash_bytes(const char *name);
// The named chip, *chip null for an empty socket. False, with the message,
// when its state file cannot serve.
bool make_chip(const char *name, const char *state_file, socket_device **chip,
               char *error, size_t size);

}  // namespace sim

#endif
