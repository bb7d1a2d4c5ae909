// What the virtual card and chips report when a sequence goes wrong: a
// protocol error (the chip ignores what it was given), damage (a real chip
// or card would now be harmed), a card fault (sources fighting on a pin),
// or a warning (a datasheet limit passed that a real chip survives: it
// still does what it was told).
#ifndef SIM_EVENTS_H
#define SIM_EVENTS_H

namespace sim {

enum event_kind {
  EV_PROTOCOL = 0,
  EV_DAMAGE = 1,
  EV_CARD = 2,
  EV_WARNING = 3,
  EV_KINDS = 4
};

typedef void (*event_sink)(event_kind kind, const char *text);

void report(event_kind kind, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
void set_event_sink(event_sink sink);
int event_count(event_kind kind);
const char *last_event(void);
void clear_events(void);
const char *event_kind_name(event_kind kind);

}  // namespace sim

#endif
