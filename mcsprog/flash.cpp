// Chip erase, program, read, blank check and verify of the flash over the
// model's range, and the signature read.
#include <stdio.h>

#include "all03/all03.h"
#include "mcsprog/mcsprog.h"

static const struct chip_command erase_command = {"*** CHIP ERASE ***\n\n",
                                                  "ERASING...\n", 1, 1};
static const struct chip_command write_command = {"*** WRITE FLASH ***\n\n",
                                                  "WRITING...\n", 1, 1};
static const struct chip_command read_command = {"*** READ FLASH ***\n\n",
                                                 "READING...\n", 0, 0};
static const struct chip_command blank_check_command = {
    "*** BLANK CHECK ***\n\n", "CHECKING...\n", 0, 0};
static const struct chip_command verify_command = {"*** VERIFY ***\n\n",
                                                   "VERIFYING...\n", 0, 0};
static const struct chip_command signature_command = {
    "*** READ SIGNATURE ***\n\n", "READING...\n", 0, 0};

// Chip erase takes one 10 ms pulse whatever the pulse setting; it gives no
// ready signal, so none is awaited.
void erase(void) {
  if (!begin_chip_command(&erase_command))
    return;
  wr_fpm(FPM_CHIP_ERASE);
  rd_pin(PIN_RDY);
  pulse_nprog_x(10.0f);
  end_chip_command(&erase_command);
  printf("OK\n");
}

// Bytes of 0xFF are the erased state and are not programmed.
void write(void) {
  if (!begin_chip_command(&write_command))
    return;
  wr_fpm(FPM_WRITE_FLASH);
  for (uint16_t a = 0; a < max_flash_addr; a++) {
    printf("Address: %04x\r", a);
    if (flash[a] == 0xFF)
      continue;
    wr_chip_address(a);
    wr_chip_data(flash[a]);
    rd_pin(PIN_RDY);
    pulse_nprog_x(pulse_ms());
    if (wait_rdy()) {
      printf("TIMEOUT IN WRITING!\n");
      break;
    }
  }
  end_chip_command(&write_command);
  printf("\n");
  printf("OK\n");
}

// One step of the read-side loops, in read mode.
static uint8_t rd_flash_byte(uint16_t a) {
  printf("Address: %04x\r", a);
  wr_chip_address(a);
  rd_pin(PIN_RDY);
  return rd_chip_data();
}

void read(void) {
  if (!begin_chip_command(&read_command))
    return;
  wr_fpm(FPM_READ_FLASH);
  for (uint16_t a = 0; a < max_flash_addr; a++)
    flash[a] = rd_flash_byte(a);
  end_chip_command(&read_command);
  printf("\n");
  printf("OK\n");
}

void blank_check(void) {
  int errors = 0;
  if (!begin_chip_command(&blank_check_command))
    return;
  wr_fpm(FPM_READ_FLASH);
  for (uint16_t a = 0; a < max_flash_addr; a++)
    if (rd_flash_byte(a) != 0xFF)
      errors++;
  end_chip_command(&blank_check_command);
  printf("\n");
  if (errors)
    printf("Flash not blank! %d errors!\n", errors);
  else
    printf("Flash is blank\n");
  printf("OK\n");
}

void verify(void) {
  int errors = 0;
  if (!begin_chip_command(&verify_command))
    return;
  wr_fpm(FPM_READ_FLASH);
  for (uint16_t a = 0; a < max_flash_addr; a++)
    if (rd_flash_byte(a) != flash[a])
      errors++;
  end_chip_command(&verify_command);
  printf("\n");
  printf("Errors: %d\n", errors);
  printf("OK\n");
}

void read_signature(void) {
  if (!begin_chip_command(&signature_command))
    return;
  wr_fpm(FPM_READ_SIGNATURE);
  for (int i = 0; i < 3; i++) {
    wr_chip_address((uint16_t)(SIGNATURE_ADDRESS + i));
    rd_pin(PIN_RDY);
    signature[i] = rd_chip_data();
  }
  end_chip_command(&signature_command);
  for (int i = 0; i < 3; i++)
    printf("Signature[%d]=%02x\n", i, signature[i]);
  printf("OK\n");
}
