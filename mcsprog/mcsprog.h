// mcsprog: the AT89C5x module. Module state, the flash programming signals
// on the socket and the menu commands.
#ifndef MCSPROG_MCSPROG_H
#define MCSPROG_MCSPROG_H

#include <stdint.h>

#include "support/buffer_files.h"

enum { FLASH_BYTES = 16384 };

// Socket pins of the chip's programming signals (chip pin n sits in socket
// pin n). A0-A7 are pins 1-8, written as one register.
enum {
  PIN_RST = 9,
  PIN_RDY = 14,   // P3.4, RDY/BSY: 1 = ready
  PIN_P3_6 = 16,  // mode bit 2
  PIN_P3_7 = 17,  // mode bit 3
  PIN_A8 = 21,    // P2.0; A8-A13 on pins 21-26 (P2.0-P2.5), A13 for the AT89C55
  PIN_P2_6 = 27,  // mode bit 0
  PIN_P2_7 = 28,  // mode bit 1
  PIN_PSEN = 29,
  PIN_PROG = 30,  // ALE/PROG, idle high, pulsed low
  PIN_VPP = 31,   // EA/VPP: logic high or 12 V
  PIN_D0 = 39     // P0.0; D0-D7 on pins 39 down to 32
};

// Flash programming mode codes: bit 0 on P2.6, bit 1 on P2.7, bit 2 on
// P3.6, bit 3 on P3.7.
enum {
  FPM_READ_SIGNATURE = 0,
  FPM_CHIP_ERASE = 1,
  FPM_WRITE_LOCK_BIT_2 = 3,
  FPM_WRITE_LOCK_BIT_3 = 5,
  FPM_READ_FLASH = 12,
  FPM_WRITE_FLASH = 14,
  FPM_WRITE_LOCK_BIT_1 = 15
};

enum { SIGNATURE_ADDRESS = 0x30 };

extern uint8_t flash[FLASH_BYTES];
extern uint16_t max_flash_addr;
extern int lock_bit_1, lock_bit_2, lock_bit_3;
extern uint8_t signature[3];
extern int programming_voltage;
extern int long_delay;
extern int micro_controller_model;
extern char flash_file_name[NAME_SIZE];

// The chip's programming pins on the socket (chip_pins.cpp).
void wr_chip_data(uint8_t data);
uint8_t rd_chip_data(void);
void wr_chip_address(uint16_t address);
void wr_fpm(uint8_t code);
void pulse_nprog_x(float ms);
void pulse_nprog(void);
void set_nea_12v(void);
int wait_rdy(void);
void prime_rdy(void);  // reads the ready line, the value not used
void chip_init(void);
int test_if_timer(void);

// The frame every chip command runs in: refusal without timing, the
// dialogue up to the activity line, programming mode with 12 V where it is
// used, and back to the idle socket.
struct chip_command {
  const char *title;
  const char *activity;
  int timed;     // needs the calibrated delay loop
  int uses_12v;  // 12 V on EA/VPP when programming_voltage is 12
};
int begin_chip_command(const struct chip_command *c);  // 0: refused
void end_chip_command(const struct chip_command *c);

// Chip commands.
void erase(void);
void write(void);
void read(void);
void blank_check(void);
void verify(void);
void read_signature(void);
void write_lock_bits(void);
void print_lock_bits(void);
void edit_lock_bits(void);

// Model, voltage and pulse settings. A model comes with its flash range.
void set_model_51(void);
void set_model_52(void);
void set_model_55(void);
void set_vpp_5v(void);
void set_vpp_12v(void);
void set_pulse_100us(void);
void set_pulse_10ms(void);
float pulse_ms(void);  // the write and lock-bit pulse, 100 us or 10 ms
void print_settings_line(void);
void edit_model_and_voltage(void);

// Buffer files.
void read_flash_buf_from_file(void);
void write_flash_buf_to_file(void);

// Entry: what the platform is told at start; the program as its start-up
// runs it, with its command line (frame/program_start.h); the state to
// its start values; the help option; the menu.
extern const struct plat_program mcsprog_platform;
extern const struct program mcsprog;
void reset_state(void);
void display_help(void);
void menu_loop(void);

#endif
