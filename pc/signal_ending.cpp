#include "pc/signal_ending.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include "pc/machine.h"
#include "pc/machine_files.h"

namespace pc {

namespace {

// The signals that end a process unless caught, faults apart (the break
// keys among them); the break keys; the faults; and the signals that stop
// a process by default, SIGSTOP apart, which cannot be caught.
const int kEndSignals[] = {SIGTERM,   SIGHUP,  SIGPIPE, SIGXFSZ,
                           SIGXCPU,   SIGALRM, SIGUSR1, SIGUSR2,
                           SIGVTALRM, SIGPROF, SIGINT,  SIGQUIT};
const int kBreakSignals[] = {SIGINT, SIGQUIT};
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

enum {
  END_COUNT = sizeof kEndSignals / sizeof kEndSignals[0],
  BREAK_COUNT = sizeof kBreakSignals / sizeof kBreakSignals[0],
  FAULT_COUNT = sizeof kFaultSignals / sizeof kFaultSignals[0],
  STOP_COUNT = sizeof kStopSignals / sizeof kStopSignals[0]
};

ending_host g_host;
struct sigaction g_found_end[END_COUNT], g_found_fault[FAULT_COUNT],
    g_found_stop[STOP_COUNT];
bool g_saved, g_breaks_off, g_socket_taken;
volatile sig_atomic_t g_signal, g_stop, g_leaving, g_stopping;

void catch_signal(int sig, void (*handler)(int, siginfo_t *, void *),
                  int flags) {
  struct sigaction sa = {};
  sa.sa_sigaction = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | flags;
  sigaction(sig, &sa, nullptr);
}

void note(int sig) {
  g_signal = sig;
  if (g_host.noted)
    g_host.noted(sig);
}

// SIGXFSZ that a write of this process caused (the kernel sends it as the
// process itself): the write fails, and the failure is said.
void on_end_signal(int sig, siginfo_t *info, void *) {
  if (sig == SIGXFSZ && info->si_code == SI_USER && info->si_pid == getpid())
    return;
  int saved_errno = errno;
  note(sig);
  errno = saved_errno;
}

// No SA_RESTART: a blocked key read or output write returns, and the
// safe point around it acts.
void catch_end(int sig) { catch_signal(sig, on_end_signal, 0); }

void on_fault(int sig, siginfo_t *info, void *);

void catch_fault(int sig) {
  catch_signal(sig, on_fault, SA_RESETHAND | SA_NODEFER);
}

// The program cannot go on: the socket goes idle at once, before anything
// that might fail in a program in this state; then what else can be put
// right, and the fault's default action ends the program. The same signal
// sent by another process is no fault: it ends the program as the others
// do.
void on_fault(int sig, siginfo_t *info, void *) {
  if (info->si_code <= 0 && info->si_pid != getpid()) {
    int saved_errno = errno;
    catch_fault(sig);  // SA_RESETHAND took it away
    note(sig);
    errno = saved_errno;
    return;
  }
  if (ending_begins()) {
    g_host.make_idle();
    g_host.console_close();
    machine_close();
    signal_ending_close();
  }
  raise_by_default(sig);
}

void on_stop_signal(int sig, siginfo_t *info, void *ctx);

void catch_stop(int sig) {
  catch_signal(sig, on_stop_signal,
               g_host.stops == STOP_IN_HANDLER ? SA_RESTART : 0);
}

// At a safe point, or here with the terminal given back for as long as
// the stop lasts: every call on that way is safe in a handler.
void on_stop_signal(int sig, siginfo_t *, void *) {
  if (g_host.stops == STOP_AT_SAFE_POINT) {
    g_stop = sig;
    return;
  }
  int saved_errno = errno;
  g_host.console_suspend();
  raise_by_default(sig);
  // Going on (SIGCONT).
  catch_stop(sig);
  g_host.console_resume();
  errno = saved_errno;
}

// The socket idle, the machine's files up to date and the terminal given
// back, then the stop the signal asked for, by its default action; once
// the process goes on, the terminal is taken again and the socket stays
// idle until the program takes its next key.
void stop_now(void) {
  int sig = g_stop;
  g_stop = 0;
  g_stopping = 1;
  g_host.make_idle();
  g_socket_taken = true;
  machine_flush();
  g_host.console_suspend();
  fflush(stdout);
  raise_by_default(sig);
  catch_stop(sig);
  g_host.console_resume();
  g_stopping = 0;
}

[[noreturn]] void end_by(int sig) {
  g_leaving = 1;
  if (g_host.settle)
    g_host.settle();
  g_host.make_idle();
  machine_close();
  g_host.console_close();
  signal_ending_close();
  fflush(stdout);
  raise_by_default(sig);
  _exit(128 + sig);
}

bool found_ignored(int i) { return g_found_end[i].sa_handler == SIG_IGN; }

}  // namespace

const int *ending_signals(int *count) {
  *count = END_COUNT;
  return kEndSignals;
}

const int *break_signals(int *count) {
  *count = BREAK_COUNT;
  return kBreakSignals;
}

bool is_break_signal(int sig) {
  for (int b : kBreakSignals)
    if (b == sig)
      return true;
  return false;
}

void signal_ending_setup(const ending_host &host) {
  g_host = host;
  for (int i = 0; i < END_COUNT; i++) {
    sigaction(kEndSignals[i], nullptr, &g_found_end[i]);
    if (!found_ignored(i))
      catch_end(kEndSignals[i]);
  }
  for (int i = 0; i < FAULT_COUNT; i++) {
    sigaction(kFaultSignals[i], nullptr, &g_found_fault[i]);
    catch_fault(kFaultSignals[i]);
  }
  for (int i = 0; i < STOP_COUNT; i++) {
    sigaction(kStopSignals[i], nullptr, &g_found_stop[i]);
    if (g_found_stop[i].sa_handler != SIG_IGN)
      catch_stop(kStopSignals[i]);
  }
  g_saved = true;
  files_stop_when(signal_arrived);
}

void signal_ending_close(void) {
  g_leaving = 1;
  g_breaks_off = false;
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

void breaks_ignored(bool ignored) {
  if (!g_saved || ignored == g_breaks_off)
    return;
  for (int i = 0; i < END_COUNT; i++) {
    if (!is_break_signal(kEndSignals[i]))
      continue;
    if (ignored)
      signal(kEndSignals[i], SIG_IGN);
    else if (!found_ignored(i))
      catch_end(kEndSignals[i]);
  }
  g_breaks_off = ignored;
}

bool signal_arrived(void) {
  int sig = g_signal;
  return sig && !(g_host.kept_off && g_host.kept_off(sig));
}

void signal_point(void) {
  if (g_stop && !g_leaving && !g_stopping)
    stop_now();
  int sig = g_signal;
  if (!sig || g_leaving)
    return;
  if (g_host.kept_off && g_host.kept_off(sig)) {
    g_signal = 0;
    return;
  }
  end_by(sig);
}

bool ending_begins(void) {
  if (g_leaving)
    return false;
  g_leaving = 1;
  return true;
}

bool ending_under_way(void) { return g_leaving; }

int pending_signal(void) { return g_signal; }

void raise_by_default(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

bool socket_taken_by_stop(void) { return g_socket_taken; }
void socket_given_back(void) { g_socket_taken = false; }

}  // namespace pc
