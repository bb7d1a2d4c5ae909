// Inside the 16-bit DOS platform: calls of DOS (INT 21h) and the start-up's
// view of the program. Small model: DS = ES = SS hold every datum, CS the
// code; a data pointer is an offset into DS.
#ifndef PLATFORM_DOS16_DOS_H
#define PLATFORM_DOS16_DOS_H

#include <stdint.h>

// Registers in and out of one INT 21h call; carry set means failure, with
// the DOS error code in ax.
struct dos_regs {
  uint16_t ax, bx, cx, dx;
};
bool int21(dos_regs *r);

// Far pointers of DOS: a segment and an offset.
struct far_ptr {
  uint16_t seg, off;
};
far_ptr get_vector(uint8_t n);          // service 35h
void set_vector(uint8_t n, far_ptr p);  // service 25h
uint16_t code_segment(void);
uint8_t far_peek(uint16_t seg, uint16_t off);

// Ends the program through service 4Ch after the break vectors are back.
extern "C" [[noreturn]] void _exit(int status);

#endif
