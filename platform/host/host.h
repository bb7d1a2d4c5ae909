// Inside the host (Linux) platform: its settings from the environment, the
// card in force, the clock and the ways out.
#ifndef PLATFORM_HOST_HOST_H
#define PLATFORM_HOST_HOST_H

#include <stddef.h>
#include <stdint.h>

namespace sim {
class card;
}

enum host_card_kind { CARD_VIRTUAL, CARD_NONE, CARD_PORTS };

struct host_config {
  host_card_kind card;
  uint16_t card_base;     // ALL03_CARD_BASE: where the virtual card answers
  const char *trace;      // ALL03_TRACE: file of port accesses, or null
  bool virtual_clock;     // ALL03_CLOCK=virtual
  const char *chip;       // ALL03_CHIP
  const char *chip_file;  // ALL03_CHIP_FILE, or null
};

// Reads the settings through getenv_fn; false with a message naming the
// variable when a value is not understood.
bool parse_host_config(const char *(*getenv_fn)(const char *),
                       struct host_config *cfg, char *error, size_t size);

// Set up once, on the first platform call: settings, card, trace, terminal.
void host_init(void);
const struct host_config &host_settings(void);
sim::card *host_virtual_card(void);  // null unless ALL03_CARD=virtual

// The clock: the card's time in nanoseconds, and what a port access or a
// delay-loop unit costs on the virtual clock.
uint64_t host_now_ns(void);
void host_spend_ns(uint64_t ns);
int32_t host_ticks(void);

// Terminal and signal state as found at start, and its restoration.
void terminal_setup(void);
void terminal_restore(void);
void signals_setup(void);
void signals_restore(void);
// A SIGTERM or SIGHUP that arrived is acted on here: socket idle, terminal
// and signals restored, then the signal ends the program.
void host_check_signals(void);

// Ends the program from anywhere: socket idle, chip state kept, terminal and
// signals restored, why on standard error (when given), then the status.
[[noreturn]] void host_shutdown(int status, const char *why);

// The chip that sits in the virtual socket unless ALL03_CHIP says other.
extern const char host_default_chip[];
extern const char host_program_name[];

#endif
