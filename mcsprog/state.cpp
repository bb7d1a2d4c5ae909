// The module's state: the flash image and its range, the lock-bit wishes,
// the signature read last, the programming settings and the image file
// name. Static for the whole run; nothing is saved.
#include <string.h>

#include "mcsprog/mcsprog.h"

uint8_t flash[FLASH_BYTES];
uint16_t max_flash_addr;
// Wishes, not the chip's state: 0 = program this lock bit, 1 = leave it.
int lock_bit_1, lock_bit_2, lock_bit_3;
uint8_t signature[3];
int programming_voltage;
int long_delay;
int micro_controller_model;
char flash_file_name[NAME_SIZE];

// The AT89C52 with its range, 12 V and the 100 us pulse.
void reset_state(void) {
  memset(flash, 0, sizeof flash);
  set_model_52();
  lock_bit_1 = lock_bit_2 = lock_bit_3 = 1;
  memset(signature, 0, sizeof signature);
  set_vpp_12v();
  set_pulse_100us();
  set_file_name(flash_file_name, "flash89.bin");
}
