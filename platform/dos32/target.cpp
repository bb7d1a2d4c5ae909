// The 32-bit build rounds the level sum to single precision, as its x87
// code did, and ends text lines as DOS does.
#include "platform/platform.h"

enum plat_sum plat_level_sum(void) { return PLAT_SUM_ROUNDED; }

const char *plat_line_end(void) { return "\r\n"; }
