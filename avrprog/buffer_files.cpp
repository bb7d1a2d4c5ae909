// Menu keys 2 to 5: images to and from files (to be built).
#include "avrprog/avrprog.h"

void read_flash_buf_from_file(void) {}
void write_flash_buf_to_file(void) {}
void read_eeprom_buf_from_file(void) {}
void write_eeprom_buf_to_file(void) {}
