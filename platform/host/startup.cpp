// Start-up of the host build, once, before main: the settings are read, the
// real card's ports granted (and every privilege given up) when they are
// asked for, the virtual machine set up, the terminal put into key mode and
// the signals caught. A setting that is not understood ends the program
// with status 2 before any port is touched.
#include <stdio.h>
#include <stdlib.h>

#include "platform/host/host.h"
#include "platform/host/real_ports.h"
#include "sim/machine.h"
#include "sim/settings.h"

static const char *env(const char *name) { return getenv(name); }

static void stop(const char *error) {
  fprintf(stderr, "%s: %s\n", host_program_name, error);
  exit(2);
}

static void host_start(int argc, char **argv, char **) {
  char error[512];
  sim::settings s;
  if (!sim::parse_settings(host_program_name, env, &s, error, sizeof error))
    stop(error);
  // Ports first, then no privilege is left when a user's file is opened.
  if (s.card == sim::CARD_PORTS &&
      !real_ports_open(argc, argv, error, sizeof error))
    stop(error);
  static const sim::port_io ports = {real_port_out, real_port_in};
  if (!sim::machine_open(host_program_name, s, &ports, error, sizeof error))
    stop(error);
  console_open();
  signals_setup();
}

// glibc runs the entries of .init_array with the program's arguments. The
// virtual machine keeps nothing that a constructor of its own sets up, so
// the order among them does not matter.
typedef void (*init_entry)(int, char **, char **);
__attribute__((section(".init_array"),
               used)) static const init_entry host_start_entry = host_start;
