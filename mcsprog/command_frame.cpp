// The frame of every chip command: the dialogue up to the activity line,
// programming mode, 12 V on EA/VPP where the command uses it, and the idle
// socket at the end, also after a time-out.
#include <stdio.h>

#include "all03/all03.h"
#include "mcsprog/mcsprog.h"
#include "support/keys.h"

static int with_12v(const struct chip_command *c) {
  return c->uses_12v && programming_voltage == 12;
}

int begin_chip_command(const struct chip_command *c) {
  if (c->timed && test_if_timer())
    return 0;
  clear_screen();
  printf("%s", c->title);
  printf("Insert AT89C5x and press <ENTER>\n");
  wait_enter();
  printf("%s", c->activity);
  chip_init();
  if (with_12v(c))
    set_nea_12v();
  return 1;
}

void end_chip_command(const struct chip_command *c) {
  if (with_12v(c))
    wr_vhh_pin(PIN_VPP, 0);
  init_h();
}
