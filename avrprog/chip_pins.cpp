// AT90S8515 parallel (high-voltage) programming through the socket. The
// program makes every edge itself: no waits between pin changes, so each
// pulse lasts as long as the register writes that make it.
#include <stdio.h>

#include "all03/all03.h"
#include "avrprog/avrprog.h"
#include "support/keys.h"
#include "support/sleep.h"

// Levels of XA1 and XA0 that select what an XTAL1 pulse loads.
struct load_select {
  int xa1;
  int xa0;
};
static const struct load_select LOAD_COMMAND = {1, 0};
static const struct load_select LOAD_ADDRESS = {0, 0};
static const struct load_select LOAD_DATA = {0, 1};

// The ready wait gives up after this many readings per calibrated
// millisecond; a reading costs several register accesses, so the wait
// lasts longer than this many milliseconds.
static const uint32_t RDY_POLL_MS = 5;

// The Vcc and Vhh levels are set first, the chip is grounded and its
// control pins driven before Vcc reaches pin 40; RESET stays low for four
// more register writes, then rises to a logic 1 and to 12 V.
void chip_init(void) {
  set_vcc(5.0f);
  set_vhh(12.0f);
  set_gnd_20();
  wr_pin(PIN_RESET, 0);
  wr_pin(PIN_BS, 0);
  wr_pin(PIN_WR, 1);
  wr_pin(PIN_OE, 1);
  wr_pin(PIN_XTAL1, 0);
  set_vcc_40();
  for (int i = 0; i < 4; i++)
    wr_pin(PIN_OE, 1);
  wr_pin(PIN_RESET, 1);
  set_nreset_12v();
}

// The pin's other sources are off and its logic output high before Vhh is
// switched on.
void set_nreset_12v(void) {
  wr_vcc_pin(PIN_RESET, 0);
  wr_vop_pin(PIN_RESET, 0);
  wr_pin(PIN_RESET, 1);
  wr_vhh_pin(PIN_RESET, 1);
}

void wr_pb(unsigned value) {
  wr_ttl_buf(0, (int)(value & 0xFF));
  wr(ID_TTL, rd_ttl_buf(0));
}

// The logic outputs go high first: the chip can only pull a line low.
int rd_pb(void) {
  wr_ttl_buf(0, 0xFF);
  wr(ID_TTL, rd_ttl_buf(0));
  return rd(ID_TTL);
}

static void ld(struct load_select sel, int bs, int byte) {
  wr_pin(PIN_XA1, sel.xa1);
  wr_pin(PIN_XA0, sel.xa0);
  wr_pin(PIN_BS, bs);
  wr_pb((unsigned)byte);
  wr_pin(PIN_XTAL1, 0);
  wr_pin(PIN_XTAL1, 1);
  wr_pin(PIN_XTAL1, 0);
}

void ld_cmd(int bs, int command) { ld(LOAD_COMMAND, bs, command); }
void ld_addr(int bs, int address) { ld(LOAD_ADDRESS, bs, address); }
void ld_data(int bs, int data) { ld(LOAD_DATA, bs, data); }

uint8_t rd_chip_data(void) {
  wr_pin(PIN_OE, 0);
  int value = rd_pb();
  wr_pin(PIN_OE, 1);
  return (uint8_t)value;
}

void pulse_nwr(void) {
  wr_pin(PIN_WR, 1);
  wr_pin(PIN_WR, 0);
  wr_pin(PIN_WR, 1);
}

// With no calibration the budget is 0: no reading, a timeout at once.
int wait_rdy(void) {
  return wait_pin_high(PIN_RDY, RDY_POLL_MS * get_one_ms());
}

// Every chip command opens the same way: its heading, the request for the
// chip, Enter, its activity line, programming mode and its command byte.
void begin_command(const char *heading, const char *action, int command) {
  clear_screen();
  printf("%s", heading);
  printf("\nInsert AT90S8515 and press <ENTER>\n\n");
  wait_enter();
  printf("%s", action);
  chip_init();
  ld_cmd(0, command);
}
