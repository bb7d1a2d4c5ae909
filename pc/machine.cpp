// The machine's bus: every port access paced by the clock, served by the
// card in force and written to the trace.
#include "pc/machine.h"

#include <stdio.h>
#include <string.h>

#include "pc/machine_files.h"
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

// The chip file is looked at once a command is over: one that another
// program changed or took away, or that cannot be written, is said once.
bool g_chip_said;

void check_chip_file(void) {
  char error[1200];
  if (g_card_used && the_card().device() && !g_chip_said &&
      !the_card().device()->check_state(error, sizeof error)) {
    g_chip_said = true;
    files_fail(error);
  }
}

// A register write is an id-port write and then one to the data port two
// above it: the base of the last one, -1 before any.
int g_register_base = -1;
int g_last_out = -1;

void note_out(uint16_t port) {
  if (g_last_out >= 0 && port == g_last_out + 2)
    g_register_base = g_last_out;
  g_last_out = port;
}

void trace(const char *dir, uint16_t port, uint8_t value) {
  if (g_trace)
    fprintf(g_trace, "%s %04x %02x\n", dir, port, value);
}

bool hex_digits(const char *s, int n) {
  for (int i = 0; i < n; i++)
    if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f')))
      return false;
  return true;
}

// A line that trace writes: "out 02e0 e5", "in 02e2 ff".
bool trace_first_line(const char *line, size_t length) {
  size_t dir = length > 3 && memcmp(line, "in ", 3) == 0    ? 3
               : length > 4 && memcmp(line, "out ", 4) == 0 ? 4
                                                            : 0;
  return dir && length == dir + 7 && hex_digits(line + dir, 4) &&
         line[dir + 4] == ' ' && hex_digits(line + dir + 5, 2);
}

// What each output is, as an old file's first line tells: an output
// replaces no file of another kind (pc/file_change.h).
const output_kind kTraceKind = {"a port trace", trace_first_line};
const output_kind kVcdKind = {"a waveform of the virtual card",
                              sim::vcd_first_line};
const output_kind kLogKind = {"reports of the virtual card",
                              sim::report_log_first_line};

}  // namespace

bool machine_open(const char *program, const settings &s, const port_io *ports,
                  char *error, size_t size) {
  g_settings = s;
  files_start(program);
  if (s.card == CARD_PORTS) {
    if (!ports) {
      snprintf(error, size,
               "ALL03_CARD=ports: this machine has no real card's ports");
      return false;
    }
    g_ports = *ports;
  }
  if (s.card != CARD_VIRTUAL && s.vcd) {
    snprintf(error, size,
             "ALL03_VCD=%s: only the virtual card (ALL03_CARD=virtual) can "
             "show its socket",
             s.vcd);
    return false;
  }
  // Two names of one file are refused before anything is opened.
  const char *const vars[] = {"ALL03_CHIP_FILE", "ALL03_TRACE", "ALL03_VCD",
                              "ALL03_SIM_LOG"};
  const char *const names[] = {s.card == CARD_VIRTUAL ? s.chip_file : nullptr,
                               s.trace, s.vcd, s.sim_log};
  if (!files_distinct(vars, names, 4, error, size))
    return false;
  // The outputs are looked at first and changing nothing; they are opened
  // only once the chip file is taken (the real card's ports are taken
  // before the machine opens): a start refused for any of them has
  // changed nothing, and what it made is removed again.
  struct output {
    const char *var, *path;
    const output_kind *kind;
    FILE *stream;
  } outputs[] = {{"ALL03_SIM_LOG", s.sim_log, &kLogKind, nullptr},
                 {"ALL03_VCD", s.vcd, &kVcdKind, nullptr},
                 {"ALL03_TRACE", s.trace, &kTraceKind, nullptr}};
  for (const output &o : outputs)
    if (o.path && !files_output_allowed(o.var, o.path, *o.kind, error, size))
      return false;
  sim::clock_start(s.virtual_clock);
  g_start_ns = sim::clock_now_ns();
  g_answers_left = s.fault.flaky_after;
  sim::set_event_clock(machine_time_ns);
  sim::socket_device *chip = nullptr;
  if (s.card == CARD_VIRTUAL &&
      !sim::make_chip(s.chip, s.chip_file, &chip, error, size))
    return false;
  if (chip && s.chip_file)
    files_note("ALL03_CHIP_FILE", s.chip_file);
  bool opened = true;
  for (output &o : outputs)
    opened = opened && (!o.path || (o.stream = files_open_output(
                                        o.var, o.path, *o.kind, error, size)));
  if (!opened) {
    files_abandon();
    if (chip)
      chip->abandon_state();
    return false;
  }
  FILE *log = outputs[0].stream, *vcd = outputs[1].stream;
  g_trace = outputs[2].stream;
  sim::report_log_open(program, log);
  if (s.card == CARD_VIRTUAL) {
    sim::set_event_sink(sim::report_log_event);
    if (chip)
      chip->set_faults(s.fault.busy, s.fault.bad_cell);
    the_card().set_stuck(s.fault.stuck_low, s.fault.stuck_high);
    the_card().set_base(s.card_base);
    the_card().set_time(sim::clock_now_ns());
    the_card().plug(chip);
    g_card_used = true;
    if (vcd)
      sim::vcd_open(vcd, the_card());
  }
  return true;
}

// The real card's accesses are ISA cycles of their own, so the clock's
// cycle waits nothing there; it still ends a running delay.
void machine_out(uint16_t port, uint8_t value) {
  ++g_accesses;
  uint64_t now = sim::clock_bus_cycle();
  if (g_settings.card == CARD_PORTS) {
    g_ports.out(port, value);
  } else if (g_card_used) {
    card_answers();  // the count goes on; a write always lands
    the_card().set_time(now);
    the_card().out(port, value);
    if (sim::vcd_active())
      sim::vcd_sample(the_card(), now - g_start_ns);
  }
  note_out(port);
  trace("out", port, value);
  sim::clock_access_served();
}

uint8_t machine_in(uint16_t port) {
  ++g_accesses;
  uint64_t now = sim::clock_bus_cycle();
  uint8_t v = 0xFF;  // an empty bus reads all ones
  if (g_settings.card == CARD_PORTS) {
    v = g_ports.in(port);
  } else if (g_card_used) {
    the_card().set_time(now);
    v = the_card().in(port);
    if (!card_answers())
      v = 0xFF;
    if (sim::vcd_active())
      sim::vcd_sample(the_card(), now - g_start_ns);
  }
  g_last_out = -1;
  trace("in", port, v);
  sim::clock_access_served();
  return v;
}

// A key is awaited: the command is over, and its reports are written. The
// machine's files are looked at: what could not be written, a chip file
// that is no longer at its name.
void machine_key_wait(void) {
  if (g_card_used && !the_card().socket_dead()) {
    char state[1024];
    the_card().describe(state, sizeof state);
    sim::report(sim::EV_DAMAGE, "socket dead between commands",
                "socket live while waiting for a key:\n%s", state);
  }
  sim::report_log_flush();
  files_flush();
  check_chip_file();
}

void machine_flush(void) { files_flush(); }

void machine_close(void) {
  if (g_card_used && the_card().device()) {
    char error[1200];
    if (!the_card().device()->close_state(error, sizeof error) && !g_chip_said)
      files_fail(error);
    g_chip_said = true;
  }
  sim::report_log_close();
  sim::vcd_close();
  g_trace = nullptr;
  files_close();
}

bool machine_failed(void) { return files_failed(); }

bool machine_file(const char *name) { return files_hold(name); }

uint64_t machine_accesses(void) { return g_accesses; }
int machine_register_base(void) { return g_register_base; }
const settings &machine_settings(void) { return g_settings; }
sim::card *machine_card(void) { return g_card_used ? &the_card() : nullptr; }

}  // namespace pc
