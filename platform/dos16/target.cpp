// The 16-bit build keeps the level sum exact, as its x87 unit's full
// precision did before the build went without one, and ends text lines as
// DOS does.
#include "platform/platform.h"

enum plat_sum plat_level_sum(void) { return PLAT_SUM_EXTENDED; }

const char *plat_line_end(void) { return "\r\n"; }
