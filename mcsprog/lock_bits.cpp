// The lock-bit wishes: their editor and their writing into the chip. The
// chip's lock bits cannot be read back; the wishes are the user's only.
#include <stdio.h>

#include "all03/all03.h"
#include "frame/cut_short.h"
#include "frame/key_screen.h"
#include "mcsprog/mcsprog.h"
#include "support/keys.h"

static const struct chip_command lock_command = {"*** WRITE LOCK BITS ***\n\n",
                                                 "WRITING...\n", 1, 1};

struct lock_bit {
  int *wish;
  uint8_t mode;
  const char *line;
};

static const struct lock_bit lock_bits[] = {
    {&lock_bit_1, FPM_WRITE_LOCK_BIT_1, "WRITING LOCK BIT 1\n"},
    {&lock_bit_2, FPM_WRITE_LOCK_BIT_2, "WRITING LOCK BIT 2\n"},
    {&lock_bit_3, FPM_WRITE_LOCK_BIT_3, "WRITING LOCK BIT 3\n"},
};

// A time-out skips the lock bits that follow; "OK" ends the command all
// the same, as after a flash write's time-out. A stop skips them too, and
// the command says it was cut short.
void write_lock_bits(void) {
  if (!begin_chip_command(&lock_command))
    return;
  for (unsigned i = 0; i < sizeof lock_bits / sizeof lock_bits[0]; i++) {
    if (*lock_bits[i].wish != 0)
      continue;
    if (socket_taken())
      break;
    printf("%s", lock_bits[i].line);
    wr_fpm(lock_bits[i].mode);
    wr_chip_address(SIGNATURE_ADDRESS);
    prime_rdy();
    pulse_nprog_x(pulse_ms());
    if (wait_rdy()) {
      printf("TIMEOUT IN WRITING!\n");
      break;
    }
  }
  end_chip_command(&lock_command);
  print_ok_unless_cut_short();
}

void print_lock_bits(void) {
  printf("Lock bits:\n\n");
  printf("LOCK BIT 1= %d\n", lock_bit_1);
  printf("LOCK BIT 2= %d\n", lock_bit_2);
  printf("LOCK BIT 3= %d\n", lock_bit_3);
}

static const struct screen_key lock_keys[] = {
    {'A', 0, &lock_bit_1, 0},
    {'B', 0, &lock_bit_1, 1},
    {'C', 0, &lock_bit_2, 0},
    {'D', 0, &lock_bit_2, 1},
    {'E', 0, &lock_bit_3, 0},
    {'F', 0, &lock_bit_3, 1},
    {0, 0, 0, 0},
};

static const char editor_heading[] = "*** EDIT LOCK BITS ***\n\n";

static const char editor_lines[] =
    "\n"
    "A) LOCK BIT 1 <- 0     B) LOCK BIT 1 <- 1\n"
    "C) LOCK BIT 2 <- 0     D) LOCK BIT 2 <- 1\n"
    "E) LOCK BIT 3 <- 0     F) LOCK BIT 3 <- 1\n"
    "\n"
    "Q) QUIT\n"
    "\n"
    "Enter command: ";

void edit_lock_bits(void) {
  static const struct key_screen editor = {editor_heading, print_lock_bits,
                                           editor_lines,   is_letter_or_digit,
                                           lock_keys,      0};
  run_key_screen(&editor);
}
