// Socket pin drivers: each changes one bit of a shadow byte and writes the
// whole byte. Pin p is bit (p - 1) % 8 of bank (p - 1) / 8 in the logic,
// Vop and Vhh registers; the Vcc and Vhh-c switches exist on a few pins.
#include "all03/all03.h"
#include "platform/platform.h"

// Vcc switch of each pin: shadow element (0: id 0xED, 1: id 0xEE) and bit
// mask; element -1 where the pin has none.
struct vcc_switch {
  int8_t element;
  uint8_t mask;
};

static const struct vcc_switch vcc_switches[41] = {
    {-1, 0},                                                // (no pin 0)
    {1, 0x20}, {-1, 0},   {-1, 0},   {-1, 0},   {1, 0x10},  // pins 1-5
    {-1, 0},   {1, 0x08}, {-1, 0},   {1, 0x04}, {-1, 0},    // pins 6-10
    {-1, 0},   {-1, 0},   {-1, 0},   {-1, 0},   {-1, 0},    // pins 11-15
    {-1, 0},   {-1, 0},   {-1, 0},   {-1, 0},   {-1, 0},    // pins 16-20
    {-1, 0},   {-1, 0},   {-1, 0},   {-1, 0},   {-1, 0},    // pins 21-25
    {1, 0x02}, {1, 0x01}, {0, 0x80}, {0, 0x40}, {0, 0x20},  // pins 26-30
    {0, 0x10}, {0, 0x08}, {-1, 0},   {0, 0x04}, {-1, 0},    // pins 31-35
    {0, 0x02}, {-1, 0},   {-1, 0},   {-1, 0},   {0, 0x01},  // pins 36-40
};

// Vhh-c switches: pins 28 to 32 in bits 7 down to 3 of id 0xF5.
static const int VHH_C_FIRST = 28, VHH_C_LAST = 32;

static int bank_of(int pin) { return (pin - 1) / 8; }
static int mask_of(int pin) { return 1 << ((pin - 1) % 8); }

// The pin's bit in the register of its bank, of the registers from
// bank0_id on (one of five, eight pins each).
static void wr_bank_bit(int bank0_id, int pin, int on) {
  wr_reg_bits(bank0_id + bank_of(pin), mask_of(pin), on);
}

void wr_pin(int pin, int level) { wr_bank_bit(ID_TTL, pin, level); }

int rd_pin(int pin) {
  wr_pin(pin, 1);
  return (rd(ID_TTL + bank_of(pin)) & mask_of(pin)) ? 1 : 0;
}

// Each reading sets the pin's logic output high and reads its bank. A
// socket that the platform took (plat_socket_taken) has no chip to wait
// for: the wait ends at once, and the command stops at its next look.
int wait_pin_high(int pin, uint32_t readings) {
  for (uint32_t n = 0; n < readings; n++)
    if (rd_pin(pin) || plat_socket_taken())
      return 0;
  return 1;
}

void wr_vop_pin(int pin, int on) { wr_bank_bit(ID_VOP_EN, pin, on); }
void wr_vhh_pin(int pin, int on) { wr_bank_bit(ID_VHH_EN, pin, on); }

// Both Vcc registers are written, whichever holds the pin's switch; the
// other (and both, for a pin without one) with its shadow as it is.
void wr_vcc_pin(int pin, int on) {
  struct vcc_switch s = vcc_switches[pin >= 1 && pin <= 40 ? pin : 0];
  for (int element = 0; element < 2; element++)
    wr_reg_bits(ID_VCC_EN + element, s.element == element ? s.mask : 0, on);
}

// Written also for a pin without a Vhh-c switch, with its shadow as it is.
void wr_vhh_c_pin(int pin, int on) {
  int has = pin >= VHH_C_FIRST && pin <= VHH_C_LAST;
  wr_reg_bits(ID_VHH_EN_C, has ? 0x80 >> (pin - VHH_C_FIRST) : 0, on);
}

static void wr_other_bit(int mask, int on) {
  wr_reg_bits(ID_OTHER_EN, mask, on);
}

// Every connection raises the pin's logic output and opens its other
// sources before the wanted source is switched on.
void set_gnd_20(void) {
  wr_pin(20, 1);
  wr_vhh_pin(20, 0);
  wr_vop_pin(20, 0);
  wr_other_bit(OTHER_GND_11_30, 0);
}

void set_gnd_11_30(void) {
  wr_pin(11, 1);
  wr_vhh_pin(11, 0);
  wr_vop_pin(11, 0);
  wr_pin(30, 1);
  wr_vhh_pin(30, 0);
  wr_vop_pin(30, 0);
  wr_vcc_pin(30, 0);
  wr_vhh_c_pin(30, 0);
  wr_other_bit(OTHER_GND_11_30, 1);
}

void wr_vop24_7(int on) {
  wr_pin(7, 1);
  wr_vhh_pin(7, 0);
  wr_vop_pin(7, 0);
  wr_vcc_pin(7, 0);
  wr_other_bit(OTHER_VOP24_7, on);
}

void wr_vop24_25(int on) {
  wr_pin(25, 1);
  wr_vhh_pin(25, 0);
  wr_vop_pin(25, 0);
  wr_other_bit(OTHER_VOP24_25, on);
}

void wr_osc_2_3(int on) {
  wr_pin(2, 1);
  wr_pin(3, 1);
  wr_vhh_pin(2, 0);
  wr_vhh_pin(3, 0);
  wr_other_bit(OTHER_OSC_2_3, on);
}

void wr_osc_18_19(int on) {
  wr_pin(18, 1);
  wr_pin(19, 1);
  wr_vhh_pin(18, 0);
  wr_vhh_pin(19, 0);
  wr_vop_pin(18, 0);
  wr_vop_pin(19, 0);
  wr_other_bit(OTHER_OSC_18_19, on);
}

void select_f_osc(int on) { wr_other_bit(OTHER_F_OSC, on); }

void set_vcc_40(void) {
  wr_pin(40, 1);
  wr_vhh_pin(40, 0);
  wr_vcc_pin(40, 1);
}
