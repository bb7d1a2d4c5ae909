// avrprog: the AT90S8515 module. Module state and the menu commands.
#ifndef AVRPROG_AVRPROG_H
#define AVRPROG_AVRPROG_H

#include <stdint.h>

#include "support/all03ft.h"

enum { FLASH_WORDS = 4096, EEPROM_BYTES = 512 };

extern uint16_t flash[FLASH_WORDS];
extern uint8_t eeprom[EEPROM_BYTES];
extern uint8_t signature[3];
extern int lock_bit_1, lock_bit_2, spien, fstrt;
extern char flash_file_name[NAME_SIZE];
extern char eeprom_file_name[NAME_SIZE];

// Signal layer.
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

// Entry.
struct avr_options {
  int skip_speed_test;
  int help;
};
void parse_options(int argc, char **argv, struct avr_options *opt);
void display_help(void);
void menu_loop(void);

#endif
