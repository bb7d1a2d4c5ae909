// Names of the virtual chips, as ALL03_CHIP gives them.
#include <string.h>

#include "sim/chips.h"

namespace sim {
namespace {

socket_device *make_none(const char *) { return nullptr; }

const chip_entry kChips[] = {
    {"none", make_none},
};

}  // namespace

const chip_entry *chip_table(int *count) {
  *count = (int)(sizeof kChips / sizeof kChips[0]);
  return kChips;
}

bool make_chip(const char *name, const char *state_file,
               socket_device **device) {
  for (const chip_entry &c : kChips) {
    if (strcmp(c.name, name) == 0) {
      *device = c.make(state_file);
      return true;
    }
  }
  *device = nullptr;
  return false;
}

}  // namespace sim
