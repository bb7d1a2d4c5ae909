// The break keys' handler while the program runs: an interrupt return, in
// the program's code segment.
#include "platform/dos16/dos.h"

__asm__(
    ".text\n"
    ".globl dos_break_handler\n"
    "dos_break_handler:\n"
    "\tiretw\n");
extern "C" void dos_break_handler(void);

far_ptr break_handler(uint8_t) {
  return {code_segment(), (uint16_t)(uintptr_t)&dos_break_handler};
}
