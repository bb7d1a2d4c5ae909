// The module's state: memory images, signature, fuse and lock values and the
// two image file names. Static for the whole run; nothing is saved.
#include <string.h>

#include "avrprog/avrprog.h"

uint16_t flash[FLASH_WORDS];
uint8_t eeprom[EEPROM_BYTES];
uint8_t signature[3];
// Raw chip bit values: 1 unprogrammed, 0 programmed.
int lock_bit_1, lock_bit_2, spien, fstrt;
char flash_file_name[NAME_SIZE];
char eeprom_file_name[NAME_SIZE];

void reset_state(void) {
  memset(flash, 0, sizeof flash);
  memset(eeprom, 0, sizeof eeprom);
  memset(signature, 0, sizeof signature);
  lock_bit_1 = lock_bit_2 = spien = fstrt = 1;
  set_file_name(flash_file_name, "flash90.bin");
  set_file_name(eeprom_file_name, "eeprom90.bin");
}
