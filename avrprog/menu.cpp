// The menu of avrprog: one key, one command, then "Press <ENTER>".
#include <stdio.h>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "support/all03ft.h"
#include "support/keys.h"

static const char *const menu_lines[] = {
    "------------------------------------------------\n",
    "-- ALL03 - AT90S8515 PROGRAMMING MODULE --------\n",
    "----------------------by Vuko - Ver 1.0---------\n",
    "\n",
    "    Menu:\n",
    "\n",
    "2 - Read flash file           4 - Read eeprom file\n",
    "3 - Save flash file           5 - Save eeprom file\n",
    "6 - Edit base address\n",
    "B - Blank check flash         Z - Blank check eeprom\n",
    "R - Read flash                O - Read eeprom\n",
    "P - Program flash             F - Program eeprom\n",
    "L - Read fuse & lock bits\n",
    "I - Write lock bits           X - Write fuse bits\n",
    "S - Read signature\n",
    "E - Erase\n",
    "K - Edit fuse and lock bits\n",
    "V - Verify flash              U - Verify eeprom\n",
    "Q - quit\n",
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
    {'4', read_eeprom_buf_from_file},
    {'5', write_eeprom_buf_to_file},
    {'6', edit_base},
    {'B', blank_check},
    {'Z', blank_check_eeprom},
    {'R', read_flash},
    {'O', read_eeprom},
    {'P', write_flash},
    {'F', write_eeprom},
    {'V', verify_flash},
    {'U', verify_eeprom},
    {'L', read_lock_fuse},
    {'I', write_lock},
    {'X', write_fuse},
    {'S', read_signature},
    {'E', erase},
    {'K', edit_lock_fuse},
    {'{', test},
    {'}', dump},
};

void menu_loop(void) {
  for (;;) {
    clear_screen();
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
