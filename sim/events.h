// What the virtual card and chips report when a sequence goes wrong: a
// protocol error (the chip ignores what it was given), damage (a real chip
// or card would now be harmed), a card fault (sources fighting on a pin),
// a warning (a datasheet limit passed that a real chip survives: it still
// does what it was told), or a host stall: a pulse that passed its limit
// only because the host stopped the process while it lasted
// (sim/pulse_cause.h), which the chip survives as it does a warning's.
// Each report names the datasheet rule it is about and, where the chip was
// doing one, the operation (a code byte write, a load), so that the reports
// of a command can be counted against the operations of their kind.
#ifndef SIM_EVENTS_H
#define SIM_EVENTS_H

#include <stdarg.h>
#include <stdint.h>

namespace sim {

enum event_kind {
  EV_PROTOCOL = 0,
  EV_DAMAGE = 1,
  EV_CARD = 2,
  EV_WARNING = 3,
  EV_HOST_STALL = 4,
  EV_KINDS = 5
};

struct event {
  event_kind kind;
  const char *source;     // the chip, or null for the card
  const char *rule;       // tGLGH, VPP, absolute maximum ratings, ...
  const char *operation;  // what the chip was doing, or null
  const char *format;     // the report's wording, one per place it is made
  const char *text;       // what happened
  uint64_t time_ns;       // on the machine's clock
};

typedef void (*event_sink)(const event &e);

// A report of the card.
void report(event_kind kind, const char *rule, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// A report of a chip, made during an operation (or none).
void chip_report(event_kind kind, const char *chip, const char *operation,
                 const char *rule, const char *fmt, va_list ap);

// One more operation of that name (a PROG pulse of a code byte write, an
// XTAL1 load): what the reports of a command are counted against.
void operation_done(const char *operation);
// How many since the last clear_operations().
int operation_count(const char *operation);
void clear_operations(void);

void set_event_sink(event_sink sink);
// The time a report is given: the machine's clock since the machine
// started.
void set_event_clock(uint64_t (*now_ns)(void));

// For tests: reports of a kind since the last clear; the last one's text,
// its source first ("at89c52: ...").
int event_count(event_kind kind);
const char *last_event(void);
void clear_events(void);
const char *event_kind_name(event_kind kind);

}  // namespace sim

#endif
