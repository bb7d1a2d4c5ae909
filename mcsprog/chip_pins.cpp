// AT89C5x flash programming signals on the socket: address on P1 and P2,
// data on P0, the mode on P2.6, P2.7, P3.6 and P3.7, the strobe on
// ALE/PROG, the program enable on EA/VPP and the ready line on P3.4. Every
// logic change is a full register write; no delay sits between address,
// data, mode and strobe changes beyond the bus accesses themselves.
#include <stdio.h>

#include "all03/all03.h"
#include "mcsprog/mcsprog.h"
#include "support/sleep.h"

// Pin register banks read by rd_chip_data: pins 25-32 and pins 33-40.
static const int BANK_25_32 = 3, BANK_33_40 = 4;
static const int FIRST_PIN_OF_BANK_25_32 = 25;

// The ready wait's budget: this many readings of the ready line per
// calibrated millisecond.
static const uint32_t RDY_POLL_MS = 5;

// The mode pins in the order of the mode code's bits.
static const int fpm_pins[4] = {PIN_P2_6, PIN_P2_7, PIN_P3_6, PIN_P3_7};

// Upper address lines: A8-A12 on P2.0-P2.4, and A13 on P2.5 (pin 26) for a
// model whose range goes past 0x1FFF (the AT89C55's 0x2000-0x2FFF). The
// smaller parts ignore P2.5, so it is left alone for them: a write per
// address saved.
enum { HIGH_ADDRESS_LINES = 6, A13_FROM = 0x2000 };

void wr_chip_data(uint8_t data) {
  for (int i = 0; i < 8; i++)
    wr_pin(PIN_D0 - i, (data >> i) & 1);
}

// All eight data outputs high first (the pull-ups the chip pulls low), then
// two register reads: pins 33-40, then pins 25-32.
uint8_t rd_chip_data(void) {
  wr_chip_data(0xFF);
  unsigned levels = (unsigned)rd(ID_TTL + BANK_33_40) << 8;
  levels |= (unsigned)rd(ID_TTL + BANK_25_32);
  unsigned data = 0;
  for (int i = 0; i < 8; i++)
    data |= ((levels >> (PIN_D0 - i - FIRST_PIN_OF_BANK_25_32)) & 1) << i;
  return (uint8_t)data;
}

void wr_chip_address(uint16_t address) {
  wr_ttl_buf(0, address & 0xFF);  // A0-A7 change together
  wr(ID_TTL, rd_ttl_buf(0));
  int lines =
      max_flash_addr > A13_FROM ? HIGH_ADDRESS_LINES : HIGH_ADDRESS_LINES - 1;
  for (int i = 0; i < lines; i++)
    wr_pin(PIN_A8 + i, (address >> (8 + i)) & 1);
}

void wr_fpm(uint8_t code) {
  for (int i = 0; i < 4; i++)
    wr_pin(fpm_pins[i], (code >> i) & 1);
}

void pulse_nprog_x(float ms) {
  wr_pin(PIN_PROG, 1);
  wr_pin(PIN_PROG, 0);
  fdelay_ms(ms);
  wr_pin(PIN_PROG, 1);
}

void pulse_nprog(void) {
  wr_pin(PIN_PROG, 1);
  wr_pin(PIN_PROG, 0);
  wr_pin(PIN_PROG, 1);
}

// The pin's logic output goes high and its other sources open before Vhh,
// set to 12 V by chip_init, is switched on.
void set_nea_12v(void) {
  wr_pin(PIN_VPP, 1);
  wr_vcc_pin(PIN_VPP, 0);
  wr_vhh_c_pin(PIN_VPP, 0);
  wr_vop_pin(PIN_VPP, 0);
  wr_vhh_pin(PIN_VPP, 1);
}

// Counts polls of the ready line, 5 x one_ms of them, not milliseconds.
int wait_rdy(void) {
  return wait_pin_high(PIN_RDY, RDY_POLL_MS * get_one_ms());
}

// Before every pulse and every read the ready line is read and the value
// dropped, for the read's first step: P3.4's logic output goes high, so
// that the card stops holding low the chip's ready/busy output (low since
// init_h). Once it is high the later reads change no level; they stay as
// the accesses, and the pace, that the chip has always seen.
void prime_rdy(void) { rd_pin(PIN_RDY); }

// From the idle socket into programming mode. The mode pins keep what they
// had (code 0 after init_h) until the command selects its mode.
void chip_init(void) {
  set_gnd_20();
  set_vcc(5.0f);
  set_vhh(12.0f);  // also for 5 V programming: it reaches no pin yet
  set_vcc_40();
  select_f_osc(1);
  wr_osc_18_19(1);
  for (int i = 0; i < 5; i++)
    wr_pin(PIN_RST, 0);  // RST low a while
  wr_pin(PIN_RST, 1);
  wr_pin(PIN_PSEN, 0);
  wr_pin(PIN_PROG, 1);
  wr_pin(PIN_VPP, 1);
  wr_chip_data(0xFF);
  wr_chip_address(0xFFFF);
}

// Three "!", as mcsprog's start-up error of the same name.
int test_if_timer(void) {
  if (get_one_ms() != 0)
    return 0;
  printf("\n\b* ALL03 Error - Timing not OK!!!\n");
  return 1;
}
