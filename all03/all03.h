// ALL03 programmer card: two I/O ports at the card's base address, the id
// port at base and the data port at base + 2. Every register has a one-byte
// id; the card's control registers cannot be read back, so every written
// value is kept in a shadow byte here.
#ifndef ALL03_ALL03_H
#define ALL03_ALL03_H

#include <stdint.h>

#include "all03/card_base.h"

// Register ids.
enum {
  ID_TTL = 0xE0,       // 0xE0..0xE4: logic outputs / pin levels, pins 1-40
  ID_VOP = 0xE5,       // Vop supply level
  ID_VHH = 0xE6,       // Vhh supply level
  ID_VCC = 0xE7,       // Vcc supply level
  ID_VOP_EN = 0xE8,    // 0xE8..0xEC: Vop switches, pins 1-40
  ID_VCC_EN = 0xED,    // 0xED, 0xEE: Vcc switches of 14 pins
  ID_OTHER_EN = 0xEF,  // ground, oscillator and vop24 paths
  ID_VHH_EN = 0xF0,    // 0xF0..0xF4: Vhh switches, pins 1-40
  ID_VHH_EN_C = 0xF5,  // 0xF5, 0xF6: Vhh-c switches of pins 28-32
  ID_F7 = 0xF7         // bit 3: LED
};

// Bits of other_en (id 0xEF).
enum {
  OTHER_GND_11_30 = 0x01,  // 0: ground on pin 20, 1: ground on pins 11 and 30
  OTHER_VOP24_7 = 0x02,
  OTHER_VOP24_25 = 0x04,
  OTHER_OSC_2_3 = 0x08,
  OTHER_OSC_18_19 = 0x10,
  OTHER_F_OSC = 0x20
};

enum { ID_F7_LED = 0x08 };

enum { DEFAULT_BASE = 0x2E0, BASE_COUNT = 16 };

// Port access: a register write is its id out to the id port, then the
// value out to the data port; a read, the id out, then a byte in.
void wr_id(int id);
void wr_data(int value);
int rd_data(void);
void wr(int id, int value);
int rd(int id);

// The writes of a register that keep its shadow byte (ids 0xE0 to 0xF7):
// one change of the shadow, then the register written with it.
// Writes value to the register and keeps it as its shadow.
void wr_reg(int id, int value);
// Sets (on not 0) or clears the mask's bits of the shadow, then writes the
// register; a mask of 0 writes the shadow as it is.
void wr_reg_bits(int id, int mask, int on);

// The card layer's state as the program starts: the default base address
// and its ports, every shadow byte 0. Touches no port.
void reset_card_state(void);

// Shadow accessors: never touch the card. Of the register access and the
// shadow bytes, the modules use wr, rd, wr_ttl_buf and rd_ttl_buf, which
// put a byte on pins 1 to 8 with one register write; everything else they
// drive through the supply and pin drivers below.
int rd_ttl_buf(int i);
void wr_ttl_buf(int i, int value);
int rd_vop_en_buf(int i);
void wr_vop_en_buf(int i, int value);
int rd_vhh_en_buf(int i);
void wr_vhh_en_buf(int i, int value);
int rd_vcc_en_buf(int i);
void wr_vcc_en_buf(int i, int value);
int rd_vhh_en_c_buf(int i);
void wr_vhh_en_c_buf(int i, int value);
int rd_vhh_buf(void);
void wr_vhh_buf(int value);
int rd_vcc_buf(void);
void wr_vcc_buf(int value);
int rd_vop_buf(void);
void wr_vop_buf(int value);
int rd_other_en_buf(void);
void wr_other_en_buf(int value);
int rd_id_f7_buf(void);
void wr_id_f7_buf(int value);

// Base address; the ports follow it at the next init_h.
int get_base_address(void);
void set_base_address(int address);
// The command-line option "-bxxx" / "-Bxxx": the hexadecimal number after
// the first two characters, as "%x" reads it, its low 16 bits. Returns
// BASE_NOT_OPTION when arg is no such option, BASE_NO_NUMBER when it is
// one without a number (*address untouched), BASE_GIVEN when it gives one,
// BASE_REFUSED when no card can sit there (all03/card_base.h; *address
// holds it).
enum { BASE_NOT_OPTION, BASE_NO_NUMBER, BASE_GIVEN, BASE_REFUSED };
int parse_base_option(const char *arg, uint16_t *address);
// The option applied: a number becomes the base address; with no number,
// or one that is refused, the base address stays as it was. Returns 0 when
// arg is no such option.
int set_base_option(const char *arg);
// The option looked at before the start-up touches anything: 0 when arg
// is no such option, 1 when it is one the program takes, 2 when its number
// is refused (*address).
int check_base_option(const char *arg, unsigned *address);
// The base addresses that the base-address editor offers, n = 0 to 15.
uint16_t get_tab_base(int n);
// The card's ports that this command line lets the program reach: at most
// max of them; returns how many.
int card_ports(int argc, char *const *argv, uint16_t *ports, int max);
// The ports in use, taken from the base address by derive_ports, init_h's
// first step.
uint16_t get_id_port(void);
uint16_t get_data_port(void);
void derive_ports(void);

// Supplies, idle state, detection, LED.
// Level code of a supply for a voltage: the sum volts + 0.6 either rounded
// to single precision (host and 32-bit builds) or kept exact, as at the x87
// unit's precision (16-bit build), before it is divided by the supply's
// step; the codes are the x87 unit's, without one. The target says which
// it uses (plat_level_sum).
int level_code_rounded(float volts, double step);
int level_code_extended(float volts, double step);
void set_vop(float volts);
void set_vhh(float volts);
void set_vcc(float volts);
void init_h(void);
int test_base_address(void);
void wr_led_good(int on);

// Socket pin drivers (pins 1 to 40).
void wr_pin(int pin, int level);
int rd_pin(int pin);
// Reads the pin with rd_pin until it is high, at most readings times:
// 0 when it was, 1 when it never was (at once for 0 readings); 0 as soon as
// the platform took the socket (plat_socket_taken), which has no chip left
// to wait for.
int wait_pin_high(int pin, uint32_t readings);
void wr_vop_pin(int pin, int on);
void wr_vhh_pin(int pin, int on);
void wr_vcc_pin(int pin, int on);
void wr_vhh_c_pin(int pin, int on);
void set_gnd_20(void);
void set_gnd_11_30(void);
void wr_vop24_7(int on);
void wr_vop24_25(int on);
void wr_osc_2_3(int on);
void wr_osc_18_19(int on);
void select_f_osc(int on);
void set_vcc_40(void);

// Diagnostics screens and conversions.
void edit_base(void);
void dump(void);
char dec_to_hex(int n);
int hex_to_dec(int c);
uint8_t reverse_bits(uint8_t b);

#endif
