// The settings of the virtual machine, from the environment (ALL03_CARD,
// ALL03_CARD_BASE, ALL03_TRACE, ALL03_CLOCK, ALL03_CHIP, ALL03_CHIP_FILE,
// ALL03_SIM_LOG, ALL03_VCD, ALL03_FAULT):
// read and checked once, at start, before any port is touched.
#ifndef PC_SETTINGS_H
#define PC_SETTINGS_H

#include <stddef.h>
#include <stdint.h>

#include "pc/faults.h"

namespace pc {

enum card_kind { CARD_VIRTUAL, CARD_NONE, CARD_PORTS };

struct settings {
  card_kind card;
  uint16_t card_base;     // ALL03_CARD_BASE: where the virtual card answers
  const char *trace;      // ALL03_TRACE: file of port accesses, or null
  bool virtual_clock;     // ALL03_CLOCK=virtual
  const char *chip;       // ALL03_CHIP, or the program's own chip
  const char *chip_file;  // ALL03_CHIP_FILE, or null
  const char *sim_log;    // ALL03_SIM_LOG: file of the reports, or null
  const char *vcd;        // ALL03_VCD: waveform file of the socket, or null
  faults fault;           // ALL03_FAULT: what is made to go wrong
};

// Reads the settings of a program through getenv_fn. False, with a message
// naming the variable, when a value is not understood.
bool parse_settings(const char *program, const char *(*getenv_fn)(const char *),
                    settings *s, char *error, size_t size);

}  // namespace pc

#endif
