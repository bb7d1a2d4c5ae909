// The machine's keyboard and screen on the Linux terminal: keys as a PC
// keyboard gives them to DOS, and redirected keys as the host build takes
// them, a line feed or CR LF one Enter (pc/terminal_keys.h).
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "pc/terminal_keys.h"
#include "tools/dosmachine/dos_machine.h"

namespace dosm {

namespace {

pc::terminal g_term;

// One byte of standard input; -1 at its end, -2 when wait_ms passed.
// A signal that ends the machine is acted on in the wait.
int read_byte(int wait_ms) { return pc::stdin_byte(wait_ms, endings_look); }

}  // namespace

void console_setup(void) { pc::terminal_open(&g_term); }
void console_restore(void) { pc::terminal_close(&g_term); }
void console_suspend(void) { pc::terminal_suspend(&g_term); }
void console_resume(void) { pc::terminal_resume(&g_term); }
int console_key(void) { return pc::terminal_key(&g_term, read_byte); }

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
  while (g_term.tty_out && size > 0) {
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
