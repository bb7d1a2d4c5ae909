// The virtual chips that can sit in the virtual card's socket, by name.
#ifndef SIM_CHIPS_H
#define SIM_CHIPS_H

#include "sim/card.h"

namespace sim {

struct chip_entry {
  const char *name;
  // Returns the chip (static storage); state_file, when not null, keeps its
  // memories from one run to the next.
  socket_device *(*make)(const char *state_file);
};

// Known names, "none" (an empty socket) first.
const chip_entry *chip_table(int *count);
// The entry of that name, or null.
const chip_entry *find_chip(const char *name);
// True when name is known; *device is null for an empty socket.
bool make_chip(const char *name, const char *state_file,
               socket_device **device);

}  // namespace sim

#endif
