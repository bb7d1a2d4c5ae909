// The menu of mcsprog: one key, one command, then "Press <ENTER>".
#include <stdio.h>

#include "all03/all03.h"
#include "mcsprog/mcsprog.h"
#include "support/all03ft.h"
#include "support/keys.h"

static const char *const banner_lines[] = {
    "------------------------------------------\n",
    "-- ALL03 - AT89C5x PROGRAMMING MODULE ----\n",
    "---------------------V 1.0----by Vuko-----\n",
    "\n",
};

static const char *const menu_lines[] = {
    "\n",
    "    Menu:\n",
    "2 - Read file\n",
    "3 - Save file\n",
    "6 - Edit base address\n",
    "B - Blank check\n",
    "R - Read flash\n",
    "P - Program flash\n",
    "I - Write lock bits\n",
    "S - Read signature\n",
    "E - Erase\n",
    "K - Edit lock bits\n",
    "V - Verify flash\n",
    "T - Change model\n",
    "\n",
    "Q - Quit\n",
    "\n",
    "Enter command: ",
};

struct menu_command {
  int key;
  void (*run)(void);
};

static const struct menu_command commands[] = {
    {'2', read_flash_buf_from_file},
    {'3', write_flash_buf_to_file},
    {'6', edit_base},
    {'B', blank_check},
    {'R', read},
    {'P', write},
    {'I', write_lock_bits},
    {'S', read_signature},
    {'E', erase},
    {'K', edit_lock_bits},
    {'V', verify},
    {'T', edit_model_and_voltage},
    {'{', test},
    {'}', dump},
};

void menu_loop(void) {
  for (;;) {
    clear_screen();
    print_lines(banner_lines, sizeof banner_lines / sizeof banner_lines[0]);
    print_settings_line();
    print_lines(menu_lines, sizeof menu_lines / sizeof menu_lines[0]);
    int key = get_command_key(is_printable_key);
    if (key == 'Q')
      return;
    for (unsigned i = 0; i < sizeof commands / sizeof commands[0]; i++)
      if (commands[i].key == key)
        commands[i].run();
    printf("Press <ENTER>\n");
    wait_enter();
  }
}
