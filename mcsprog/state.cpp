// The module's state: the flash image and its range, the lock-bit wishes,
// the signature read last, the programming settings and the image file
// name. Static for the whole run; nothing is saved.
#include "mcsprog/mcsprog.h"

uint8_t flash[FLASH_BYTES];
uint16_t max_flash_addr = 0x2000;
// Wishes, not the chip's state: 0 = program this lock bit, 1 = leave it.
int lock_bit_1 = 1, lock_bit_2 = 1, lock_bit_3 = 1;
uint8_t signature[3];
int programming_voltage = 12;
int long_delay = 0;
int micro_controller_model = 2;
char flash_file_name[NAME_SIZE] = "flash89.bin";
