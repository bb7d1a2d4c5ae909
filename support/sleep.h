// Calibrated busy-loop delays. one_ms is the number of loop units that last
// one millisecond, measured once against the BIOS tick count; 0 means the
// loop is not calibrated and every delay returns at once.
#ifndef SUPPORT_SLEEP_H
#define SUPPORT_SLEEP_H

#include <stdint.h>

int32_t get_timer_ticks(void);
uint32_t get_one_ms(void);
void dummy(uint32_t n);
int test_timer(void);
void delay_ms(int ms);
void fdelay_ms(float ms);

#endif
