// Inside the host (Linux) platform: the program it serves, the console
// and the ways out. The PC around the program (settings, card, clock,
// trace) is pc/machine.h.
#ifndef PLATFORM_HOST_HOST_H
#define PLATFORM_HOST_HOST_H

// The program's name, for its messages and the machine's.
const char *host_program_name(void);
// The socket left idle by the program's own routine, where the platform
// ends the program on its own.
void host_make_idle(void);

// The terminal as the program's console, and back as it was found.
void console_open(void);
void console_close(void);
// Around a stop: the terminal's modes given back (when the program has the
// terminal), and key mode again when it goes on.
void console_suspend(void);
void console_resume(void);

// The clean end on a signal (pc/signal_ending.h) with this build's socket
// and terminal, and the end by exit. A signal is acted on at
// pc::signal_point, which the port accesses, the delay loop's passes and
// the key waits call.
void endings_setup(void);

// The socket was idled for a stop during the command under way: its port
// writes are dropped until the program gets its next key, which
// host_key_taken tells.
bool host_socket_taken(void);
void host_key_taken(void);

// Ends the program from anywhere: socket idle, chip state kept, terminal and
// signals restored, why on standard error (when given), then the status.
[[noreturn]] void host_shutdown(int status, const char *why);

#endif
