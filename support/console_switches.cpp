// Console flushing and the break keys: thin over the platform, which knows
// how its console and its break handling work.
#include "support/console_switches.h"

#include "platform/platform.h"

void flush_out(void) { con_flush(); }
void disable_ctrl_c_break(void) { break_disable(); }
void enable_ctrl_c_break(void) { break_restore(); }
