// Compiler facts of the host and 32-bit builds.
#ifndef PLATFORM_HOST_PLAT_CONFIG_H
#define PLATFORM_HOST_PLAT_CONFIG_H

// The supply level sum is rounded to single precision before the division.
#define PLAT_EXTENDED_LEVEL_SUM 0

#endif
