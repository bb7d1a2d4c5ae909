// What the two DOS targets share: far pointers of real-mode DOS, the DOS
// file-handle calls, the real-mode interrupt vectors and a byte read from
// another segment. Each target makes these calls its own way: directly in
// real mode, through the DPMI host in protected mode.
#ifndef PLATFORM_DOS_DOS_H
#define PLATFORM_DOS_DOS_H

#include <stdint.h>

#include "platform/dos/dos_services.h"

// A real-mode address: a segment and an offset.
struct far_ptr {
  uint16_t seg, off;
};

// The outcome of one DOS call: carry clear, and what DOS left in AX, BX,
// CX and DX; on failure ax holds the DOS error code.
struct dos_result {
  bool ok;
  uint16_t ax, bx, cx, dx;
};

// INT 21h with these registers and nothing in memory: close, seek, IOCTL,
// free space.
dos_result dos_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx);
// A service on a name in DS:DX: 3Ch, 3Dh (AX = service << 8 | access
// mode), 41h, 43h (CX the attributes to set), 5Bh (CX the attributes).
dos_result dos_name_call(uint16_t ax, const char *name, uint16_t cx = 0);
// Service 56h: old in DS:DX, new in ES:DI.
dos_result dos_rename(const char *old_name, const char *new_name);
// Services 3Fh and 40h; ax is the count moved.
dos_result dos_read(uint16_t handle, void *buf, uint16_t n);
dos_result dos_write(uint16_t handle, const void *buf, uint16_t n);

// The real-mode interrupt vectors, and the handler vector n gets while the
// program runs: for the break keys an IRET (INT 1Bh's may also note the
// key), for INT 24h one that answers Fail.
far_ptr get_vector(uint8_t n);
void set_vector(uint8_t n, far_ptr p);
far_ptr break_handler(uint8_t n);

// A byte of another segment: a real-mode segment in the 16-bit build, a
// selector in the 32-bit one (where DPMI gives the PSP and environment
// selectors of their own).
uint8_t far_peek(uint16_t seg, uint16_t off);

// The command line from the PSP: the program's path as argv[0], then the
// words of the command tail.
extern "C" {
extern int dos_argc;
extern char **dos_argv;
}
void dos_read_args(uint16_t psp);

// The program handed to plat_start, and the console streams as the target
// keeps them (set up by plat_start).
const struct plat_program *dos_program(void);
void dos_console_start(void);

// The next key when standard input is not the console (key_file.cpp): a
// file, or a device such as NUL or AUX; -1 when it is the console, whose
// keys the target's console service gives. The end of the input ends the
// program with status 3.
int dos_file_key(void);

// Ends the program through service 4Ch after the break vectors are back.
extern "C" [[noreturn]] void _exit(int status);

#endif
