// Console primitives: the screen is steered with the ANSI sequences that an
// ANSI console driver interprets, keys come from the console without echo.
#include "support/keys.h"

#include <stdio.h>

#include "platform/platform.h"
#include "support/console_switches.h"

void clear_screen(void) {
  printf("\33[2J");
  con_cleared();
}

int key_get(void) {
  int c = con_getch();
  if (c == 0)
    return KEY_EXT + con_getch();
  return c;
}

int wait_enter(void) {
  while (key_get() != KEY_ENTER) {
  }
  return KEY_ENTER;
}

int wait_esc(void) {
  while (key_get() != KEY_ESC) {
  }
  return KEY_ESC;
}

void set_xy_pos(int x, int y) { printf("\33[%d;%dH", y, x); }

int is_printable_key(int key) { return key >= 32 && key <= 126; }

int is_letter_or_digit(int key) {
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
         (key >= 'a' && key <= 'z');
}

int get_command_key(int (*echoed)(int key)) {
  flush_out();
  int key = key_get();
  if (echoed(key))
    printf("%c\n", key);
  if (key >= 'a' && key <= 'z')
    key -= 'a' - 'A';
  return key;
}
