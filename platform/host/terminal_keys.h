// Keys from a Linux terminal the way DOS gives them: no echo, no line
// editing, no signals from keys (Ctrl-C arrives as 3), Enter as 13,
// Backspace and DEL as 8, and the terminal's key sequences as extended keys
// (0, then the PC scan code). Shared by the host build and the emulated DOS
// machine.
#ifndef PLATFORM_HOST_TERMINAL_KEYS_H
#define PLATFORM_HOST_TERMINAL_KEYS_H

#include <termios.h>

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

// Puts the terminal on standard input into key mode; false (and nothing
// changed) when it is no terminal. found receives the modes to restore.
bool terminal_key_mode(struct termios *found);

// The next key byte of a terminal, or -1 when input has ended.
int terminal_key_byte(struct terminal_keys *keys, byte_source next_byte);

#endif
