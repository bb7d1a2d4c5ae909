// The ways out of the host build. While the program runs, Ctrl-C and
// Ctrl-\ do not end it. Every other signal that would end it ends it
// cleanly, as pc/signal_ending.h ends a program: here at the next port
// access, pass of the delay loop or tenth of a second of a key wait, with
// the socket made idle by the program's own routine and the terminal
// given back. A stop (Ctrl-Z, or a terminal read or mode change from the
// background) idles the socket and gives the terminal back before the
// process stops, and takes the terminal again when it goes on; the
// command it cut short learns it from plat_socket_taken, and nothing
// drives the socket until the next key. The end by exit completes the
// machine's files, and a signal that came too late for a safe point ends
// the process then.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "pc/machine.h"
#include "pc/signal_ending.h"
#include "platform/host/host.h"
#include "platform/platform.h"

static void restore_all(void) {
  console_close();
  pc::signal_ending_close();
}

// A file of the machine that failed makes the status 2, whatever the run
// would have ended with.
static int final_status(int status) {
  return pc::machine_failed() ? 2 : status;
}

// The end by exit. A signal that arrived since the last port access,
// delay pass or key wait (in the start-up, in a save, in this close) ends
// the process now, as the sender expects, once all is put back.
static void at_exit(void) {
  if (pc::ending_begins())
    pc::machine_close();
  restore_all();
  if (int sig = pc::pending_signal()) {
    fflush(nullptr);
    pc::raise_by_default(sig);
  }
  if (pc::machine_failed()) {
    fflush(nullptr);
    _exit(2);
  }
}

void endings_setup(void) {
  static const pc::ending_host host = {.make_idle = host_make_idle,
                                       .console_close = console_close,
                                       .console_suspend = console_suspend,
                                       .console_resume = console_resume,
                                       .stops = pc::STOP_AT_SAFE_POINT};
  pc::signal_ending_setup(host);
  atexit(at_exit);
}

void break_disable(void) { pc::breaks_ignored(true); }
// Back to ending the program cleanly, as before break_disable.
void break_restore(void) { pc::breaks_ignored(false); }

void host_shutdown(int status, const char *why) {
  if (pc::ending_begins()) {
    host_make_idle();
    pc::machine_close();
  }
  restore_all();
  if (why)
    fprintf(stderr, "%s: %s\n", host_program_name(), why);
  fflush(stdout);
  _exit(final_status(status));
}

bool host_socket_taken(void) {
  return pc::socket_taken_by_stop() && !pc::ending_under_way();
}
void host_key_taken(void) { pc::socket_given_back(); }

bool plat_socket_taken(void) { return pc::socket_taken_by_stop(); }

void plat_exit(int status) { exit(status); }
