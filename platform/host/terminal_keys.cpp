#include "platform/host/terminal_keys.h"

#include <string.h>
#include <unistd.h>

#include "platform/host/key_decode.h"

// Time a lone Esc is given before it is taken for the start of a sequence.
static const int ESC_WAIT_MS = 50;

bool terminal_key_mode(struct termios *found) {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, found) != 0)
    return false;
  struct termios raw = *found;
  raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

static void keep(struct terminal_keys *keys, int c) {
  keys->pending[keys->pending_count++] = (unsigned char)c;
}

// What follows ESC: the scan code, 0 for a sequence of no PC key (dropped),
// -1 for a lone Esc (an ordinary key right after it is kept), -3 at the end
// of input.
static int read_escape(struct terminal_keys *keys, byte_source next_byte) {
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
