// The machine's keyboard and screen on the Linux terminal. On a terminal:
// no echo, no line editing, no signals from keys (Ctrl-C reaches DOS as 3),
// Enter as 13, Backspace and DEL as 8, and the terminal's key sequences as
// a PC keyboard gives extended keys (0, then the scan code). Redirected
// input is passed on byte for byte.
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/key_decode.h"
#include "tools/dosmachine/dos_machine.h"

namespace dosm {

namespace {

const int ESC_WAIT_MS = 50;  // a lone Esc is given this long
bool g_tty_in, g_tty_out, g_saved;
struct termios g_found;
unsigned char g_pending[4];
int g_pending_count;

// One byte of standard input; -1 at its end, -2 when wait_ms passed.
int read_byte(int wait_ms) {
  for (;;) {
    if (wait_ms >= 0) {
      struct pollfd p = {STDIN_FILENO, POLLIN, 0};
      int r = poll(&p, 1, wait_ms);
      if (r == 0)
        return -2;
      if (r < 0 && errno == EINTR)
        continue;
    }
    unsigned char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1)
      return c;
    if (n < 0 && errno == EINTR)
      continue;
    return -1;
  }
}

void keep(int c) { g_pending[g_pending_count++] = (unsigned char)c; }

// What follows ESC: the scan code, 0 for no PC key, -1 for a lone Esc.
int read_escape(void) {
  char seq[24];
  size_t len = 0;
  for (;;) {
    int c = read_byte(ESC_WAIT_MS);
    if (c < 0)
      break;
    seq[len++] = (char)c;
    int scan = decode_escape(seq, len);
    if (scan > 0)
      return scan;
    if (scan == 0) {
      if (len == 1) {  // ESC and an ordinary key: keep the key
        keep(c);
        return -1;
      }
      return 0;
    }
    if (len == sizeof seq)
      return 0;
  }
  return len == 0 ? -1 : 0;
}

int terminal_key(void) {
  for (;;) {
    int c = read_byte(-1);
    if (c < 0)
      return -1;
    if (c == 127 || c == 8)
      return 8;
    if (c == '\n')
      return 13;
    if (c != 27)
      return c;
    int scan = read_escape();
    if (scan < 0)
      return 27;
    if (scan > 0) {
      keep(scan);
      return 0;
    }
  }
}

}  // namespace

void console_setup(void) {
  g_tty_in = isatty(STDIN_FILENO);
  g_tty_out = isatty(STDOUT_FILENO);
  if (g_tty_in && tcgetattr(STDIN_FILENO, &g_found) == 0) {
    struct termios raw = g_found;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
      g_saved = true;
  }
}

void console_restore(void) {
  if (g_saved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_found);
    g_saved = false;
  }
}

int console_key(void) {
  if (g_pending_count) {
    int c = g_pending[0];
    memmove(g_pending, g_pending + 1, (size_t)--g_pending_count);
    return c;
  }
  if (!g_tty_in)
    return read_byte(-1);
  return terminal_key();
}

static void write_all(const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    data += n;
    size -= (size_t)n;
  }
}

// ANSI.SYS homes the cursor on "\33[2J"; a terminal leaves it where it was.
void console_write(const char *data, size_t size) {
  while (g_tty_out && size > 0) {
    const char *clear = (const char *)memmem(data, size, "\33[2J", 4);
    if (!clear)
      break;
    size_t upto = (size_t)(clear - data) + 4;
    write_all(data, upto);
    write_all("\33[H", 3);
    data += upto;
    size -= upto;
  }
  write_all(data, size);
}

}  // namespace dosm
