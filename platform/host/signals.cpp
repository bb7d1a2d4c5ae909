// Break keys and the ways out of the host build. While the program runs,
// Ctrl-C and Ctrl-\ do not end it. Every other signal that would end it
// ends it cleanly: the socket idle, the chip's memories kept, the trace
// complete, the terminal modes and the signal dispositions as they were
// found; the signal then ends the program as the sender expects. A signal
// sent from outside is acted on at the next port access, pass of the delay
// loop or tenth of a second of a key wait; a fault (the program cannot go
// on) is acted on in its handler, the socket idled first. A stop (Ctrl-Z,
// or a terminal read or mode change from the background) idles the socket
// and gives the terminal back before the process stops, and takes the
// terminal again when it goes on; the command it cut short learns it from
// plat_socket_taken, and nothing drives the socket until the next key.
// A write past the file-size limit fails (and is said as such) rather than
// ending the program.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "pc/machine.h"
#include "platform/host/host.h"
#include "platform/platform.h"

// The signals that end a process unless caught, faults apart (the break
// keys among them); the break keys, which are ignored while break handling
// is off; and the faults.
static const int kEndSignals[] = {SIGTERM,   SIGHUP,  SIGPIPE, SIGXFSZ,
                                  SIGXCPU,   SIGALRM, SIGUSR1, SIGUSR2,
                                  SIGVTALRM, SIGPROF, SIGINT,  SIGQUIT};
static const int kBreakSignals[] = {SIGINT, SIGQUIT};
static const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The signals that stop a process by default, SIGSTOP apart, which cannot
// be caught.
static const int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

enum {
  END_COUNT = sizeof kEndSignals / sizeof kEndSignals[0],
  FAULT_COUNT = sizeof kFaultSignals / sizeof kFaultSignals[0],
  STOP_COUNT = sizeof kStopSignals / sizeof kStopSignals[0]
};

const int *host_end_signals(int *count) {
  *count = END_COUNT;
  return kEndSignals;
}

const int *host_break_signals(int *count) {
  *count = (int)(sizeof kBreakSignals / sizeof kBreakSignals[0]);
  return kBreakSignals;
}

static struct sigaction g_found_end[END_COUNT], g_found_fault[FAULT_COUNT],
    g_found_stop[STOP_COUNT];
static bool g_saved, g_break_off;
static volatile sig_atomic_t g_signal, g_stop;
static volatile sig_atomic_t g_leaving, g_stopping;
// The socket was idled for a stop: the command under way lost it.
static bool g_socket_taken;

// SIGXFSZ that a write of this process caused (the kernel sends it as the
// process itself): the write fails, and the failure is said.
static void on_end_signal(int sig, siginfo_t *info, void *) {
  if (sig == SIGXFSZ && info->si_code == SI_USER && info->si_pid == getpid())
    return;
  g_signal = sig;
}

static void on_stop_signal(int sig) { g_stop = sig; }

static void restore_all(void) {
  console_close();
  signals_restore();
}

static void set_fault_handler(int sig);

// The program cannot go on: the socket goes idle at once, before anything
// that might fail in a program in this state; then what else can be put
// right. The fault's default action ends the program. The same signal sent
// by another process is no fault: it ends the program as the others do.
static void on_fault(int sig, siginfo_t *info, void *) {
  bool sent = info->si_code <= 0 && info->si_pid != getpid();
  if (sent) {
    set_fault_handler(sig);
    g_signal = sig;
    return;
  }
  if (!g_leaving) {
    g_leaving = 1;
    host_make_idle();
    console_close();
    pc::machine_close();
    signals_restore();
  }
  signal(sig, SIG_DFL);
  raise(sig);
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
  if (!g_leaving) {
    g_leaving = 1;
    pc::machine_close();
  }
  restore_all();
  if (g_signal) {
    fflush(nullptr);
    signal(g_signal, SIG_DFL);
    raise(g_signal);
  }
  if (pc::machine_failed()) {
    fflush(nullptr);
    _exit(2);
  }
}

static bool found_ignored(int i) {
  return g_found_end[i].sa_handler == SIG_IGN;
}

static void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

static void set_end_handler(int sig) {
  struct sigaction sa = {};
  sa.sa_sigaction = on_end_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;  // no SA_RESTART: a blocked key read returns
  sigaction(sig, &sa, nullptr);
}

static void set_fault_handler(int sig) {
  struct sigaction sa = {};
  sa.sa_sigaction = on_fault;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
  sigaction(sig, &sa, nullptr);
}

void signals_setup(void) {
  for (int i = 0; i < END_COUNT; i++) {
    sigaction(kEndSignals[i], nullptr, &g_found_end[i]);
    // A signal found ignored (nohup, a background job) stays ignored.
    if (!found_ignored(i))
      set_end_handler(kEndSignals[i]);
  }
  for (int i = 0; i < FAULT_COUNT; i++) {
    sigaction(kFaultSignals[i], nullptr, &g_found_fault[i]);
    set_fault_handler(kFaultSignals[i]);
  }
  for (int i = 0; i < STOP_COUNT; i++) {
    sigaction(kStopSignals[i], nullptr, &g_found_stop[i]);
    if (g_found_stop[i].sa_handler != SIG_IGN)
      set_handler(kStopSignals[i], on_stop_signal, 0);
  }
  g_saved = true;
  atexit(at_exit);
}

void signals_restore(void) {
  g_break_off = false;
  if (!g_saved)
    return;
  for (int i = 0; i < END_COUNT; i++)
    sigaction(kEndSignals[i], &g_found_end[i], nullptr);
  for (int i = 0; i < FAULT_COUNT; i++)
    sigaction(kFaultSignals[i], &g_found_fault[i], nullptr);
  for (int i = 0; i < STOP_COUNT; i++)
    sigaction(kStopSignals[i], &g_found_stop[i], nullptr);
  g_saved = false;
}

static bool is_break_signal(int sig) {
  for (int b : kBreakSignals)
    if (b == sig)
      return true;
  return false;
}

void break_disable(void) {
  if (g_break_off || !g_saved)
    return;
  for (int sig : kBreakSignals)
    set_handler(sig, SIG_IGN, 0);
  g_break_off = true;
}

// Back to ending the program cleanly, as before break_disable.
void break_restore(void) {
  if (!g_break_off)
    return;
  for (int i = 0; i < END_COUNT; i++)
    if (is_break_signal(kEndSignals[i]) && !found_ignored(i))
      set_end_handler(kEndSignals[i]);
  g_break_off = false;
}

void host_shutdown(int status, const char *why) {
  if (!g_leaving) {
    g_leaving = 1;
    host_make_idle();
    pc::machine_close();
  }
  restore_all();
  if (why)
    fprintf(stderr, "%s: %s\n", host_program_name(), why);
  fflush(stdout);
  _exit(final_status(status));
}

// The socket idle, the machine's files up to date and the terminal given
// back, then the stop the signal asked for, by its default action; once the
// process goes on, the terminal is taken again and the socket stays idle until
// the next key.
static void stop_now(void) {
  int sig = g_stop;
  g_stop = 0;
  g_stopping = 1;
  host_make_idle();
  g_socket_taken = true;
  pc::machine_flush();
  console_suspend();
  fflush(stdout);
  signal(sig, SIG_DFL);
  raise(sig);
  set_handler(sig, on_stop_signal, 0);
  console_resume();
  g_stopping = 0;
}

void host_check_signals(void) {
  if (g_stop && !g_leaving && !g_stopping)
    stop_now();
  if (!g_signal || g_leaving)
    return;
  int sig = g_signal;
  g_leaving = 1;
  host_make_idle();
  pc::machine_close();
  restore_all();
  fflush(stdout);
  // Die of the signal, as the sender expects, with its default action.
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

bool host_signal_arrived(void) { return g_signal != 0; }

bool host_socket_taken(void) { return g_socket_taken && !g_leaving; }
void host_key_taken(void) { g_socket_taken = false; }

bool plat_socket_taken(void) { return g_socket_taken; }

void plat_exit(int status) { exit(status); }
