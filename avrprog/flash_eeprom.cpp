// Flash and EEPROM commands (to be built): no command runs yet.
#include "avrprog/avrprog.h"

void write_flash(void) {}
void read_flash(void) {}
void blank_check(void) {}
void verify_flash(void) {}
void write_eeprom(void) {}
void read_eeprom(void) {}
void blank_check_eeprom(void) {}
void verify_eeprom(void) {}
