// Start-up of the host build, the first call of main: standard input,
// output and error open, the settings read, the signals caught, the real
// card's ports locked and granted (and every privilege given up) when they
// are asked for, the machine set up and the terminal put into key mode. A
// setting that is not understood, or a file or port that cannot serve,
// ends the program with status 2 before any port is touched.
#include <stdio.h>
#include <stdlib.h>

#include "pc/file_change.h"
#include "pc/machine.h"
#include "pc/machine_files.h"
#include "pc/settings.h"
#include "platform/host/host.h"
#include "platform/host/real_ports.h"
#include "platform/platform.h"
#include "sim/message_lines.h"

static const plat_program *g_program;

const char *host_program_name(void) {
  return g_program ? g_program->name : "all03";
}

void host_make_idle(void) {
  if (g_program && g_program->make_idle)
    g_program->make_idle();
}

static const char *env(const char *name) { return getenv(name); }

static void stop(const char *error) {
  sim::print_message(stderr, "%s: %s", host_program_name(), error);
  exit(2);
}

void plat_start(int argc, char **argv, const plat_program *program) {
  g_program = program;
  pc::open_standard_files();
  char error[1200];
  pc::settings s;
  if (!pc::parse_settings(program->name, env, &s, error, sizeof error))
    stop(error);
  // Before any file is made: a write past a file-size limit then fails
  // and is said, and a signal in the start-up ends it cleanly.
  endings_setup();
  // Ports first, then no privilege is left when a user's file is opened.
  if (s.card == pc::CARD_PORTS &&
      !real_ports_open(argc, argv, program, error, sizeof error))
    stop(error);
  static const pc::port_io ports = {real_port_out, real_port_in};
  if (!pc::machine_open(program->name, s, &ports, error, sizeof error))
    stop(error);
  // What a save killed in its last step left in the folder the program
  // runs in, which the next save of that name would remove too.
  pc::sweep_folder(".");
  console_open();
}
