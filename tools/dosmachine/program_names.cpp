// The host settings parser (platform/host/config.cpp) is compiled into the
// machine; these are its two names, and the program being run decides the
// chip in the socket the way each host program does.
#include <stdlib.h>
#include <string.h>

#include "sim/chips.h"
#include "tools/dosmachine/dos_machine.h"

const char host_default_chip[] = "none";
const char host_program_name[] = "dosmachine";

namespace dosm {

namespace {

struct program_chip {
  const char *program;
  const char *chip;
};

// The same chips as platform/host/default_chip_*.cpp.
const program_chip kDefaultChips[] = {
    {"avrprog", "at90s8515"},
    {"mcsprog", "at89c52"},
};

const char *g_default_chip = "none";

// ALL03_CHIP as the host program would see it: unset means its own chip,
// or an empty socket when that chip is not modelled.
const char *program_env(const char *name) {
  const char *v = getenv(name);
  if (v || strcmp(name, "ALL03_CHIP") != 0)
    return v;
  return g_default_chip;
}

}  // namespace

bool read_settings(machine &m, std::string *error) {
  for (const program_chip &p : kDefaultChips) {
    sim::socket_device *unused;
    if (m.program == p.program && sim::make_chip(p.chip, nullptr, &unused))
      g_default_chip = p.chip;
  }
  char text[512];
  if (!parse_host_config(program_env, &m.cfg, text, sizeof text)) {
    *error = text;
    return false;
  }
  return true;
}

}  // namespace dosm
