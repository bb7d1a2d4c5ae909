// The PC that both Linux hosts of the programs (the host build and the
// emulated DOS machine) give them: its settings, the I/O bus with the card
// in force (the virtual card of sim/ with its chip, an empty bus, or the
// real card's ports), the clock, the port trace, the reports of card and
// chip, the check that the socket is dead while a key is awaited, and the
// close at the end. One machine per process.
#ifndef PC_MACHINE_H
#define PC_MACHINE_H

#include <stddef.h>
#include <stdint.h>

#include "pc/settings.h"
#include "sim/card.h"

namespace pc {

// A real card's ports, for ALL03_CARD=ports.
struct port_io {
  void (*out)(uint16_t port, uint8_t value);
  uint8_t (*in)(uint16_t port);
};

// Starts the clock, opens the trace and puts the card and its chip on the
// bus; reports of card and chip go to standard error under the program's
// name. ports serves ALL03_CARD=ports; a machine without them refuses it.
// False, with the message, when something cannot be set up.
bool machine_open(const char *program, const settings &s, const port_io *ports,
                  char *error, size_t size);

// One access of the I/O bus: the card in force (the virtual card, an empty
// bus that reads 0xFF, or the real card's ports) and the trace.
void machine_out(uint16_t port, uint8_t value);
uint8_t machine_in(uint16_t port);

// The program waits for a key: a live socket would leave a chip powered
// while the user may pull it, which is reported as damage. The reports of
// the command are written and the machine's files looked at.
void machine_key_wait(void);

// The trace, the waveform and the reports written out so far, as before
// the process stops for a while.
void machine_flush(void);

// The chip file let go (the chip's memories are in it already), the trace,
// the waveform and the reports complete and closed; what failed is said on
// standard error. Safe to call more than once.
void machine_close(void);
// A file of the machine failed during the run (said when it did): the run
// ends with status 2.
bool machine_failed(void);
// The name names one of the machine's own files, which no image file may
// be.
bool machine_file(const char *name);

// Port accesses made since the machine opened.
uint64_t machine_accesses(void);
// The base address of the last register write (an id-port write, then a
// write to the data port two above it); -1 before any.
int machine_register_base(void);

const settings &machine_settings(void);
sim::card *machine_card(void);  // null unless the virtual card is in use

}  // namespace pc

#endif
