// The ways the machine ends a program on its own, each as the host build
// ends: a signal that ends a process and the end of its input. The socket
// is made idle (idle_socket.cpp), the trace, the waveform, the reports and
// the chip file completed and closed, the terminal put back; then the
// signal ends the machine by its default action, as the sender expects, or
// the input's end gives status 3. SIGINT and SIGQUIT are Ctrl-C and
// Ctrl-Break: while the program's own handler is on INT 23h (INT 1Bh) they
// are ignored, as the host build ignores them while its break keys are
// off. A signal is acted on when the CPU has stopped (the handler stops
// it), or in a key wait; a fault of the machine itself at once. A write
// past the file-size limit fails and is said, as on the host. While a
// change of the program's files is under way (a save between its first
// and its last DOS call) a signal waits for its end, as the host build
// finishes a save before it ends: the program runs on to its next call
// that is no DOS call on the drive, where the folder takes the change, and
// the machine ends there. A fault of the machine, and SIGKILL, end it
// where it is: the folder then holds what it held at the end of the last
// change (drive/store.cpp).
//
// A stop (Ctrl-Z, SIGTTIN, SIGTTOU) gives the terminal back while the
// machine is stopped and takes key mode again when it goes on. Unlike the
// host build's, the socket stays as the DOS program has it: the program
// cannot be told that it lost the chip, and on the machine's virtual clock
// no time passes for the chip while the machine is stopped.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "pc/machine.h"
#include "platform/dos/dos_services.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/drive/drive.h"
#include "tools/dosmachine/product/product.h"

namespace dosm {

namespace {

const int kEndSignals[] = {SIGTERM,   SIGHUP,  SIGPIPE, SIGXFSZ,
                           SIGXCPU,   SIGALRM, SIGUSR1, SIGUSR2,
                           SIGVTALRM, SIGPROF, SIGINT,  SIGQUIT};
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// The break keys and the vectors of their handlers.
const struct {
  int signal;
  uint8_t vector;
} kBreaks[] = {{SIGINT, DOS_BREAK_INT}, {SIGQUIT, BIOS_BREAK_INT}};

machine *g_machine;
struct sigaction g_found_end[sizeof kEndSignals / sizeof kEndSignals[0]];
struct sigaction g_found_fault[sizeof kFaultSignals / sizeof kFaultSignals[0]];
struct sigaction g_found_stop[sizeof kStopSignals / sizeof kStopSignals[0]];
uint32_t g_found_break[2];  // INT 23h and INT 1Bh as the program found them
volatile sig_atomic_t g_signal;
volatile sig_atomic_t g_leaving;
volatile sig_atomic_t g_in_drive_call;

bool is_break(int sig) { return sig == SIGINT || sig == SIGQUIT; }

void on_end_signal(int sig, siginfo_t *info, void *) {
  // A write of the machine past the file-size limit: it fails, and says so.
  if (sig == SIGXFSZ && info->si_code == SI_USER && info->si_pid == getpid())
    return;
  g_signal = sig;
  if (!is_break(sig) && g_machine && g_machine->uc && !drive_unsettled() &&
      !g_in_drive_call)
    uc_emu_stop(g_machine->uc);
}

// The machine cannot go on: the socket idle first, then what else can be
// put right; the fault's default action ends it. Sent from outside, the
// same signal ends the machine as the others do.
void on_fault(int sig, siginfo_t *info, void *ctx) {
  if (info->si_code <= 0 && info->si_pid != getpid())
    return on_end_signal(sig, info, ctx);
  if (!g_leaving && g_machine) {
    g_leaving = 1;
    idle_socket(*g_machine);
    console_restore();
    pc::machine_close();
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void catch_signal(int sig, void (*handler)(int, siginfo_t *, void *),
                  int flags);

// The signal's default action, now, also from its own handler.
void raise_by_default(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

// The stop itself, by the signal's default action, with the terminal given
// back for as long as it lasts; every call here is safe in a handler.
void on_stop_signal(int sig, siginfo_t *, void *) {
  int saved_errno = errno;
  console_suspend();
  raise_by_default(sig);
  // Going on (SIGCONT).
  catch_signal(sig, on_stop_signal, SA_RESTART);
  console_resume();
  errno = saved_errno;
}

void catch_signal(int sig, void (*handler)(int, siginfo_t *, void *),
                  int flags) {
  struct sigaction sa = {};
  sa.sa_sigaction = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | flags;  // no SA_RESTART: a key wait returns
  sigaction(sig, &sa, nullptr);
}

// A break key while the program's own handler is on its vector does not
// end the program.
bool break_kept_off(machine &m, int sig) {
  for (int i = 0; i < 2; i++)
    if (kBreaks[i].signal == sig)
      return get_vector(m, kBreaks[i].vector) != g_found_break[i];
  return false;
}

// The dispositions as they were found, then the signal's own default.
void dispositions_back(void) {
  int i = 0;
  for (int sig : kEndSignals)
    sigaction(sig, &g_found_end[i++], nullptr);
  i = 0;
  for (int sig : kFaultSignals)
    sigaction(sig, &g_found_fault[i++], nullptr);
  i = 0;
  for (int sig : kStopSignals)
    sigaction(sig, &g_found_stop[i++], nullptr);
}

[[noreturn]] void end_by(machine &m, int sig) {
  g_leaving = 1;
  drive_settle();
  idle_socket(m);
  pc::machine_close();
  console_restore();
  dispositions_back();
  fflush(stdout);
  raise_by_default(sig);
  _exit(128 + sig);
}

}  // namespace

void endings_setup(machine &m) {
  g_machine = &m;
  for (int i = 0; i < 2; i++)
    g_found_break[i] = get_vector(m, kBreaks[i].vector);
  int i = 0;
  for (int sig : kEndSignals) {
    sigaction(sig, nullptr, &g_found_end[i]);
    if (g_found_end[i++].sa_handler != SIG_IGN)  // nohup's, the shell's
      catch_signal(sig, on_end_signal, 0);
  }
  i = 0;
  for (int sig : kFaultSignals) {
    sigaction(sig, nullptr, &g_found_fault[i++]);
    catch_signal(sig, on_fault, SA_RESETHAND | SA_NODEFER);
  }
  i = 0;
  for (int sig : kStopSignals) {
    sigaction(sig, nullptr, &g_found_stop[i]);
    if (g_found_stop[i++].sa_handler != SIG_IGN)
      catch_signal(sig, on_stop_signal, SA_RESTART);
  }
}

void endings_check(machine &m) {
  int sig = g_signal;
  if (!sig || g_leaving)
    return;
  g_signal = 0;
  if (break_kept_off(m, sig))
    return;
  end_by(m, sig);
}

void endings_close(void) {
  g_leaving = 1;
  dispositions_back();
}

// The CPU may serve one more INT 21h after a stop was asked for: a signal
// that came before a call on the drive ends the machine before it, unless
// a change is under way; one that comes during the call waits for its end,
// and for the end of the change the call began.
void drive_call_begins(machine &m) {
  if (!drive_unsettled())
    endings_check(m);
  g_in_drive_call = 1;
}

void drive_call_ends(machine &m) {
  g_in_drive_call = 0;
  if (!drive_unsettled())
    endings_check(m);
}

void change_over(machine &m) {
  if (!drive_unsettled())
    return;
  drive_settle();
  if (g_signal)
    endings_check(m);
}

void endings_look(void) {
  if (g_machine)
    endings_check(*g_machine);
}

void input_ended(machine &m) {
  idle_socket(m);
  fprintf(stderr, "%s: standard input ended; the socket is left idle\n",
          m.program.c_str());
  m.status = 3;
  m.running = false;
  m.input_ended = true;
  uc_emu_stop(m.uc);
}

int final_status(machine &m) {
  return pc::machine_failed() && m.status != MACHINE_FAULT ? 2 : m.status;
}

}  // namespace dosm
