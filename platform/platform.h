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

// Ctrl-C and Ctrl-Break stop ending the program, and on DOS a disk error
// fails the DOS call instead of asking the user / the saved handling is
// put back.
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

// An image file opened for reading as the C library's fopen opens it.
FILE *plat_fopen(const char *name, const char *mode);

// A save of an image: the whole content to the file that name names, and
// no other file changed. An existing file stays whole until its new content
// is complete and closed: that goes to a file of a name that did not exist
// before, beside it, which then takes its name. Where that way cannot be
// taken (no room for a second copy, no directory entry for it, a file with
// other names linked to it) and the file can be opened for writing, its
// new content is written over it in place, once it is known to fit.
enum plat_save_result {
  PLAT_SAVED,         // every byte is in the file
  PLAT_SAVE_NO_FILE,  // the file cannot be opened or made for writing
  PLAT_SAVE_CUT,      // written in place and cut short: written bytes of
                      // the new content are in the file
  PLAT_SAVE_KEPT,     // the new content was not written whole: the file is
                      // as it was (or, when there was none, there is none)
  PLAT_SAVE_NO_ROOM,  // the same, for want of room on the disk
  // The new content could not take the name, nor the old file take it
  // back: the old file is whole under the name in other.
  PLAT_SAVE_MOVED
};
enum { PLAT_OTHER_SIZE = 300 };
struct plat_save {
  unsigned written;  // PLAT_SAVED, PLAT_SAVE_CUT: the bytes in the file
  bool existed;      // the name named a file before
  // A file of the save's own that could not be removed again, or "";
  // with PLAT_SAVE_MOVED the old file's other name.
  char other[PLAT_OTHER_SIZE];
};
// What a save writes: size bytes, handed out in pieces. piece copies up to
// room bytes of the content from offset at into to and returns how many,
// at least 1. The save asks for them in order from 0, never past size
// (at + room <= size), and from 0 again when it starts over another way.
struct plat_content {
  unsigned long size;
  unsigned (*piece)(const void *ctx, unsigned long at, char *to, unsigned room);
  const void *ctx;
};
int plat_save_file(const char *name, const struct plat_content *content,
                   struct plat_save *out);

// Whether the console shows each byte 80h to FFh as one character, that
// of its code page, so that a file name may hold such bytes as the system
// takes them: true on DOS; false on Linux, where a terminal's character
// may be several bytes.
bool plat_code_page_names(void);

// How the target's floating point forms the sum of a voltage and 0.6 V
// that the supply level codes are computed from: rounded to single
// precision (the 32-bit and host builds), or kept exact, as the 16-bit
// build's x87 unit did at its full precision.
enum plat_sum { PLAT_SUM_ROUNDED, PLAT_SUM_EXTENDED };
enum plat_sum plat_level_sum(void);

// How the target ends the lines of the text files the programs write
// (Intel HEX and S-records): "\r\n" on DOS, "\n" on Linux.
const char *plat_line_end(void);

#endif
