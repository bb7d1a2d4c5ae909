// The module's state: memory images, signature, fuse and lock values and the
// two image file names. Static for the whole run; nothing is saved.
#include "avrprog/avrprog.h"

uint16_t flash[FLASH_WORDS];
uint8_t eeprom[EEPROM_BYTES];
uint8_t signature[3];
// Raw chip bit values: 1 unprogrammed, 0 programmed.
int lock_bit_1 = 1, lock_bit_2 = 1, spien = 1, fstrt = 1;
char flash_file_name[NAME_SIZE] = "flash90.bin";
char eeprom_file_name[NAME_SIZE] = "eeprom90.bin";
