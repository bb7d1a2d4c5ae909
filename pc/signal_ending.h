// The clean end on a signal, as both Linux hosts end a program: the
// signals that end a process (the break keys' among them), the faults and
// the stops, their handlers, and the points where a signal that arrived
// is acted on. Each host says what is its own (ending_host): how its
// socket is made idle, how its terminal is given back, how a stop is
// taken, and when a signal may act. A signal that ends the program does
// not end it in its handler: at the host's next safe point (signal_point)
// the socket is made idle, the machine's files completed (pc/machine.h),
// the terminal and the signal dispositions put back as they were found,
// and then the signal ends the process by its default action, as the
// sender expects. A fault (the program cannot go on) is acted on in its
// handler, the socket idled first. A write past the file-size limit fails
// (and is said as such) rather than ending the program.
#ifndef PC_SIGNAL_ENDING_H
#define PC_SIGNAL_ENDING_H

namespace pc {

// How a stop (Ctrl-Z, or a terminal read or mode change from the
// background) is taken.
enum stop_way {
  // At the next safe point: the socket made idle and the machine's files
  // written out, the terminal given back, then the stop; once the process
  // goes on, key mode again. The command under way has lost the socket
  // (socket_taken_by_stop).
  STOP_AT_SAFE_POINT,
  // In the handler, at once: the terminal given back for as long as the
  // stop lasts; the socket stays as the program has it.
  STOP_IN_HANDLER,
};

// What a host gives the clean end; the last three may be left null. Every
// member has an initializer, so that a designated initializer may name
// only those a host has.
struct ending_host {
  // The socket made idle, where the host ends a program on its own.
  void (*make_idle)(void) = nullptr;
  // The terminal as it was found.
  void (*console_close)(void) = nullptr;
  // Around a stop: the terminal's modes given back, and key mode again
  // when it goes on (safe in a handler for STOP_IN_HANDLER).
  void (*console_suspend)(void) = nullptr;
  void (*console_resume)(void) = nullptr;
  stop_way stops = STOP_AT_SAFE_POINT;
  // Called in the handler once a signal of ending_signals (or a fault's
  // sent from outside) is noted, so that the host comes to its next safe
  // point soon: only what is safe in a signal handler.
  void (*noted)(int sig) = nullptr;
  // A signal that does not end the program now after all (a break key
  // whose handler the program has set itself): it is let go.
  bool (*kept_off)(int sig) = nullptr;
  // What must be whole before the end, the socket idled after it.
  void (*settle)(void) = nullptr;
};

// The signals the programs end on cleanly (count in *count), and of them
// the break keys' (Ctrl-C, Ctrl-\ or Ctrl-Break).
const int *ending_signals(int *count);
const int *break_signals(int *count);
bool is_break_signal(int sig);

// The handlers set, the dispositions found kept; a signal found ignored
// (nohup, a background job) stays ignored. A write of the machine's
// outputs that a signal interrupts stops there when the signal ends the
// program (pc/machine_files.h). Before any file of the machine is made.
void signal_ending_setup(const ending_host &host);
// The program is ending, or has ended: no signal is acted on any more,
// and the dispositions are as they were found. Safe to call more than
// once.
void signal_ending_close(void);
// The break keys' signals ignored (break handling off), and caught again.
void breaks_ignored(bool ignored);

// A signal that ends the program has arrived, and is yet to be acted on.
bool signal_arrived(void);
// A safe point: a stop that waits (STOP_AT_SAFE_POINT) is taken; a signal
// that arrived ends the program now, cleanly (settle, socket idle, the
// machine's files closed, terminal and dispositions back), by its default
// action.
void signal_point(void);

// The end begins: true for the first caller only, which then puts things
// right; a signal that comes later is no longer acted on.
bool ending_begins(void);
bool ending_under_way(void);
// The signal that arrived and was not acted on, 0 for none.
int pending_signal(void);
// The signal's default action, now, also from its own handler.
void raise_by_default(int sig);

// The socket was idled for a stop during the command under way; a key
// the program takes ends that.
bool socket_taken_by_stop(void);
void socket_given_back(void);

}  // namespace pc

#endif
