// Names of the virtual chips, as ALL03_CHIP gives them.
#include <string.h>

#include "sim/at89c5x.h"
#include "sim/at90s8515.h"
#include "sim/chips.h"

namespace sim {
namespace {

socket_device *make_none(const char *) { return nullptr; }

socket_device *make_at90s8515(const char *state_file) {
  static at90s8515 chip;
  chip.reset(state_file, false);
  return &chip;
}

// A faulty AT90S8515 whose RDY/BSY never returns high once a write began.
socket_device *make_at90s8515_stuck(const char *state_file) {
  static at90s8515 chip;
  chip.reset(state_file, true);
  return &chip;
}

const chip_entry kChips[] = {
    {"none", make_none},
    {"at90s8515", make_at90s8515},
    {"at90s8515-stuck", make_at90s8515_stuck},
    {"at89c51", make_at89c51},
    {"at89c52", make_at89c52},
    {"at89c55", make_at89c55},
    {"at89c51-5v", make_at89c51_5v},
    {"at89c52-5v", make_at89c52_5v},
    {"at89c55-5v", make_at89c55_5v},
    {"at89c52-stuck", make_at89c52_stuck},
};

}  // namespace

const chip_entry *chip_table(int *count) {
  *count = (int)(sizeof kChips / sizeof kChips[0]);
  return kChips;
}

const chip_entry *find_chip(const char *name) {
  for (const chip_entry &c : kChips)
    if (strcmp(c.name, name) == 0)
      return &c;
  return nullptr;
}

bool make_chip(const char *name, const char *state_file,
               socket_device **device) {
  const chip_entry *c = find_chip(name);
  *device = c ? c->make(state_file) : nullptr;
  return c != nullptr;
}

}  // namespace sim
