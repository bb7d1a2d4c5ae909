// Inside the host (Linux) platform: the start-up, the console, the signals
// and the ways out. The virtual machine itself (settings, card, chip,
// clock, trace) is sim/machine.h.
#ifndef PLATFORM_HOST_HOST_H
#define PLATFORM_HOST_HOST_H

// The program's name, for its messages and the virtual machine's.
extern const char host_program_name[];

// The terminal as the program's console, and back as it was found.
void console_open(void);
void console_close(void);

// The signals that end the program cleanly, and back as they were found.
void signals_setup(void);
void signals_restore(void);
// A signal that ends the program, once it arrived, is acted on here: socket
// idle, chip state kept, terminal and signals restored, then the signal
// ends the program.
void host_check_signals(void);

// Ends the program from anywhere: socket idle, chip state kept, terminal and
// signals restored, why on standard error (when given), then the status.
[[noreturn]] void host_shutdown(int status, const char *why);

#endif
