// The machine's keyboard and screen on the Linux terminal. On a terminal:
// no echo, no line editing, no signals from keys (Ctrl-C reaches DOS as 3),
// Enter as 13, Backspace and DEL as 8, and the terminal's key sequences as
// a PC keyboard gives extended keys (0, then the scan code). Redirected
// input is passed on byte for byte.
#include <errno.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/terminal_keys.h"
#include "tools/dosmachine/dos_machine.h"

namespace dosm {

namespace {

bool g_tty_in, g_tty_out, g_saved;
struct termios g_found;
struct terminal_keys g_keys;

// One byte of standard input; -1 at its end, -2 when wait_ms passed.
int read_byte(int wait_ms) { return stdin_byte(wait_ms, nullptr); }

}  // namespace

void console_setup(void) {
  g_tty_in = isatty(STDIN_FILENO);
  g_tty_out = isatty(STDOUT_FILENO);
  g_saved = terminal_key_mode(&g_found);
}

void console_restore(void) {
  if (g_saved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_found);
    g_saved = false;
  }
}

int console_key(void) {
  if (!g_tty_in)
    return read_byte(-1);
  return terminal_key_byte(&g_keys, read_byte);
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
