// The machine's keyboard and screen on the Linux terminal: keys as a PC
// keyboard gives them to DOS, and redirected keys as the host build takes
// them, a line feed or CR LF one Enter (pc/terminal_keys.h).
#include <errno.h>
#include <unistd.h>

#include "pc/terminal_keys.h"
#include "tools/dosmachine/board/board.h"

namespace dosm {

namespace {

pc::terminal g_term;
void (*g_look)(void);

// One byte of standard input; -1 at its end, -2 when wait_ms passed.
// A signal that ends the machine is acted on in the wait.
int read_byte(int wait_ms) { return pc::stdin_byte(wait_ms, g_look); }

}  // namespace

void console_setup(void (*look)(void)) {
  g_look = look;
  pc::terminal_open(&g_term);
}
void console_restore(void) { pc::terminal_close(&g_term); }
void console_suspend(void) { pc::terminal_suspend(&g_term); }
void console_resume(void) { pc::terminal_resume(&g_term); }
int console_key(void) { return pc::terminal_key(&g_term, read_byte); }

namespace {

// Where the screen is in an escape sequence. The program's output may come
// a byte per write: what a sequence had so far is kept between writes.
enum escape_state { IN_TEXT, AFTER_ESC, IN_CSI };

struct console_out {
  escape_state state = IN_TEXT;
  char params[8];  // of the sequence under way; more do not fit a clear
  size_t params_len = 0;
};

console_out g_out;

void write_all(const char *data, size_t size) {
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

// One byte of output taken: true when it ended "\33[2J".
bool ends_clear(console_out *o, unsigned char c) {
  switch (o->state) {
    case IN_TEXT:
      if (c == 0x1B)
        o->state = AFTER_ESC;
      return false;
    case AFTER_ESC:
      o->state = c == '[' ? IN_CSI : IN_TEXT;
      o->params_len = 0;
      return false;
    case IN_CSI:
      // As a VT terminal parses it: parameter and intermediate bytes, a
      // final byte, a control executed in between, ESC starting anew.
      if (c >= 0x20 && c <= 0x3F) {
        if (o->params_len < sizeof o->params)
          o->params[o->params_len] = (char)c;
        o->params_len++;
        return false;
      }
      if (c == 0x1B)
        o->state = AFTER_ESC;
      if (c < 0x40 || c > 0x7E)
        return false;
      o->state = IN_TEXT;
      return c == 'J' && o->params_len == 1 && o->params[0] == '2';
  }
  return false;
}

}  // namespace

// ANSI.SYS homes the cursor on "\33[2J"; a terminal leaves it where it
// was, so the machine homes it after each clear, however the program's
// writes cut the sequence.
void console_write(const char *data, size_t size) {
  if (!g_term.tty_out)
    return write_all(data, size);
  size_t from = 0;
  for (size_t i = 0; i < size; i++) {
    if (!ends_clear(&g_out, (unsigned char)data[i]))
      continue;
    write_all(data + from, i + 1 - from);
    write_all("\33[H", 3);
    from = i + 1;
  }
  write_all(data + from, size - from);
}

}  // namespace dosm
