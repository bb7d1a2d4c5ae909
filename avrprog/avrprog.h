// avrprog: the AT90S8515 module. Module state and the menu commands.
#ifndef AVRPROG_AVRPROG_H
#define AVRPROG_AVRPROG_H

#include <stdint.h>

#include "support/buffer_files.h"

enum { FLASH_WORDS = 4096, EEPROM_BYTES = 512 };

extern uint16_t flash[FLASH_WORDS];
extern uint8_t eeprom[EEPROM_BYTES];
extern uint8_t signature[3];
extern int lock_bit_1, lock_bit_2, spien, fstrt;
extern char flash_file_name[NAME_SIZE];
extern char eeprom_file_name[NAME_SIZE];

// Socket pins of the chip's programming signals; the chip sits with its
// pin 1 in socket pin 1. DATA is pins 1 to 8 (bank 0, bit k for pin k + 1).
enum {
  PIN_RESET = 9,  // 12 V enters programming mode
  PIN_RDY = 11,   // RDY/BSY, 1 = ready
  PIN_OE = 12,    // output enable, active low
  PIN_WR = 13,    // write pulse, active low
  PIN_BS = 14,    // byte select: 1 high byte, 0 low byte
  PIN_XA0 = 15,   // XA1, XA0: what an XTAL1 pulse loads
  PIN_XA1 = 16,
  PIN_XTAL1 = 19  // clock of the loads
};

// Command bytes.
enum {
  CMD_CHIP_ERASE = 0x80,
  CMD_WRITE_FUSE = 0x40,
  CMD_WRITE_LOCK = 0x20,
  CMD_WRITE_FLASH = 0x10,
  CMD_WRITE_EEPROM = 0x11,
  CMD_READ_SIGNATURE = 0x08,
  CMD_READ_FUSE_LOCK = 0x04,
  CMD_READ_FLASH = 0x02,
  CMD_READ_EEPROM = 0x03
};

// The chip's programming pins on the socket (chip_pins.cpp).
void chip_init(void);
void set_nreset_12v(void);
void wr_pb(unsigned value);
int rd_pb(void);
void ld_cmd(int bs, int command);
void ld_addr(int bs, int address);
void ld_data(int bs, int data);
uint8_t rd_chip_data(void);
void pulse_nwr(void);
int wait_rdy(void);
// Clears the screen, shows the heading, waits for the chip and Enter, shows
// the activity line, enters programming mode and loads the command byte.
void begin_command(const char *heading, const char *action, int command);

// Flash and EEPROM commands.
void write_flash(void);
void read_flash(void);
void blank_check(void);
void verify_flash(void);
void write_eeprom(void);
void read_eeprom(void);
void blank_check_eeprom(void);
void verify_eeprom(void);

// Fuses, lock bits, signature and erase.
void read_lock_fuse(void);
void edit_lock_fuse(void);
void write_fuse(void);
void write_lock(void);
void erase(void);
void read_signature(void);
void disp_lock_fuse(void);

// Buffer files.
void read_flash_buf_from_file(void);
void write_flash_buf_to_file(void);
void read_eeprom_buf_from_file(void);
void write_eeprom_buf_to_file(void);

// Entry: what the platform is told at start; the program as its start-up
// runs it, with its command line (frame/program_start.h); the state to
// its start values; the help option; the menu.
extern const struct plat_program avrprog_platform;
extern const struct program avrprog;
void reset_state(void);
void display_help(void);
void menu_loop(void);

#endif
