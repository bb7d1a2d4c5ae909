// The break keys' handler while the program runs: an interrupt return;
// and DOS's critical-error handler, which answers every disk error with
// Fail (AL = 3, DOS 3.0 and later) so that the DOS call returns error 53h
// and the program says what failed. Both in the program's code segment.
#include "platform/dos16/int21.h"

__asm__(
    ".text\n"
    ".globl dos_break_handler\n"
    "dos_break_handler:\n"
    "\tiretw\n"
    ".globl dos_critical_handler\n"
    "dos_critical_handler:\n"
    "\tmovb $3, %al\n"
    "\tiretw\n");
extern "C" void dos_break_handler(void);
extern "C" void dos_critical_handler(void);

far_ptr break_handler(uint8_t n) {
  return {code_segment(),
          (uint16_t)(uintptr_t)(n == DOS_CRITICAL_INT ? &dos_critical_handler
                                                      : &dos_break_handler)};
}
