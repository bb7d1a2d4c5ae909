// Host platform set-up and the port operations: each access goes to the
// card in force (the virtual card, an empty bus, or the real card's ports)
// and, when ALL03_TRACE names a file, into the trace.
#include <stdio.h>
#include <stdlib.h>

#include "platform/host/host.h"
#include "platform/host/real_ports.h"
#include "platform/platform.h"
#include "sim/card.h"
#include "sim/chips.h"
#include "sim/events.h"
#include "sim/virtual_clock.h"

static bool g_ready;
static host_config g_cfg;
static FILE *g_trace;
static sim::card g_card;
static bool g_card_used;

static void print_event(sim::event_kind kind, const char *text) {
  fprintf(stderr, "%s: virtual card: %s: %s\n", host_program_name,
          sim::event_kind_name(kind), text);
}

static const char *env(const char *name) { return getenv(name); }

void host_init(void) {
  if (g_ready)
    return;
  g_ready = true;
  char error[512];
  if (!parse_host_config(env, &g_cfg, error, sizeof error)) {
    fprintf(stderr, "%s: %s\n", host_program_name, error);
    exit(2);
  }
  // Ports first, then no privilege is left when a user's file is opened.
  if (g_cfg.card == CARD_PORTS &&
      !real_ports_open(host_argc(), host_argv(), error, sizeof error)) {
    fprintf(stderr, "%s: %s\n", host_program_name, error);
    exit(2);
  }
  if (g_cfg.trace) {
    g_trace = fopen(g_cfg.trace, "w");
    if (!g_trace) {
      fprintf(stderr, "%s: ALL03_TRACE=%s: cannot create the file\n",
              host_program_name, g_cfg.trace);
      exit(2);
    }
  }
  if (g_cfg.card == CARD_VIRTUAL) {
    sim::socket_device *chip;
    sim::set_event_sink(print_event);
    g_card.set_base(g_cfg.card_base);
    sim::make_chip(g_cfg.chip, g_cfg.chip_file, &chip);
    g_card.set_time(host_now_ns());
    g_card.plug(chip);
    g_card_used = true;
  }
  terminal_setup();
  signals_setup();
}

const host_config &host_settings(void) {
  host_init();
  return g_cfg;
}

sim::card *host_virtual_card(void) {
  host_init();
  return g_card_used ? &g_card : nullptr;
}

// Called on every way out.
void host_close_machine(void) {
  if (g_card_used && g_card.device())
    g_card.device()->save_state();
  if (g_trace) {
    fclose(g_trace);
    g_trace = nullptr;
  }
}

void port_out(uint16_t port, uint8_t value) {
  host_init();
  host_check_signals();
  host_spend_ns(sim::PORT_ACCESS_NS);
  if (g_card_used) {
    g_card.set_time(host_now_ns());
    g_card.out(port, value);
  } else if (g_cfg.card == CARD_PORTS) {
    real_port_out(port, value);
  }
  if (g_trace)
    fprintf(g_trace, "out %04x %02x\n", port, value);
}

uint8_t port_in(uint16_t port) {
  host_init();
  host_check_signals();
  host_spend_ns(sim::PORT_ACCESS_NS);
  uint8_t v = 0xFF;  // an empty bus reads all ones
  if (g_card_used) {
    g_card.set_time(host_now_ns());
    v = g_card.in(port);
  } else if (g_cfg.card == CARD_PORTS) {
    v = real_port_in(port);
  }
  if (g_trace)
    fprintf(g_trace, "in %04x %02x\n", port, v);
  return v;
}
