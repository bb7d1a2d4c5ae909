// The ISA bus of the machine: the virtual card (or an empty bus) behind the
// I/O ports, each access costing its time on the clock and written to the
// trace, in the host build's format.
#include <stdio.h>

#include "sim/card.h"
#include "sim/chips.h"
#include "sim/events.h"
#include "sim/virtual_clock.h"
#include "tools/dosmachine/dos_machine.h"

namespace dosm {

static sim::card g_card;
static bool g_card_used;
static FILE *g_trace;
static const char *g_program = "";

static void print_event(sim::event_kind kind, const char *text) {
  fprintf(stderr, "%s: virtual card: %s: %s\n", g_program,
          sim::event_kind_name(kind), text);
}

bool card_bus_open(machine &m, std::string *error) {
  g_program = m.program.c_str();
  if (m.cfg.card == CARD_PORTS) {
    *error =
        "ALL03_CARD=ports: the emulated DOS machine has no real card's "
        "ports";
    return false;
  }
  if (m.cfg.trace) {
    g_trace = fopen(m.cfg.trace, "w");
    if (!g_trace) {
      *error = std::string("ALL03_TRACE=") + m.cfg.trace +
               ": cannot create the file";
      return false;
    }
  }
  if (m.cfg.card == CARD_VIRTUAL) {
    sim::socket_device *chip;
    sim::set_event_sink(print_event);
    g_card.set_base(m.cfg.card_base);
    sim::make_chip(m.cfg.chip, m.cfg.chip_file, &chip);
    g_card.set_time(now_ns(m));
    g_card.plug(chip);
    g_card_used = true;
  }
  return true;
}

void bus_out(machine &m, uint16_t port, uint8_t value) {
  spend_ns(m, sim::PORT_ACCESS_NS);
  if (g_card_used) {
    g_card.set_time(now_ns(m));
    g_card.out(port, value);
  }
  if (g_trace)
    fprintf(g_trace, "out %04x %02x\n", port, value);
}

uint8_t bus_in(machine &m, uint16_t port) {
  spend_ns(m, sim::PORT_ACCESS_NS);
  uint8_t v = 0xFF;  // an empty bus reads all ones
  if (g_card_used) {
    g_card.set_time(now_ns(m));
    v = g_card.in(port);
  }
  if (g_trace)
    fprintf(g_trace, "in %04x %02x\n", port, v);
  return v;
}

// Waiting for a key with a live socket would leave a chip powered while
// the user may pull it: reported as damage, as the host build does.
bool socket_dead_check(machine &m) {
  (void)m;
  if (!g_card_used || g_card.socket_dead())
    return true;
  char state[1024];
  g_card.describe(state, sizeof state);
  sim::report(sim::EV_DAMAGE, "socket live while waiting for a key:\n%s",
              state);
  return false;
}

void card_bus_close(machine &m) {
  (void)m;
  if (g_card_used && g_card.device())
    g_card.device()->save_state();
  if (g_trace) {
    fclose(g_trace);
    g_trace = nullptr;
  }
}

}  // namespace dosm
