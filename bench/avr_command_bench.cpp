// avrprog's chip commands over a full AT90S8515 (every flash and EEPROM
// byte written), beside what each command's sequence of the parallel
// programming interface needs at the fewest (bench/command_bench.h).
#include <string.h>

#include "avrprog/avrprog.h"
#include "bench/card_costs.h"
#include "bench/command_bench.h"
#include "platform/platform.h"
#include "tests/util/pattern.h"

namespace {

using namespace cost;

// The chip's own times: a byte write (flash, EEPROM, lock bits) keeps
// RDY/BSY low for tWLRH from WR falling, as the virtual AT90S8515 has it
// (sim/at90s8515.cpp); the fuse write and the chip erase are the WR low
// phases that the sequences time themselves.
const long T_WLRH_US = 700;
const long FUSE_PULSE_US = 1500;    // fdelay_ms(1.5)
const long ERASE_PULSE_US = 10000;  // fdelay_ms(10.0)
// The shortest of them the chip is written by: tWLWH_PFB and tWLWH_CE at
// their minimums.
const long FUSE_PULSE_LEAST_US = 1000;
const long ERASE_PULSE_LEAST_US = 5000;

// The steps on the chip's programming pins, in port accesses.
// XA1, XA0 and BS, the byte on DATA, then XTAL1 to 0, 1, 0.
const long LOAD = 3 * PIN + REG + 3 * PIN;
// OE to 0; DATA's outputs to 1 and DATA read; OE to 1.
const long READ_BYTE = PIN + REG + REG + PIN;
const long BS_READ = PIN + READ_BYTE;  // BS to its level, then a read
const long WR_PULSE = 3 * PIN;
// Vcc and Vop off on RESET, its logic output to 1, then Vhh on.
const long NRESET_12V = VCC_PIN + 3 * PIN;
// The levels, ground, RESET, BS, WR, OE and XTAL1, Vcc on pin 40, OE four
// times more, RESET to 1 and then to 12 V.
const long CHIP_INIT =
    2 * LEVEL + GND_20 + 5 * PIN + VCC_40 + 4 * PIN + PIN + NRESET_12V;
// Programming mode, the command load, and the idle socket again.
const long FRAME = CHIP_INIT + LOAD + INIT_H;
// WR falls on the pulse's second write; its third comes before the polls.
const long BYTE_POLLS = forced_polls(T_WLRH_US, PIN);
const long BYTE_WRITE = LOAD + WR_PULSE + BYTE_POLLS * POLL;

const int FLASH_HIGH_BYTES = FLASH_WORDS / 256;
const int EEPROM_HIGH_BYTES = EEPROM_BYTES / 256;

long flash_bytes_to_write(void) {
  long n = 0;
  for (int w = 0; w < FLASH_WORDS; w++)
    n += ((flash[w] & 0xFF) != 0xFF) + ((flash[w] >> 8) != 0xFF);
  return n;
}

long eeprom_bytes_to_write(void) {
  long n = 0;
  for (int i = 0; i < EEPROM_BYTES; i++)
    n += eeprom[i] != 0xFF;
  return n;
}

sequence_need byte_writes(long addresses_cost, long bytes) {
  return {FRAME + addresses_cost + bytes * BYTE_WRITE, bytes * BYTE_POLLS,
          bytes * T_WLRH_US, bytes * T_WLRH_US};
}

// Every address: its low byte load, and each 256 the high byte load first.
const long FLASH_ADDRESSES = FLASH_HIGH_BYTES * LOAD + FLASH_WORDS * LOAD;
const long EEPROM_ADDRESSES = EEPROM_HIGH_BYTES * LOAD + EEPROM_BYTES * LOAD;

sequence_need write_flash_need(void) {
  return byte_writes(FLASH_ADDRESSES, flash_bytes_to_write());
}
sequence_need write_eeprom_need(void) {
  return byte_writes(EEPROM_ADDRESSES, eeprom_bytes_to_write());
}
// Read, blank check and verify: both bytes of a word, each with BS set.
sequence_need flash_reads_need(void) {
  return {FRAME + FLASH_ADDRESSES + FLASH_WORDS * 2 * BS_READ, 0, 0, 0};
}
sequence_need eeprom_reads_need(void) {
  return {FRAME + EEPROM_ADDRESSES + EEPROM_BYTES * BS_READ, 0, 0, 0};
}
sequence_need read_lock_fuse_need(void) { return {FRAME + BS_READ, 0, 0, 0}; }
sequence_need write_fuse_need(void) {
  return {FRAME + LOAD + 2 * PIN, 0, FUSE_PULSE_US, FUSE_PULSE_LEAST_US};
}
sequence_need write_lock_need(void) {
  return {FRAME + BYTE_WRITE, BYTE_POLLS, T_WLRH_US, T_WLRH_US};
}
sequence_need erase_need(void) {
  return {FRAME + 2 * PIN, 0, ERASE_PULSE_US, ERASE_PULSE_LEAST_US};
}
sequence_need read_signature_need(void) {
  return {FRAME + 3 * (LOAD + READ_BYTE), 0, 0, 0};
}

// Both lock bits programmed, so that the lock write changes the chip.
void program_both_lock_bits(void) { lock_bit_1 = lock_bit_2 = 0; }

// The chip erased first, then written, then read back; the lock bits last,
// since they stop further programming.
const bench_command kCommands[] = {
    {"E erase", nullptr, erase, erase_need, true},
    {"P write_flash", nullptr, write_flash, write_flash_need, true},
    {"F write_eeprom", nullptr, write_eeprom, write_eeprom_need, true},
    {"V verify_flash", nullptr, verify_flash, flash_reads_need, false},
    {"U verify_eeprom", nullptr, verify_eeprom, eeprom_reads_need, false},
    {"R read_flash", nullptr, read_flash, flash_reads_need, false},
    {"O read_eeprom", nullptr, read_eeprom, eeprom_reads_need, false},
    {"B blank_check", nullptr, blank_check, flash_reads_need, false},
    {"Z blank_check_eeprom", nullptr, blank_check_eeprom, eeprom_reads_need,
     false},
    {"S read_signature", nullptr, read_signature, read_signature_need, false},
    {"L read_lock_fuse", nullptr, read_lock_fuse, read_lock_fuse_need, false},
    {"X write_fuse", nullptr, write_fuse, write_fuse_need, true},
    {"I write_lock", program_both_lock_bits, write_lock, write_lock_need, true},
};

// No byte is 0xFF, so that every byte of the chip is written.
bool set_chip(const char *chip) {
  if (strcmp(chip, "at90s8515") != 0)
    return false;
  std::string code = pattern::unerased(2 * FLASH_WORDS, 1);
  for (int w = 0; w < FLASH_WORDS; w++)  // the low byte first
    flash[w] = (uint16_t)((uint8_t)code[2 * w] | (uint8_t)code[2 * w + 1] << 8);
  memcpy(eeprom, pattern::unerased(EEPROM_BYTES, 2).data(), EEPROM_BYTES);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  plat_start(argc, argv, &avrprog_platform);
  reset_state();  // the program's start values, as its start-up sets them
  command_set set = {set_chip, kCommands,
                     (int)(sizeof kCommands / sizeof kCommands[0])};
  return run_command_bench(argc, argv, set);
}
