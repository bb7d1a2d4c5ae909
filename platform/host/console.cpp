// Console of the host build. On a terminal: no echo, no line editing, no
// signals from keys (Ctrl-C arrives as 3), Enter as 13, Backspace and DEL
// as 8, and the terminal's key sequences as DOS gives extended keys (0, then
// the scan code). Redirected input is passed on byte for byte.
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/host.h"
#include "platform/host/terminal_keys.h"
#include "platform/platform.h"
#include "sim/card.h"
#include "sim/events.h"

static bool g_tty_in, g_tty_out, g_saved;
static struct termios g_found;
static struct terminal_keys g_keys;

void terminal_setup(void) {
  setvbuf(stdout, nullptr, _IONBF, 0);  // every print goes out at once
  g_tty_in = isatty(STDIN_FILENO);
  g_tty_out = isatty(STDOUT_FILENO);
  g_saved = terminal_key_mode(&g_found);
}

void terminal_restore(void) {
  if (g_saved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_found);
    g_saved = false;
  }
}

static int next_byte(int wait_ms) {
  int c = stdin_byte(wait_ms, host_check_signals);
  if (c == -1)
    host_shutdown(3, "standard input ended; the socket is left idle");
  return c;
}

// Waiting for a key with a live socket would leave a chip powered while
// the user may pull it: the virtual card reports it as damage.
static void check_socket_dead(void) {
  sim::card *card = host_virtual_card();
  if (card && !card->socket_dead()) {
    char state[1024];
    card->describe(state, sizeof state);
    sim::report(sim::EV_DAMAGE, "socket live while waiting for a key:\n%s",
                state);
  }
}

int con_getch(void) {
  host_init();
  if (!g_keys.pending_count) {
    check_socket_dead();
    fflush(stdout);
  }
  if (!g_tty_in)
    return next_byte(-1);
  return terminal_key_byte(&g_keys, next_byte);
}

// A terminal's erase leaves the cursor where it was; the DOS console
// driver's puts it top left.
void con_cleared(void) {
  host_init();
  if (g_tty_out)
    fputs("\33[H", stdout);
}

void con_flush(void) { fflush(stdout); }
