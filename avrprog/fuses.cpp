// The fuse, lock-bit, signature and erase commands, and the editor of the
// four fuse and lock values. The values are the chip's raw bits: 1 is
// unprogrammed, 0 programmed.
#include <stdio.h>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "frame/cut_short.h"
#include "frame/key_screen.h"
#include "support/keys.h"
#include "support/sleep.h"

// Bits of the fuse byte written with CMD_WRITE_FUSE.
enum { FUSE_SPIEN = 0x20, FUSE_FSTRT = 0x01 };
// Bits of the lock byte written with CMD_WRITE_LOCK.
enum { LOCK_WR_1 = 0x02, LOCK_WR_2 = 0x04 };
// Bits of the byte read with CMD_READ_FUSE_LOCK and BS = 1: the lock bits
// sit elsewhere than in the written byte.
enum { RD_LOCK_1 = 0x80, RD_LOCK_2 = 0x40, RD_SPIEN = 0x20, RD_FSTRT = 0x01 };

// Write pulses of the commands that the ready signal does not time, in ms.
static const float FUSE_WRITE_MS = 1.5f;
static const float ERASE_MS = 10.0f;

static int clear_if(int byte, int mask, int flag) {
  return flag ? byte : (byte & ~mask);
}

static int bit_set(int byte, int mask) { return (byte & mask) ? 1 : 0; }

void disp_lock_fuse(void) {
  printf("Fuse bits:\n");
  printf("FSTRT=      %d\n", fstrt ? 1 : 0);
  printf("SPIEN=      %d\n", spien ? 1 : 0);
  printf("LOCK BIT 1= %d\n", lock_bit_1 ? 1 : 0);
  printf("LOCK BIT 2= %d\n", lock_bit_2 ? 1 : 0);
}

void read_lock_fuse(void) {
  begin_command("*** READ FUSE AND LOCK BITS ***\n", "READING...\n",
                CMD_READ_FUSE_LOCK);
  wr_pin(PIN_BS, 1);
  int b = rd_chip_data();
  init_h();
  if (command_cut_short())
    return;
  lock_bit_1 = bit_set(b, RD_LOCK_1);
  lock_bit_2 = bit_set(b, RD_LOCK_2);
  spien = bit_set(b, RD_SPIEN);
  fstrt = bit_set(b, RD_FSTRT);
  disp_lock_fuse();
  printf("OK\n");
}

// The fuse write and the erase are timed by the length of the WR low
// phase alone; the chip's ready signal is not read. Without a calibration
// that phase cannot be timed, and the command returns at once without a
// word: it shows not even its heading, and the menu's "Press <ENTER>"
// follows as after a key that runs nothing. (The lock write, timed by the
// ready signal, runs and reports its timeout instead.)
static int begin_timed_command(const char *heading, const char *action,
                               int command) {
  if (get_one_ms() == 0)
    return 0;
  begin_command(heading, action, command);
  return 1;
}

static void wr_low_for(float ms) {
  wr_pin(PIN_WR, 0);
  fdelay_ms(ms);
  wr_pin(PIN_WR, 1);
}

void write_fuse(void) {
  if (!begin_timed_command("*** WRITE FUSE ***\n", "WRITING...\n",
                           CMD_WRITE_FUSE))
    return;
  ld_data(0, clear_if(clear_if(0xFF, FUSE_SPIEN, spien), FUSE_FSTRT, fstrt));
  wr_low_for(FUSE_WRITE_MS);
  init_h();
  print_ok_unless_cut_short();
}

// Timed by the ready signal, so it runs without a calibration too and
// then times out at once. "OK" follows a timeout as it follows success:
// the message says what failed, "OK" that the command is over.
void write_lock(void) {
  begin_command("*** WRITE LOCK BITS ***\n", "WRITING...\n", CMD_WRITE_LOCK);
  int lock =
      clear_if(clear_if(0xFF, LOCK_WR_1, lock_bit_1), LOCK_WR_2, lock_bit_2);
  ld_data(0, lock);
  pulse_nwr();
  if (wait_rdy())
    printf("\n\b* ALL03 Error - Timeout in writing lock bits!\n");
  init_h();
  print_ok_unless_cut_short();
}

// The heading opens with two asterisks, not three: the erase screen as
// avrprog has always shown it. The flags in memory stay as they were.
void erase(void) {
  if (!begin_timed_command("** ERASE ***\n", "ERASING...\n", CMD_CHIP_ERASE))
    return;
  wr_low_for(ERASE_MS);
  init_h();
  print_ok_unless_cut_short();
}

void read_signature(void) {
  begin_command("*** READ SIGNATURE ***\n", "READING...\n", CMD_READ_SIGNATURE);
  uint8_t got[3];
  for (int i = 0; i < 3; i++) {
    ld_addr(0, i);
    got[i] = rd_chip_data();
  }
  init_h();
  keep_signature(signature, got);
}

// The editor's keys and the value each sets.
static const struct screen_key edit_keys[] = {
    {'A', 0, &fstrt, 0},
    {'B', 0, &fstrt, 1},
    {'C', 0, &spien, 0},
    {'D', 0, &spien, 1},
    {'E', 0, &lock_bit_1, 0},
    {'F', 0, &lock_bit_1, 1},
    {'G', 0, &lock_bit_2, 0},
    {'H', 0, &lock_bit_2, 1},
    {0, 0, 0, 0},
};

// One asterisk at the end of the heading: the editor as it has always
// looked.
static const char editor_heading[] = "*** EDIT LOCK BITS AND FUSES *\n\n";

static const char edit_lines[] =
    "\n"
    "A) FSTRT <-     0     B) FSTRT <-     1\n"
    "C) SPIEN <-     0     D) SPIEN <-     1\n"
    "E) LOCK BIT1 <- 0     F) LOCK BIT1 <- 1\n"
    "G) LOCK BIT2 <- 0     H) LOCK BIT2 <- 1\n"
    "\n"
    "Q) QUIT\n"
    "\n"
    "Enter command: ";

// Changes only the values in memory; X and I take them to the chip.
void edit_lock_fuse(void) {
  static const struct key_screen editor = {editor_heading, disp_lock_fuse,
                                           edit_lines,     is_printable_key,
                                           edit_keys,      0};
  run_key_screen(&editor);
}
