// The host build computes the supply levels as the 32-bit DOS build does,
// and ends text lines as Linux does.
#include "platform/platform.h"

enum plat_sum plat_level_sum(void) { return PLAT_SUM_ROUNDED; }

const char *plat_line_end(void) { return "\n"; }
