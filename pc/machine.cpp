// The machine's bus: every port access paced by the clock, served by the
// card in force and written to the trace.
#include "pc/machine.h"

#include <stdio.h>

#include "sim/catalogue.h"
#include "sim/clock.h"
#include "sim/events.h"
#include "sim/report_log.h"
#include "sim/vcd.h"

namespace pc {
namespace {

settings g_settings;
port_io g_ports;
FILE *g_trace;
bool g_card_used;
uint64_t g_accesses;
// flaky-card:N: accesses the card still answers; -1 for ever. A card that
// stops answering gives no data (reads float to 0xFF); what is written
// still reaches it, so the programs can still leave the socket idle.
long g_answers_left = -1;

// The card answers this access (a flaky card stops after so many).
bool card_answers(void) {
  if (g_answers_left < 0)
    return true;
  if (g_answers_left == 0)
    return false;
  g_answers_left--;
  return true;
}

// Built on first use: only a machine with the virtual card has one.
sim::card &the_card(void) {
  static sim::card c;
  return c;
}

uint64_t g_start_ns;

// The time of a report: since the machine started.
uint64_t machine_time_ns(void) { return sim::clock_now_ns() - g_start_ns; }

void trace(const char *dir, uint16_t port, uint8_t value) {
  if (g_trace)
    fprintf(g_trace, "%s %04x %02x\n", dir, port, value);
}

}  // namespace

bool machine_open(const char *program, const settings &s, const port_io *ports,
                  char *error, size_t size) {
  g_settings = s;
  if (s.card == CARD_PORTS) {
    if (!ports) {
      snprintf(error, size,
               "ALL03_CARD=ports: this machine has no real card's ports");
      return false;
    }
    g_ports = *ports;
  }
  sim::clock_start(s.virtual_clock);
  g_start_ns = sim::clock_now_ns();
  g_answers_left = s.fault.flaky_after;
  if (!sim::report_log_open(program, s.sim_log, error, size))
    return false;
  sim::set_event_clock(machine_time_ns);
  // The chip first: a state file that cannot serve stops the machine before
  // anything is written.
  if (s.card == CARD_VIRTUAL) {
    sim::socket_device *chip;
    if (!sim::make_chip(s.chip, s.chip_file, &chip, error, size))
      return false;
    sim::set_event_sink(sim::report_log_event);
    if (chip)
      chip->set_faults(s.fault.busy, s.fault.bad_cell);
    the_card().set_stuck(s.fault.stuck_low, s.fault.stuck_high);
    the_card().set_base(s.card_base);
    the_card().set_time(sim::clock_now_ns());
    the_card().plug(chip);
    g_card_used = true;
    if (s.vcd && !sim::vcd_open(s.vcd, the_card(), error, size))
      return false;
  } else if (s.vcd) {
    snprintf(error, size,
             "ALL03_VCD=%s: only the virtual card (ALL03_CARD=virtual) can "
             "show its socket",
             s.vcd);
    return false;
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
  ++g_accesses;
  sim::clock_bus_cycle();
  if (g_settings.card == CARD_PORTS) {
    g_ports.out(port, value);
  } else if (g_card_used) {
    card_answers();  // the count goes on; a write always lands
    the_card().set_time(sim::clock_now_ns());
    the_card().out(port, value);
    if (sim::vcd_active())
      sim::vcd_sample(the_card(), machine_time_ns());
  }
  trace("out", port, value);
}

uint8_t machine_in(uint16_t port) {
  ++g_accesses;
  sim::clock_bus_cycle();
  uint8_t v = 0xFF;  // an empty bus reads all ones
  if (g_settings.card == CARD_PORTS) {
    v = g_ports.in(port);
  } else if (g_card_used) {
    the_card().set_time(sim::clock_now_ns());
    v = the_card().in(port);
    if (!card_answers())
      v = 0xFF;
    if (sim::vcd_active())
      sim::vcd_sample(the_card(), machine_time_ns());
  }
  trace("in", port, v);
  return v;
}

// A key is awaited: the command is over, and its reports are written.
void machine_key_wait(void) {
  if (g_card_used && !the_card().socket_dead()) {
    char state[1024];
    the_card().describe(state, sizeof state);
    sim::report(sim::EV_DAMAGE, "socket dead between commands",
                "socket live while waiting for a key:\n%s", state);
  }
  sim::report_log_flush();
}

void machine_close(void) {
  if (g_card_used && the_card().device())
    the_card().device()->save_state();
  sim::report_log_close();
  sim::vcd_close();
  if (g_trace) {
    fclose(g_trace);
    g_trace = nullptr;
  }
}

uint64_t machine_accesses(void) { return g_accesses; }
const settings &machine_settings(void) { return g_settings; }
sim::card *machine_card(void) { return g_card_used ? &the_card() : nullptr; }

}  // namespace pc
