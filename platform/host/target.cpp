// The host build computes the supply levels as the 32-bit DOS build does,
// and ends text lines as Linux does; names keep to the characters 32 to
// 126: a terminal's character may be several bytes.
#include "platform/platform.h"

enum plat_sum plat_level_sum(void) { return PLAT_SUM_ROUNDED; }
bool plat_code_page_names(void) { return false; }

const char *plat_line_end(void) { return "\n"; }
