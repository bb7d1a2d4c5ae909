// Keys from a Linux terminal the way DOS gives them: no echo, no line
// editing, no signals from keys (Ctrl-C arrives as 3), Enter as 13,
// Backspace and DEL as 8, and the terminal's key sequences as extended keys
// (0, then the PC scan code). Keys from a file or a pipe byte for byte but
// for their line ends: a line feed is Enter too, and CR LF one Enter, so
// that a text file of keys works as typed. The keyboard of both Linux hosts
// of the programs (the host build and the emulated DOS machine).
#ifndef PC_TERMINAL_KEYS_H
#define PC_TERMINAL_KEYS_H

#include <termios.h>

namespace pc {

// One byte of input: 0 to 255, -1 when input has ended, -2 when wait_ms
// (>= 0) passed without one; wait_ms < 0 waits as long as it takes.
typedef int (*byte_source)(int wait_ms);

// One byte of standard input as byte_source gives it. look, when not null,
// runs before every wait and at least every 100 ms while one lasts (the host
// looks for SIGTERM and SIGHUP there).
int stdin_byte(int wait_ms, void (*look)(void));

struct terminal_keys {
  unsigned char pending[4];  // bytes read ahead: a scan code, a kept key
  int pending_count;
};

// The next key byte of a terminal, or -1 when input has ended.
int terminal_key_byte(struct terminal_keys *keys, byte_source next_byte);

// Standard input and output as the program's console.
struct terminal {
  bool tty_in;   // keys come from a terminal, in key mode while open
  bool tty_out;  // the screen is a terminal
  bool saved;    // found holds the modes to put back
  struct termios found;
  struct terminal_keys keys;
  bool after_cr;  // redirected keys: the last byte was a CR
};

// Puts a terminal on standard input into key mode; redirected input is
// left as it is.
void terminal_open(struct terminal *t);
// The terminal modes as they were found.
void terminal_close(struct terminal *t);
// Before the process stops: the modes as they were found, where the
// process has the terminal (in the background the shell has it, with its
// own modes). When it goes on, key mode again where it has the terminal;
// keys read ahead are kept.
void terminal_suspend(struct terminal *t);
void terminal_resume(struct terminal *t);
// The next key byte: decoded from a terminal, byte for byte but for the
// line ends from anything else; -1 when input has ended.
int terminal_key(struct terminal *t, byte_source next_byte);

}  // namespace pc

#endif
