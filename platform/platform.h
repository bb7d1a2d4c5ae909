// The machine services the programs rest on. Every build target implements
// all of them in its own folder under platform/; the program logic reaches
// the PC only through these calls, and nothing here knows the program: what
// the platform needs of it is handed over at plat_start.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include <stdint.h>
#include <stdio.h>

// What a program tells its platform at start.
struct plat_program {
  const char *name;  // "avrprog" or "mcsprog", for the platform's messages
  // Leaves the socket idle. Where the platform ends the program on its own
  // (a signal on Linux, input that ran out), this runs first.
  void (*make_idle)(void);
  // The I/O ports the program can select for the card from this command
  // line: writes at most max of them, returns how many. A platform that must
  // ask for port access before the program runs (Linux) asks for these.
  int (*card_ports)(int argc, char *const *argv, uint16_t *ports, int max);
};

// The first call of main: sets up what the target needs (on Linux the
// settings, the card, the terminal and the signals; on DOS the console
// streams). A setting the platform cannot serve ends the program with
// status 2 before any port is touched. Paired with plat_exit.
void plat_start(int argc, char **argv, const struct plat_program *program);

// One byte out to / in from an x86 I/O port (OUT and IN instructions).
void port_out(uint16_t port, uint8_t value);
uint8_t port_in(uint16_t port);

// BIOS time-of-day count, INT 1Ah service 00h: CX high word, DX low word.
int32_t bios_ticks(void);

// One byte of console input without echo (DOS INT 21h service 07h/08h).
// An extended key arrives as two calls: 0, then its scan code.
int con_getch(void);

// Called by clear_screen right after "\33[2J" went out, for consoles whose
// erase leaves the cursor where it was.
void con_cleared(void);

// Makes console output still held in stream buffers visible.
void con_flush(void);

// Ctrl-C and Ctrl-Break stop ending the program / the saved handling is put
// back.
void break_disable(void);
void break_restore(void);

// Cost of one pass of the calibrated delay loop besides the call of dummy
// itself: an empty call on DOS; on a virtual clock it is what makes
// time pass.
void loop_unit(void);

// Ends the program with an exit status for DOS; puts back what the
// platform changed first.
void plat_exit(int status);

// True when, since the program last got a key, the platform took the
// socket away on its own: the process was stopped (Linux job control) and
// the socket made idle first. The command under way has lost the chip:
// its further port writes reach nothing until the next key, and it must
// stop and say so. Always false on DOS, which stops no program.
bool plat_socket_taken(void);

// What a name given for an image file names.
enum plat_file_kind {
  PLAT_FILE_NONE,     // nothing yet
  PLAT_FILE_REGULAR,  // a file
  // A device a user names on purpose, read and written in place: the null
  // device, and on Linux /dev/full.
  PLAT_FILE_DEVICE,
  // Anything else (a directory, a FIFO, another device): refused, so that
  // nothing blocks in opening it and nothing takes its place.
  PLAT_FILE_OTHER
};
int plat_file_kind(const char *name);

// An image file opened as the C library's fopen does, and a file removed
// as its remove does.
FILE *plat_fopen(const char *name, const char *mode);
bool plat_remove(const char *name);

// A save of a file goes to a new file beside it, which takes its place only
// once every byte was written and the close succeeded. The name of that
// new file for name (false when there is none); then the new file put in
// name's place (false when it cannot be: the new file then stays).
bool plat_new_file_name(const char *name, char *new_name, unsigned size);
bool plat_replace_file(const char *new_name, const char *name);

// How the target's floating point forms the sum of a voltage and 0.6 V
// that the supply level codes are computed from: rounded to single
// precision (the 32-bit and host builds), or kept exact, as the 16-bit
// build's x87 unit did at its full precision.
enum plat_sum { PLAT_SUM_ROUNDED, PLAT_SUM_EXTENDED };
enum plat_sum plat_level_sum(void);

#endif
