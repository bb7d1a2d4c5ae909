// The key screens' loop: a key that is in no table only redraws.
#include "frame/key_screen.h"

#include <stdio.h>

#include "support/keys.h"

static void draw(const struct key_screen *s) {
  clear_screen();
  printf("%s", s->heading);
  if (s->show)
    s->show();
  printf("%s", s->lines);
}

void run_key_screen(const struct key_screen *s) {
  for (;;) {
    draw(s);
    int key = get_command_key(s->echoed);
    if (key == 'Q')
      return;
    for (const struct screen_key *k = s->keys; k->key; k++) {
      if (k->key != key)
        continue;
      if (k->run)
        k->run();
      else
        *k->flag = k->value;
    }
    if (s->ask_enter) {
      printf("Press <ENTER>\n");
      wait_enter();
    }
  }
}
