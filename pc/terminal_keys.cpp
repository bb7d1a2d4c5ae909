// Terminal key sequences and modes: the bytes of a terminal turned into
// the key bytes DOS service 08h gives.
#include "pc/terminal_keys.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "pc/key_decode.h"

namespace pc {
namespace {

// Time a lone Esc is given before it is taken for the start of a sequence.
const int ESC_WAIT_MS = 50;

// Time a blocked read sleeps before it runs look again: something that lands
// between a look and the read is not left waiting for the next key.
const int LOOK_EVERY_MS = 100;

}  // namespace

int stdin_byte(int wait_ms, void (*look)(void)) {
  for (;;) {
    if (look)
      look();
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int slice =
        (wait_ms >= 0 && wait_ms < LOOK_EVERY_MS) ? wait_ms : LOOK_EVERY_MS;
    int r = poll(&p, 1, slice);
    if (r == 0) {
      if (wait_ms < 0)
        continue;
      wait_ms -= slice;
      if (wait_ms <= 0)
        return -2;
      continue;
    }
    if (r < 0 && errno == EINTR)
      continue;
    unsigned char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1)
      return c;
    if (n < 0 && errno == EINTR)
      continue;
    return -1;
  }
}

namespace {

void keep(struct terminal_keys *keys, int c) {
  keys->pending[keys->pending_count++] = (unsigned char)c;
}

// What follows ESC: the scan code, 0 for a sequence of no PC key (dropped),
// -1 for a lone Esc (an ordinary key right after it is kept), -3 at the end
// of input.
int read_escape(struct terminal_keys *keys, byte_source next_byte) {
  char seq[24];
  size_t len = 0;
  for (;;) {
    int c = next_byte(ESC_WAIT_MS);
    if (c == -1)
      return -3;
    if (c == -2)
      break;
    seq[len++] = (char)c;
    int scan = decode_escape(seq, len);
    if (scan > 0)
      return scan;
    if (scan == 0) {
      if (len == 1) {
        keep(keys, c);
        return -1;
      }
      return 0;
    }
    if (len == sizeof seq)
      return 0;
  }
  return len == 0 ? -1 : 0;
}

}  // namespace

int terminal_key_byte(struct terminal_keys *keys, byte_source next_byte) {
  if (keys->pending_count) {
    int c = keys->pending[0];
    memmove(keys->pending, keys->pending + 1, (size_t)--keys->pending_count);
    return c;
  }
  for (;;) {
    int c = next_byte(-1);
    if (c < 0)
      return -1;
    if (c == 127 || c == 8)
      return 8;
    if (c == '\n')
      return 13;
    if (c != 27)
      return c;
    int scan = read_escape(keys, next_byte);
    if (scan == -3)
      return -1;
    if (scan < 0)
      return 27;
    if (scan > 0) {
      keep(keys, scan);
      return 0;
    }
  }
}

// Key mode: no echo, no line editing, no signals from keys, no CR/LF
// translation, no flow control; one byte is a read.
static bool key_mode(struct termios *found) {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, found) != 0)
    return false;
  struct termios raw = *found;
  raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void terminal_open(struct terminal *t) {
  t->tty_in = isatty(STDIN_FILENO);
  t->tty_out = isatty(STDOUT_FILENO);
  t->saved = key_mode(&t->found);
  t->keys.pending_count = 0;
  t->after_cr = false;
}

void terminal_close(struct terminal *t) {
  if (t->saved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &t->found);
    t->saved = false;
  }
}

static bool in_foreground(void) { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

void terminal_suspend(struct terminal *t) {
  if (t->saved && in_foreground())
    terminal_close(t);
  t->saved = false;
}

void terminal_resume(struct terminal *t) {
  if (t->tty_in && in_foreground())
    t->saved = key_mode(&t->found);
}

// A line feed is Enter; one after a CR was that CR's.
static int redirected_key(struct terminal *t, byte_source next_byte) {
  for (;;) {
    int c = next_byte(-1);
    bool was_cr = t->after_cr;
    t->after_cr = c == '\r';
    if (c != '\n')
      return c;
    if (!was_cr)
      return '\r';
  }
}

int terminal_key(struct terminal *t, byte_source next_byte) {
  if (!t->tty_in)
    return redirected_key(t, next_byte);
  return terminal_key_byte(&t->keys, next_byte);
}

}  // namespace pc
