// The ways the machine ends a program on its own, each as the host build
// ends: a signal that ends a process and the end of its input. A signal
// ends the machine cleanly as pc/signal_ending.h ends a program, with what
// is the machine's: the socket made idle by idle_socket.cpp, the console
// given back by board/console.cpp, and the points where it may act. It is
// acted on when the CPU has stopped (the handler stops it), or in a key
// wait; a fault of the machine itself at once. SIGINT and SIGQUIT are
// Ctrl-C and Ctrl-Break: while the program's own handler is on INT 23h
// (INT 1Bh) they are let go, as the host build ignores them while its
// break keys are off. While a change of the program's files is under way
// (a save between its first and its last DOS call) a signal waits for its
// end, as the host build finishes a save before it ends: the program runs
// on to its next call that is no DOS call on the drive, where the folder
// takes the change, and the machine ends there. A fault of the machine,
// and SIGKILL, end it where it is: the folder then holds what it held at
// the end of the last change (drive/store.cpp). The input's end gives
// status 3.
//
// A stop (Ctrl-Z, SIGTTIN, SIGTTOU) gives the terminal back while the
// machine is stopped and takes key mode again when it goes on. Unlike the
// host build's, the socket stays as the DOS program has it: the program
// cannot be told that it lost the chip, and on the machine's virtual clock
// no time passes for the chip while the machine is stopped.
#include <signal.h>
#include <stdio.h>

#include "pc/machine.h"
#include "pc/signal_ending.h"
#include "platform/dos/dos_services.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/drive/drive.h"
#include "tools/dosmachine/product/product.h"

namespace dosm {

namespace {

// The break keys' signals and the vectors of their handlers.
const struct {
  int signal;
  uint8_t vector;
} kBreaks[] = {{SIGINT, DOS_BREAK_INT}, {SIGQUIT, BIOS_BREAK_INT}};
enum { BREAKS = sizeof kBreaks / sizeof kBreaks[0] };

machine *g_machine;
uint32_t g_found_break[BREAKS];  // the vectors as the program found them
volatile sig_atomic_t g_in_drive_call;

// In the handler: the CPU stops, so that the machine acts on the signal,
// unless a change of the program's files is under way.
void stop_cpu(int sig) {
  if (!pc::is_break_signal(sig) && g_machine->uc && !drive_unsettled() &&
      !g_in_drive_call)
    uc_emu_stop(g_machine->uc);
}

// A break key while the program's own handler is on its vector does not
// end the program.
bool break_kept_off(int sig) {
  for (int i = 0; i < BREAKS; i++)
    if (kBreaks[i].signal == sig)
      return get_vector(*g_machine, kBreaks[i].vector) != g_found_break[i];
  return false;
}

void make_idle(void) { idle_socket(*g_machine); }

}  // namespace

void endings_setup(machine &m) {
  g_machine = &m;
  for (int i = 0; i < BREAKS; i++)
    g_found_break[i] = get_vector(m, kBreaks[i].vector);
  static const pc::ending_host host = {.make_idle = make_idle,
                                       .console_close = console_restore,
                                       .console_suspend = console_suspend,
                                       .console_resume = console_resume,
                                       .stops = pc::STOP_IN_HANDLER,
                                       .noted = stop_cpu,
                                       .kept_off = break_kept_off,
                                       .settle = drive_settle};
  pc::signal_ending_setup(host);
}

// The CPU may serve one more INT 21h after a stop was asked for: a signal
// that came before a call on the drive ends the machine before it, unless
// a change is under way; one that comes during the call waits for its end,
// and for the end of the change the call began.
void drive_call_begins(void) {
  if (!drive_unsettled())
    pc::signal_point();
  g_in_drive_call = 1;
}

void drive_call_ends(void) {
  g_in_drive_call = 0;
  if (!drive_unsettled())
    pc::signal_point();
}

void change_over(void) {
  if (!drive_unsettled())
    return;
  drive_settle();
  pc::signal_point();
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
