// Compiler facts of the 32-bit protected-mode build.
#ifndef PLATFORM_DOS32_PLAT_CONFIG_H
#define PLATFORM_DOS32_PLAT_CONFIG_H

// The supply level sum is rounded to single precision before the division.
#define PLAT_EXTENDED_LEVEL_SUM 0

#endif
