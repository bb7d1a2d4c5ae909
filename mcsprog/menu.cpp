// The menu of mcsprog: one key, one command, then "Press <ENTER>".
#include <stdio.h>

#include "all03/all03.h"
#include "frame/key_screen.h"
#include "mcsprog/mcsprog.h"
#include "support/keys.h"
#include "support/timing_test.h"

static const char banner[] =
    "------------------------------------------\n"
    "-- ALL03 - AT89C5x PROGRAMMING MODULE ----\n"
    "---------------------V 1.0----by Vuko-----\n"
    "\n";

static const char menu_lines[] =
    "\n"
    "    Menu:\n"
    "2 - Read file\n"
    "3 - Save file\n"
    "6 - Edit base address\n"
    "B - Blank check\n"
    "R - Read flash\n"
    "P - Program flash\n"
    "I - Write lock bits\n"
    "S - Read signature\n"
    "E - Erase\n"
    "K - Edit lock bits\n"
    "V - Verify flash\n"
    "T - Change model\n"
    "\n"
    "Q - Quit\n"
    "\n"
    "Enter command: ";

static const struct screen_key commands[] = {
    {'2', read_flash_buf_from_file, 0, 0},
    {'3', write_flash_buf_to_file, 0, 0},
    {'6', edit_base, 0, 0},
    {'B', blank_check, 0, 0},
    {'R', read, 0, 0},
    {'P', write, 0, 0},
    {'I', write_lock_bits, 0, 0},
    {'S', read_signature, 0, 0},
    {'E', erase, 0, 0},
    {'K', edit_lock_bits, 0, 0},
    {'V', verify, 0, 0},
    {'T', edit_model_and_voltage, 0, 0},
    {'{', test, 0, 0},
    {'}', dump, 0, 0},
    {0, 0, 0, 0},
};

// The settings line stands under the banner.
void menu_loop(void) {
  static const struct key_screen menu = {
      banner, print_settings_line, menu_lines, is_printable_key, commands, 1};
  run_key_screen(&menu);
}
