// A waveform of the virtual socket as a Value Change Dump (IEEE 1364), for
// GTKWave or any VCD reader: for each of the 40 pins the level it reads
// and what drives it, the three supply levels in volts, and the state of
// the chip in the socket, on the machine's clock (1 ns a unit). The card
// is looked at after every port access, the only times its pins can
// change; what a chip does on its own (the end of a self-timed write) shows
// at the next access.
#ifndef SIM_VCD_H
#define SIM_VCD_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "sim/card.h"

namespace sim {

// What drives a pin, in the dump's "drive" signal of each pin.
enum pin_source {
  DRIVE_LOW = 0,      // the card's logic output at 0
  DRIVE_PULL_UP = 1,  // the card's logic output at 1, a pull-up
  DRIVE_CHIP = 2,     // the chip pulls it low against the pull-up
  DRIVE_VCC = 3,
  DRIVE_VOP = 4,
  DRIVE_VHH = 5,
  DRIVE_VHH_C = 6,
  DRIVE_VOP24 = 7,
  DRIVE_GROUND = 8,
  DRIVE_OSC = 9,  // the card's oscillator
  DRIVE_SOURCES = 10
};
const char *pin_source_name(pin_source s);

// Starts a dump of the card (and its chip, as plugged now) into the stream,
// which the caller opens and closes.
void vcd_open(FILE *dump, card &c);
bool vcd_active(void);
// The card after an access, at t_ns since the machine started.
void vcd_sample(card &c, uint64_t t_ns);
// The dump ends; the stream is let go.
void vcd_close(void);
// A dump's first line (without its line end) is this one's own.
bool vcd_first_line(const char *line, size_t length);

}  // namespace sim

#endif
