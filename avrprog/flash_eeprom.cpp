// The flash and EEPROM commands: each walks the addresses of its memory,
// loading the high address byte once for every 256 low ones, and does one
// step per address.
#include <stdio.h>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "frame/memory_pass.h"

struct avr_pass {
  const char *heading;
  const char *action;
  int command;
  unsigned addresses;  // flash words or EEPROM bytes
  int (*step)(unsigned a);
  const char *count_line;  // printed with the count, or null
  const char *zero_line;   // printed instead when the count is 0, or null
  const char *not_done;    // what the rest was not, when a stop cut it short
};

// The chip keeps the high address byte until the next one is loaded.
static void ld_address(unsigned a) {
  if ((a & 0xFF) == 0)
    ld_addr(1, (int)(a >> 8));
  ld_addr(0, (int)(a & 0xFF));
}

static void run_pass(const struct avr_pass *p) {
  begin_command(p->heading, p->action, p->command);
  run_memory_pass(p->addresses, ld_address, p->step);
  init_h();
  print_pass_end(p->count_line, p->zero_line, p->not_done);
}

// One byte at the loaded address: BS 0 the low byte of a flash word, or
// the EEPROM byte; BS 1 the high byte.
static int rd_byte(int bs) {
  wr_pin(PIN_BS, bs);
  return rd_chip_data();
}

static int low_byte(int word) { return word & 0xFF; }
static int high_byte(int word) { return (word >> 8) & 0xFF; }

// A byte of 0xFF is what the erased chip already holds: it is not written.
// The high byte's timeout message has no line feed ahead of it, unlike
// the low byte's: it overwrites the progress line, as it always has.
static int write_flash_step(unsigned a) {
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

static int read_flash_step(unsigned a) {
  int low = rd_byte(0);
  int high = rd_byte(1);
  flash[a] = (uint16_t)(low + 256 * high);
  return 0;
}

static int blank_check_step(unsigned) {
  bytes_counted += rd_byte(0) != 0xFF;
  bytes_counted += rd_byte(1) != 0xFF;
  return 0;
}

static int verify_flash_step(unsigned a) {
  bytes_counted += rd_byte(0) != low_byte(flash[a]);
  bytes_counted += rd_byte(1) != high_byte(flash[a]);
  return 0;
}

static int write_eeprom_step(unsigned a) {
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

static int read_eeprom_step(unsigned a) {
  eeprom[a] = (uint8_t)rd_byte(0);
  return 0;
}

static int blank_check_eeprom_step(unsigned) {
  bytes_counted += rd_byte(0) != 0xFF;
  return 0;
}

static int verify_eeprom_step(unsigned a) {
  bytes_counted += rd_byte(0) != eeprom[a];
  return 0;
}

static const struct avr_pass WRITE_FLASH = {.heading = "*** WRITE FLASH ***\n",
                                            .action = "WRITING...\n",
                                            .command = CMD_WRITE_FLASH,
                                            .addresses = FLASH_WORDS,
                                            .step = write_flash_step,
                                            .count_line = NULL,
                                            .zero_line = NULL,
                                            .not_done = "written"};
static const struct avr_pass READ_FLASH = {.heading = "*** READ FLASH ***\n",
                                           .action = "READING...\n",
                                           .command = CMD_READ_FLASH,
                                           .addresses = FLASH_WORDS,
                                           .step = read_flash_step,
                                           .count_line = NULL,
                                           .zero_line = NULL,
                                           .not_done = "read"};
static const struct avr_pass BLANK_CHECK = {
    .heading = "*** BLANK CHECK FLASH ***\n",
    .action = "CHECKING...\n",
    .command = CMD_READ_FLASH,
    .addresses = FLASH_WORDS,
    .step = blank_check_step,
    .count_line = "Flash not blank! %d errors!\n",
    .zero_line = "Flash is blank\n",
    .not_done = "checked"};
static const struct avr_pass VERIFY_FLASH = {
    .heading = "*** VERIFY FLASH ***\n",
    .action = "VERIFYING...\n",
    .command = CMD_READ_FLASH,
    .addresses = FLASH_WORDS,
    .step = verify_flash_step,
    .count_line = "Errors: %d\n",
    .zero_line = NULL,
    .not_done = "verified"};
static const struct avr_pass WRITE_EEPROM = {
    .heading = "*** WRITE EEPROM ***\n",
    .action = "WRITING...\n",
    .command = CMD_WRITE_EEPROM,
    .addresses = EEPROM_BYTES,
    .step = write_eeprom_step,
    .count_line = NULL,
    .zero_line = NULL,
    .not_done = "written"};
static const struct avr_pass READ_EEPROM = {.heading = "*** READ EEPROM ***\n",
                                            .action = "READING...\n",
                                            .command = CMD_READ_EEPROM,
                                            .addresses = EEPROM_BYTES,
                                            .step = read_eeprom_step,
                                            .count_line = NULL,
                                            .zero_line = NULL,
                                            .not_done = "read"};
static const struct avr_pass BLANK_CHECK_EEPROM = {
    .heading = "*** BLANK CHECK EEPROM ***\n",
    .action = "CHECKING...\n",
    .command = CMD_READ_EEPROM,
    .addresses = EEPROM_BYTES,
    .step = blank_check_eeprom_step,
    .count_line = "Eeprom not blank! %d errors!\n",
    .zero_line = "Eeprom is blank\n",
    .not_done = "checked"};
// The EEPROM verify alone has an empty line under its heading.
static const struct avr_pass VERIFY_EEPROM = {
    .heading = "*** VERIFY EEPROM ***\n\n",
    .action = "VERIFYING...\n",
    .command = CMD_READ_EEPROM,
    .addresses = EEPROM_BYTES,
    .step = verify_eeprom_step,
    .count_line = "Errors: %d\n",
    .zero_line = NULL,
    .not_done = "verified"};

void write_flash(void) { run_pass(&WRITE_FLASH); }
void read_flash(void) { run_pass(&READ_FLASH); }
void blank_check(void) { run_pass(&BLANK_CHECK); }
void verify_flash(void) { run_pass(&VERIFY_FLASH); }
void write_eeprom(void) { run_pass(&WRITE_EEPROM); }
void read_eeprom(void) { run_pass(&READ_EEPROM); }
void blank_check_eeprom(void) { run_pass(&BLANK_CHECK_EEPROM); }
void verify_eeprom(void) { run_pass(&VERIFY_EEPROM); }
