// The menu of avrprog: one key, one command, then "Press <ENTER>".
#include <stdio.h>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "frame/key_screen.h"
#include "support/keys.h"
#include "support/timing_test.h"

static const char banner[] =
    "------------------------------------------------\n"
    "-- ALL03 - AT90S8515 PROGRAMMING MODULE --------\n"
    "----------------------by Vuko - Ver 1.0---------\n"
    "\n";

static const char menu_lines[] =
    "    Menu:\n"
    "\n"
    "2 - Read flash file           4 - Read eeprom file\n"
    "3 - Save flash file           5 - Save eeprom file\n"
    "6 - Edit base address\n"
    "B - Blank check flash         Z - Blank check eeprom\n"
    "R - Read flash                O - Read eeprom\n"
    "P - Program flash             F - Program eeprom\n"
    "L - Read fuse & lock bits\n"
    "I - Write lock bits           X - Write fuse bits\n"
    "S - Read signature\n"
    "E - Erase\n"
    "K - Edit fuse and lock bits\n"
    "V - Verify flash              U - Verify eeprom\n"
    "Q - quit\n"
    "\n"
    "Enter command: ";

static const struct screen_key commands[] = {
    {'2', read_flash_buf_from_file, 0, 0},
    {'3', write_flash_buf_to_file, 0, 0},
    {'4', read_eeprom_buf_from_file, 0, 0},
    {'5', write_eeprom_buf_to_file, 0, 0},
    {'6', edit_base, 0, 0},
    {'B', blank_check, 0, 0},
    {'Z', blank_check_eeprom, 0, 0},
    {'R', read_flash, 0, 0},
    {'O', read_eeprom, 0, 0},
    {'P', write_flash, 0, 0},
    {'F', write_eeprom, 0, 0},
    {'V', verify_flash, 0, 0},
    {'U', verify_eeprom, 0, 0},
    {'L', read_lock_fuse, 0, 0},
    {'I', write_lock, 0, 0},
    {'X', write_fuse, 0, 0},
    {'S', read_signature, 0, 0},
    {'E', erase, 0, 0},
    {'K', edit_lock_fuse, 0, 0},
    {'{', test, 0, 0},
    {'}', dump, 0, 0},
    {0, 0, 0, 0},
};

void menu_loop(void) {
  static const struct key_screen menu = {banner,           0,        menu_lines,
                                         is_printable_key, commands, 1};
  run_key_screen(&menu);
}
