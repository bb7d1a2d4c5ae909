// The flash and EEPROM commands: each walks the addresses of its memory,
// loading the high address byte once for every 256 low ones, and does one
// step per address.
#include <stdio.h>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "support/keys.h"

enum { FLASH_HIGH_BYTES = 16, EEPROM_HIGH_BYTES = 2 };

// Bytes found not blank, or differing from the image, by the running blank
// check or verify.
static int bytes_counted;

struct memory_pass {
  const char *heading;
  const char *action;
  int command;
  int high_bytes;
  int bs_low_first;  // BS to 0 ahead of the progress line
  // One address; a result other than 0 ends the pass.
  int (*step)(int address);
  const char *count_line;  // printed with the count, or null
  const char *zero_line;   // printed instead when the count is 0, or null
};

static void run_pass(const struct memory_pass *p) {
  begin_command(p->heading, p->action, p->command);
  bytes_counted = 0;
  int stop = 0;
  for (int h = 0; h < p->high_bytes && !stop; h++) {
    ld_addr(1, h);
    for (int l = 0; l < 256 && !stop; l++) {
      ld_addr(0, l);
      if (p->bs_low_first)
        wr_pin(PIN_BS, 0);
      printf("Address: %02x%02x\r", h, l);
      stop = p->step(h * 256 + l);
    }
  }
  init_h();
  printf("\n");
  print_pass_end(p->count_line, p->zero_line, bytes_counted);
}

// One byte of the loaded flash word: BS 0 the low byte, 1 the high byte.
static int rd_flash_byte(int bs) {
  wr_pin(PIN_BS, bs);
  return rd_chip_data();
}

static int low_byte(int word) { return word & 0xFF; }
static int high_byte(int word) { return (word >> 8) & 0xFF; }

// A byte of 0xFF is what the erased chip already holds: it is not written.
static int write_flash_step(int a) {
  if (low_byte(flash[a]) != 0xFF) {
    ld_data(0, low_byte(flash[a]));
    pulse_nwr();
    if (wait_rdy()) {
      printf("\n\b* ALL03 Error - Timeout in writing flash!\n");
      return 1;
    }
  }
  if (high_byte(flash[a]) != 0xFF) {
    ld_data(1, high_byte(flash[a]));
    pulse_nwr();
    if (wait_rdy()) {
      printf("\b* ALL03 Error - Timeout in writing flash!\n");
      return 1;
    }
  }
  return 0;
}

static int read_flash_step(int a) {
  int low = rd_flash_byte(0);
  int high = rd_flash_byte(1);
  flash[a] = (uint16_t)(low + 256 * high);
  return 0;
}

static int blank_check_step(int) {
  if (rd_flash_byte(0) != 0xFF)
    bytes_counted++;
  if (rd_flash_byte(1) != 0xFF)
    bytes_counted++;
  return 0;
}

static int verify_flash_step(int a) {
  if (rd_flash_byte(0) != low_byte(flash[a]))
    bytes_counted++;
  if (rd_flash_byte(1) != high_byte(flash[a]))
    bytes_counted++;
  return 0;
}

static int write_eeprom_step(int a) {
  if (eeprom[a] == 0xFF)
    return 0;
  ld_data(0, eeprom[a]);
  pulse_nwr();
  if (wait_rdy()) {
    printf("\n\b* ALL03 Error - Timeout in writing eeprom!\n");
    return 1;
  }
  return 0;
}

static int read_eeprom_step(int a) {
  eeprom[a] = rd_chip_data();
  return 0;
}

static int blank_check_eeprom_step(int) {
  if (rd_chip_data() != 0xFF)
    bytes_counted++;
  return 0;
}

static int verify_eeprom_step(int a) {
  if (rd_chip_data() != eeprom[a])
    bytes_counted++;
  return 0;
}

static const struct memory_pass WRITE_FLASH = {
    .heading = "*** WRITE FLASH ***\n",
    .action = "WRITING...\n",
    .command = CMD_WRITE_FLASH,
    .high_bytes = FLASH_HIGH_BYTES,
    .bs_low_first = 0,
    .step = write_flash_step,
    .count_line = NULL,
    .zero_line = NULL};
static const struct memory_pass READ_FLASH = {.heading = "*** READ FLASH ***\n",
                                              .action = "READING...\n",
                                              .command = CMD_READ_FLASH,
                                              .high_bytes = FLASH_HIGH_BYTES,
                                              .bs_low_first = 0,
                                              .step = read_flash_step,
                                              .count_line = NULL,
                                              .zero_line = NULL};
static const struct memory_pass BLANK_CHECK = {
    .heading = "*** BLANK CHECK FLASH ***\n",
    .action = "CHECKING...\n",
    .command = CMD_READ_FLASH,
    .high_bytes = FLASH_HIGH_BYTES,
    .bs_low_first = 0,
    .step = blank_check_step,
    .count_line = "Flash not blank! %d errors!\n",
    .zero_line = "Flash is blank\n"};
static const struct memory_pass VERIFY_FLASH = {
    .heading = "*** VERIFY FLASH ***\n",
    .action = "VERIFYING...\n",
    .command = CMD_READ_FLASH,
    .high_bytes = FLASH_HIGH_BYTES,
    .bs_low_first = 0,
    .step = verify_flash_step,
    .count_line = "Errors: %d\n",
    .zero_line = NULL};
static const struct memory_pass WRITE_EEPROM = {
    .heading = "*** WRITE EEPROM ***\n",
    .action = "WRITING...\n",
    .command = CMD_WRITE_EEPROM,
    .high_bytes = EEPROM_HIGH_BYTES,
    .bs_low_first = 0,
    .step = write_eeprom_step,
    .count_line = NULL,
    .zero_line = NULL};
static const struct memory_pass READ_EEPROM = {
    .heading = "*** READ EEPROM ***\n",
    .action = "READING...\n",
    .command = CMD_READ_EEPROM,
    .high_bytes = EEPROM_HIGH_BYTES,
    .bs_low_first = 1,
    .step = read_eeprom_step,
    .count_line = NULL,
    .zero_line = NULL};
static const struct memory_pass BLANK_CHECK_EEPROM = {
    .heading = "*** BLANK CHECK EEPROM ***\n",
    .action = "CHECKING...\n",
    .command = CMD_READ_EEPROM,
    .high_bytes = EEPROM_HIGH_BYTES,
    .bs_low_first = 1,
    .step = blank_check_eeprom_step,
    .count_line = "Eeprom not blank! %d errors!\n",
    .zero_line = "Eeprom is blank\n"};
static const struct memory_pass VERIFY_EEPROM = {
    .heading = "*** VERIFY EEPROM ***\n\n",
    .action = "VERIFYING...\n",
    .command = CMD_READ_EEPROM,
    .high_bytes = EEPROM_HIGH_BYTES,
    .bs_low_first = 1,
    .step = verify_eeprom_step,
    .count_line = "Errors: %d\n",
    .zero_line = NULL};

void write_flash(void) { run_pass(&WRITE_FLASH); }
void read_flash(void) { run_pass(&READ_FLASH); }
void blank_check(void) { run_pass(&BLANK_CHECK); }
void verify_flash(void) { run_pass(&VERIFY_FLASH); }
void write_eeprom(void) { run_pass(&WRITE_EEPROM); }
void read_eeprom(void) { run_pass(&READ_EEPROM); }
void blank_check_eeprom(void) { run_pass(&BLANK_CHECK_EEPROM); }
void verify_eeprom(void) { run_pass(&VERIFY_EEPROM); }
