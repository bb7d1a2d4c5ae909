// Inside the 16-bit DOS platform: direct calls of DOS (INT 21h). Small
// model: DS = ES = SS hold every datum, CS the code; a data pointer is an
// offset into DS.
#ifndef PLATFORM_DOS16_INT21_H
#define PLATFORM_DOS16_INT21_H

#include <stdint.h>

#include "platform/dos/dos.h"

// Registers in and out of one INT 21h call; carry set means failure, with
// the DOS error code in ax.
struct dos_regs {
  uint16_t ax, bx, cx, dx;
};
bool int21(dos_regs *r);

uint16_t code_segment(void);

#endif
