// Compiler facts of the 16-bit real-mode build.
#ifndef PLATFORM_DOS16_PLAT_CONFIG_H
#define PLATFORM_DOS16_PLAT_CONFIG_H

// The supply level sum stays exact, as the x87 unit's full precision kept
// it, rather than rounded to single precision.
#define PLAT_EXTENDED_LEVEL_SUM 1

#endif
