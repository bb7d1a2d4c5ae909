// Console flushing and the break keys, process-wide switches of the
// console.
#ifndef SUPPORT_CONSOLE_SWITCHES_H
#define SUPPORT_CONSOLE_SWITCHES_H

void flush_out(void);
void disable_ctrl_c_break(void);
void enable_ctrl_c_break(void);

#endif
