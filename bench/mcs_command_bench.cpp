// mcsprog's chip commands over a full AT89C51, AT89C52 or AT89C55 (every
// byte of the model's range written, all three lock bits programmed),
// beside what each command's sequence of the flash programming interface
// needs at the fewest (bench/command_bench.h).
#include <string.h>

#include "bench/card_costs.h"
#include "bench/command_bench.h"
#include "mcsprog/mcsprog.h"
#include "platform/platform.h"
#include "tests/util/pattern.h"

namespace {

using namespace cost;

// The chip's own times: a code byte or lock bit write keeps RDY/BSY low for
// tWC from PROG rising, as the virtual AT89C5x has it (sim/at89c5x.cpp);
// the PROG pulses are those of the default setting and the chip erase.
const long T_WC_US = 1500;
const long PROG_PULSE_US = 100;     // pulse_nprog_x(0.1)
const long ERASE_PULSE_US = 10000;  // pulse_nprog_x(10.0)
// The shortest of them the chip is written by: tGLGH's minimum, and the
// erase pulse the virtual chip still takes for the 10 ms its datasheet
// names (T_ERASE_MIN, sim/at89c5x.cpp).
const long PROG_PULSE_LEAST_US = 1;
const long ERASE_PULSE_LEAST_US = 9500;

// The steps on the chip's programming pins, in port accesses.
const long DATA_OUT = 8 * PIN;            // D0 to D7, pin by pin
const long DATA_IN = DATA_OUT + 2 * REG;  // outputs to 1, two registers read
const long FPM = 4 * PIN;
const long PROG_PULSE = 3 * PIN;
// EA/VPP's logic output to 1, its Vcc, Vhh-c and Vop switches off, Vhh on.
const long NEA_12V = PIN + VCC_PIN + 3 * PIN;
const long VPP_OFF = PIN;
// PROG rises on the pulse's last write; the polls follow it at once.
const long BYTE_POLLS = forced_polls(T_WC_US, 0);
const long PROGRAM = RD_PIN + PROG_PULSE + BYTE_POLLS * POLL;

// A0-A7 as one register; A8-A12 pin by pin, and on the AT89C55 also A13
// on pin 26 (P2.5), which its 12 KB range needs from 0x2000 up.
long g_address;
// Ground, the levels, Vcc on pin 40, the oscillator, RST five times low
// and then high, PSEN, PROG and EA/VPP, all data and address lines high.
long chip_init(void) {
  return GND_20 + 2 * LEVEL + VCC_40 + SELECT_F_OSC + OSC_18_19 + 6 * PIN +
         3 * PIN + DATA_OUT + g_address;
}
// With 12 V on EA/VPP (erase and writes) and without (reads).
long frame_12v(void) { return chip_init() + NEA_12V + VPP_OFF + INIT_H; }
long frame(void) { return chip_init() + INIT_H; }

long bytes_to_write(void) {
  long n = 0;
  for (int a = 0; a < max_flash_addr; a++)
    n += flash[a] != 0xFF;
  return n;
}

long lock_bits_to_write(void) {
  return (lock_bit_1 == 0) + (lock_bit_2 == 0) + (lock_bit_3 == 0);
}

sequence_need erase_need(void) {
  return {frame_12v() + FPM + RD_PIN + PROG_PULSE, 0, ERASE_PULSE_US,
          ERASE_PULSE_LEAST_US};
}
sequence_need write_need(void) {
  long n = bytes_to_write();
  return {frame_12v() + FPM + n * (g_address + DATA_OUT + PROGRAM),
          n * BYTE_POLLS, n * (PROG_PULSE_US + T_WC_US),
          n * (PROG_PULSE_LEAST_US + T_WC_US)};
}
// Read, blank check and verify: the address, the ready line, the byte.
sequence_need reads_need(void) {
  return {frame() + FPM + max_flash_addr * (g_address + RD_PIN + DATA_IN), 0, 0,
          0};
}
sequence_need read_signature_need(void) {
  return {frame() + FPM + 3 * (g_address + RD_PIN + DATA_IN), 0, 0, 0};
}
// Each lock bit its own mode, the signature address, a pulse and the wait.
sequence_need write_lock_bits_need(void) {
  long n = lock_bits_to_write();
  return {frame_12v() + n * (FPM + g_address + PROGRAM), n * BYTE_POLLS,
          n * (PROG_PULSE_US + T_WC_US), n * (PROG_PULSE_LEAST_US + T_WC_US)};
}

void program_all_lock_bits(void) { lock_bit_1 = lock_bit_2 = lock_bit_3 = 0; }

// The chip erased first, then written, then read back; the lock bits last,
// since they stop further programming.
const bench_command kCommands[] = {
    {"E erase", nullptr, erase, erase_need, true},
    {"P write", nullptr, write, write_need, true},
    {"V verify", nullptr, verify, reads_need, false},
    {"R read", nullptr, read, reads_need, false},
    {"B blank_check", nullptr, blank_check, reads_need, false},
    {"S read_signature", nullptr, read_signature, read_signature_need, false},
    {"I write_lock_bits", program_all_lock_bits, write_lock_bits,
     write_lock_bits_need, true},
};

struct model {
  const char *chip;
  void (*set_model)(void);
  int high_address_lines;  // A8 and up
};

const model kModels[] = {
    {"at89c51", set_model_51, 5},
    {"at89c52", set_model_52, 5},
    {"at89c55", set_model_55, 6},
};

// No byte is 0xFF, so that every byte of the range is written.
bool set_chip(const char *chip) {
  for (const model &m : kModels) {
    if (strcmp(m.chip, chip) != 0)
      continue;
    m.set_model();
    g_address = REG + m.high_address_lines * PIN;
    memcpy(flash, pattern::unerased(FLASH_BYTES, 1).data(), FLASH_BYTES);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  plat_start(argc, argv, &mcsprog_platform);
  reset_state();  // the program's start values, as its start-up sets them
  command_set set = {set_chip, kCommands,
                     (int)(sizeof kCommands / sizeof kCommands[0])};
  return run_command_bench(argc, argv, set);
}
