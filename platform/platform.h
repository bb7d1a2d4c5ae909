// The machine services the programs rest on. Every build target implements
// all of them in its own folder under platform/; the program logic reaches
// the PC only through these calls.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include <stdint.h>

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

// A save of a file goes to a new file beside it, which takes its place only
// once every byte was written and the close succeeded. The name of that
// new file for name (false when there is none); then the new file put in
// name's place (false when it cannot be: the new file then stays).
bool plat_new_file_name(const char *name, char *new_name, unsigned size);
bool plat_replace_file(const char *new_name, const char *name);

// The level code that set_vcc, set_vhh and set_vop write, as the target's
// floating point computes it: each target picks one of the hardware
// layer's two, level_code_extended (the sum of the volts and 0.6 kept
// exact, as the 16-bit build's x87 unit did at its full precision) or
// level_code_rounded (the sum rounded to single precision before the
// division, as the 32-bit and host builds do). Only the one picked is
// linked.
int plat_level_code(float volts, double step);

// The calls from the platform up into the program: the level code above,
// and, where the platform ends the program on its own (a signal on the
// host), the idle socket first with the hardware layer's init_h.
int level_code_extended(float volts, double step);
int level_code_rounded(float volts, double step);
void init_h(void);

#endif
