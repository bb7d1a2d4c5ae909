// The BIOS time-of-day count from the system clock: ticks since local
// midnight, 1193182 / 65536 a second. Shared by the host build and the
// emulated DOS machine.
#ifndef PLATFORM_HOST_TIME_OF_DAY_H
#define PLATFORM_HOST_TIME_OF_DAY_H

#include <stdint.h>

int32_t system_bios_ticks(void);

#endif
