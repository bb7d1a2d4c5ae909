// Faults put into the virtual card and its chip on purpose (ALL03_FAULT),
// to see what the programs do with a part, a socket or a card that has
// gone bad.
#ifndef PC_FAULTS_H
#define PC_FAULTS_H

#include <stddef.h>
#include <stdint.h>

namespace pc {

struct faults {
  bool busy;            // busy: the chip's ready line never returns
  uint64_t stuck_low;   // stuck-low:PIN: the pin reads 0 (bit p - 1)
  uint64_t stuck_high;  // stuck-high:PIN: the pin reads 1
  long bad_cell;        // bad-cell:ADDR: this flash byte stays 0xFF; -1
  long flaky_after;     // flaky-card:N: the card answers N accesses; -1
};

// ALL03_FAULT's comma-separated list. False, with the message, when an
// item is not understood.
bool parse_faults(const char *text, faults *f, char *error, size_t size);

}  // namespace pc

#endif
