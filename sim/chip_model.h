// What a model of virtual chips tells the chip catalogue: the chips it
// models, one row each, and the one function that puts one of them into
// the socket.
#ifndef SIM_CHIP_MODEL_H
#define SIM_CHIP_MODEL_H

#include <stddef.h>

#include "sim/card.h"

namespace sim {

// The catalogue's part of a model's table row.
struct chip_name {
  const char *name;     // as ALL03_CHIP names it
  const char *program;  // the program that finds it in the socket by
                        // default, or null
};

struct chip_model {
  // The i-th chip of the model's table, or null past its last row.
  const chip_name *(*chip)(int i);
  // The bytes of the i-th chip's flash, which a bad cell's address
  // (ALL03_FAULT=bad-cell:ADDR) counts in.
  unsigned (*flash_bytes)(int i);
  // A fresh chip of that name, in the model's static storage; its
  // memories kept in state_file when that is not null. Null, with the
  // message, when the state file cannot serve (sim/chip_file.h).
  socket_device *(*make)(const char *name, const char *state_file, char *error,
                         size_t size);
};

}  // namespace sim

#endif
