// Chip erase, program, read, blank check and verify of the flash over the
// model's range, and the signature read.
#include <stdio.h>

#include "all03/all03.h"
#include "frame/cut_short.h"
#include "frame/memory_pass.h"
#include "mcsprog/mcsprog.h"

static const struct chip_command erase_command = {"*** CHIP ERASE ***\n\n",
                                                  "ERASING...\n", 1, 1};
static const struct chip_command signature_command = {
    "*** READ SIGNATURE ***\n\n", "READING...\n", 0, 0};

// Chip erase takes one 10 ms pulse whatever the pulse setting; it gives no
// ready signal, so none is awaited.
void erase(void) {
  if (!begin_chip_command(&erase_command))
    return;
  wr_fpm(FPM_CHIP_ERASE);
  prime_rdy();
  pulse_nprog_x(10.0f);
  end_chip_command(&erase_command);
  print_ok_unless_cut_short();
}

// The passes over the model's range: program, read, blank check, verify.
// Each step sets its own address, the write only for a byte it programs.
struct flash_pass {
  struct chip_command command;
  uint8_t mode;
  int (*step)(unsigned a);  // a result other than 0 ends the pass
  const char *count_line;   // printed with the count, or null
  const char *zero_line;    // printed instead when the count is 0, or null
  const char *not_done;     // what the rest was not, when a stop cut it short
};

static void run_pass(const struct flash_pass *p) {
  if (!begin_chip_command(&p->command))
    return;
  wr_fpm(p->mode);
  run_memory_pass(max_flash_addr, NULL, p->step);
  end_chip_command(&p->command);
  print_pass_end(p->count_line, p->zero_line, p->not_done);
}

// Bytes of 0xFF are the erased state and are not programmed.
static int write_step(unsigned a) {
  if (flash[a] == 0xFF)
    return 0;
  wr_chip_address((uint16_t)a);
  wr_chip_data(flash[a]);
  prime_rdy();
  pulse_nprog_x(pulse_ms());
  if (wait_rdy()) {
    printf("TIMEOUT IN WRITING!\n");
    return 1;
  }
  return 0;
}

// The byte at an address, in a read mode.
static uint8_t rd_byte_at(unsigned a) {
  wr_chip_address((uint16_t)a);
  prime_rdy();
  return rd_chip_data();
}

static int read_step(unsigned a) {
  flash[a] = rd_byte_at(a);
  return 0;
}

static int blank_check_step(unsigned a) {
  bytes_counted += rd_byte_at(a) != 0xFF;
  return 0;
}

static int verify_step(unsigned a) {
  bytes_counted += rd_byte_at(a) != flash[a];
  return 0;
}

static const struct flash_pass WRITE = {
    .command = {"*** WRITE FLASH ***\n\n", "WRITING...\n", 1, 1},
    .mode = FPM_WRITE_FLASH,
    .step = write_step,
    .count_line = NULL,
    .zero_line = NULL,
    .not_done = "written"};
static const struct flash_pass READ = {
    .command = {"*** READ FLASH ***\n\n", "READING...\n", 0, 0},
    .mode = FPM_READ_FLASH,
    .step = read_step,
    .count_line = NULL,
    .zero_line = NULL,
    .not_done = "read"};
static const struct flash_pass BLANK_CHECK = {
    .command = {"*** BLANK CHECK ***\n\n", "CHECKING...\n", 0, 0},
    .mode = FPM_READ_FLASH,
    .step = blank_check_step,
    .count_line = "Flash not blank! %d errors!\n",
    .zero_line = "Flash is blank\n",
    .not_done = "checked"};
static const struct flash_pass VERIFY = {
    .command = {"*** VERIFY ***\n\n", "VERIFYING...\n", 0, 0},
    .mode = FPM_READ_FLASH,
    .step = verify_step,
    .count_line = "Errors: %d\n",
    .zero_line = NULL,
    .not_done = "verified"};

void write(void) { run_pass(&WRITE); }
void read(void) { run_pass(&READ); }
void blank_check(void) { run_pass(&BLANK_CHECK); }
void verify(void) { run_pass(&VERIFY); }

void read_signature(void) {
  if (!begin_chip_command(&signature_command))
    return;
  wr_fpm(FPM_READ_SIGNATURE);
  uint8_t got[3];
  for (int i = 0; i < 3; i++) {
    wr_chip_address((uint16_t)(SIGNATURE_ADDRESS + i));
    prime_rdy();
    got[i] = rd_chip_data();
  }
  end_chip_command(&signature_command);
  keep_signature(signature, got);
}
