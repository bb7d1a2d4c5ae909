// The machine's bus: every port access paced by the clock, served by the
// card in force and written to the trace.
#include "sim/machine.h"

#include <stdio.h>

#include "sim/catalogue.h"
#include "sim/clock.h"
#include "sim/events.h"

namespace sim {
namespace {

const char *g_program = "";
settings g_settings;
port_io g_ports;
FILE *g_trace;
bool g_card_used;

// Built on first use: the host build sets the machine up before main, when
// not every constructor of static storage has run.
card &the_card(void) {
  static card c;
  return c;
}

void print_event(event_kind kind, const char *text) {
  fprintf(stderr, "%s: virtual card: %s: %s\n", g_program,
          event_kind_name(kind), text);
}

void trace(const char *dir, uint16_t port, uint8_t value) {
  if (g_trace)
    fprintf(g_trace, "%s %04x %02x\n", dir, port, value);
}

}  // namespace

bool machine_open(const char *program, const settings &s, const port_io *ports,
                  char *error, size_t size) {
  g_program = program;
  g_settings = s;
  if (s.card == CARD_PORTS) {
    if (!ports) {
      snprintf(error, size,
               "ALL03_CARD=ports: this machine has no real card's ports");
      return false;
    }
    g_ports = *ports;
  }
  clock_start(s.virtual_clock);
  // The chip first: a state file that cannot serve stops the machine before
  // anything is written.
  if (s.card == CARD_VIRTUAL) {
    socket_device *chip;
    if (!make_chip(s.chip, s.chip_file, &chip, error, size))
      return false;
    set_event_sink(print_event);
    the_card().set_base(s.card_base);
    the_card().set_time(clock_now_ns());
    the_card().plug(chip);
    g_card_used = true;
  }
  if (s.trace) {
    g_trace = fopen(s.trace, "w");
    if (!g_trace) {
      snprintf(error, size, "ALL03_TRACE=%s: cannot create the file", s.trace);
      return false;
    }
  }
  return true;
}

// The real card's accesses are ISA cycles of their own, so the clock's
// cycle waits nothing there; it still ends a running delay.
void machine_out(uint16_t port, uint8_t value) {
  clock_bus_cycle();
  if (g_settings.card == CARD_PORTS) {
    g_ports.out(port, value);
  } else if (g_card_used) {
    the_card().set_time(clock_now_ns());
    the_card().out(port, value);
  }
  trace("out", port, value);
}

uint8_t machine_in(uint16_t port) {
  clock_bus_cycle();
  uint8_t v = 0xFF;  // an empty bus reads all ones
  if (g_settings.card == CARD_PORTS) {
    v = g_ports.in(port);
  } else if (g_card_used) {
    the_card().set_time(clock_now_ns());
    v = the_card().in(port);
  }
  trace("in", port, v);
  return v;
}

void machine_key_wait(void) {
  if (!g_card_used || the_card().socket_dead())
    return;
  char state[1024];
  the_card().describe(state, sizeof state);
  report(EV_DAMAGE, "socket live while waiting for a key:\n%s", state);
}

void machine_close(void) {
  if (g_card_used && the_card().device())
    the_card().device()->save_state();
  if (g_trace) {
    fclose(g_trace);
    g_trace = nullptr;
  }
}

const settings &machine_settings(void) { return g_settings; }
card *machine_card(void) { return g_card_used ? &the_card() : nullptr; }

}  // namespace sim
