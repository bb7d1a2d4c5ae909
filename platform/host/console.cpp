// Console of the host build: keys from the terminal as DOS gives them
// (pc/terminal_keys.h), redirected input byte for byte but for its line
// ends, and unbuffered output.
#include <stdio.h>

#include "pc/machine.h"
#include "pc/signal_ending.h"
#include "pc/terminal_keys.h"
#include "platform/host/host.h"
#include "platform/platform.h"

static pc::terminal g_term;

void console_open(void) {
  setvbuf(stdout, nullptr, _IONBF, 0);  // every print goes out at once
  pc::terminal_open(&g_term);
}

void console_close(void) { pc::terminal_close(&g_term); }
void console_suspend(void) { pc::terminal_suspend(&g_term); }
void console_resume(void) { pc::terminal_resume(&g_term); }

static int next_byte(int wait_ms) {
  int c = pc::stdin_byte(wait_ms, pc::signal_point);
  if (c == -1)
    host_shutdown(3, "standard input ended; the socket is left idle");
  return c;
}

// A key ends whatever a stop cut short: from now on the program drives
// the socket again.
int con_getch(void) {
  if (!g_term.keys.pending_count) {
    pc::machine_key_wait();
    fflush(stdout);
  }
  int c = pc::terminal_key(&g_term, next_byte);
  host_key_taken();
  return c;
}

// A terminal's erase leaves the cursor where it was; the DOS console
// driver's puts it top left.
void con_cleared(void) {
  if (g_term.tty_out)
    fputs("\33[H", stdout);
}

void con_flush(void) { fflush(stdout); }
