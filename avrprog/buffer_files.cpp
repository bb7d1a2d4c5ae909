// Menu keys 2 to 5: the flash and EEPROM images to and from files. The flash
// image is the 4096 program words, low byte first, as they lie in memory.
#include <stdio.h>

#include "avrprog/avrprog.h"
#include "support/keys.h"

static const char FILE_PROMPT[] = "ENTER FILE NAME:  ";
static const int ERASED = 0xFF;  // an erased chip reads all ones
// avr-gcc's address of the EEPROM (its .eeprom section), where avr-objcopy
// puts it in a file unless told otherwise.
static const unsigned long AVR_GCC_EEPROM = 0x810000;

void read_flash_buf_from_file(void) {
  clear_screen();
  printf("*** READ FILE TO FLASH BUFFER ***\n\n");
  read_file_to_buf(FILE_PROMPT, flash_file_name, flash, sizeof flash, ERASED,
                   0);
}

void write_flash_buf_to_file(void) {
  clear_screen();
  printf("*** WRITE FLASH BUFFER TO FILE ***\n\n");
  write_buf_to_file(FILE_PROMPT, flash_file_name, flash, sizeof flash);
}

void read_eeprom_buf_from_file(void) {
  clear_screen();
  printf("*** READ FILE TO EEPROM BUFFER ***\n\n");
  read_file_to_buf(FILE_PROMPT, eeprom_file_name, eeprom, sizeof eeprom, ERASED,
                   AVR_GCC_EEPROM);
}

void write_eeprom_buf_to_file(void) {
  clear_screen();
  printf("*** WRITE EEPROM BUFFER TO FILE ***\n\n");
  write_buf_to_file(FILE_PROMPT, eeprom_file_name, eeprom, sizeof eeprom);
}
