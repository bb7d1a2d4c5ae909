/* An AT90S8515 program for the tests: a light that runs along port B, its
   steps from a table in flash, its pace and its name in EEPROM, its
   working copy of the steps in RAM (initialised data, which the start-up
   copies from flash). Flash: the code, the tables and the .data image;
   EEPROM: the .eeprom section. */
#include <avr/eeprom.h>
#include <avr/io.h>
#include <avr/pgmspace.h>

#define STEP(n) (uint8_t)(1u << ((n) & 7))
#define STEPS8(n) STEP(n), STEP(n + 1), STEP(n + 2), STEP(n + 3), \
    STEP(n + 4), STEP(n + 5), STEP(n + 6), STEP(n + 7)
#define STEPS64(n) STEPS8(n), STEPS8(n + 9), STEPS8(n + 18), \
    STEPS8(n + 27), STEPS8(n + 36), STEPS8(n + 45), STEPS8(n + 54), \
    STEPS8(n + 63)

/* 640 steps: the flash image runs past its first 512 bytes, where the
   programmer loads a new high address byte. */
static const uint8_t steps[] PROGMEM = {
    STEPS64(0), STEPS64(1), STEPS64(2), STEPS64(3), STEPS64(4),
    STEPS64(5), STEPS64(6), STEPS64(7), STEPS64(8), STEPS64(9),
};

static uint8_t mirror[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

uint16_t EEMEM pace = 5000;
char EEMEM name[] = "AT90S8515 chaser";

int main(void)
{
    uint16_t wait = eeprom_read_word(&pace);
    DDRB = 0xFF;
    for (;;) {
        for (uint16_t i = 0; i < sizeof steps; i++) {
            PORTB = pgm_read_byte(&steps[i]) ^ mirror[i & 7];
            for (volatile uint16_t n = 0; n < wait; n++)
                ;
        }
        mirror[0] = eeprom_read_byte((const uint8_t *)&name[0]);
    }
}
