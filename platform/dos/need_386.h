/* The first instructions of both DOS start-ups (the 16-bit program's _start
   and the 32-bit program's real-mode stub): the programs are 386 code, so
   these few are 8086 code, which an 8086 or a 286 runs as well, and tell a
   386 from the older CPUs by what real-mode code can put in FLAGS bits 12
   to 15 (IOPL in 12-13, NT in 14, 15 reserved). An 8086 or 80186 shows the
   four bits always set; a 286 in real mode shows them always clear; a 386
   lets them be set, but for bit 15. On an older CPU the start-up prints the
   message through DOS service 09h and ends with service 4Ch, status 2, as
   the other start-up refusals do.

   NEED_386 is the assembler text for a .S file, NEED_386_ASM the same as a
   string for an asm block of C++ code; both must be assembled as .code16
   (no operand-size or address-size prefix) and end up in the segment that
   CS addresses. AX, CX and DX are changed; on a 386 FLAGS are given back
   as they were, so that no IOPL or NT bit set by the test stays behind (a
   refusal leaves the stack as it is: DOS ends the program). The labels
   mark where the 8086 code ends (need_386_message: the text follows) and
   where the 386 code goes on (need_386_done). */
#ifndef PLATFORM_DOS_NEED_386_H
#define PLATFORM_DOS_NEED_386_H

#include "platform/dos/dos_services.h"

#define EXIT_NO_386 2
#define FLAGS_TOP_BITS 0xF000 /* FLAGS bits 12-15 */

/* clang-format off */
#define NEED_386                                                            \
	pushfw;                 /* FLAGS as they were, for the 386 */         \
	pushfw;                                                               \
	popw	%cx;                                                          \
	movw	%cx, %ax;                                                     \
	andw	$(FLAGS_TOP_BITS ^ 0xFFFF), %ax;  /* 12-15 cleared */         \
	pushw	%ax;                                                          \
	popfw;                                                                \
	pushfw;                                                               \
	popw	%ax;                                                          \
	andw	$(FLAGS_TOP_BITS), %ax;                                       \
	cmpw	$(FLAGS_TOP_BITS), %ax;                                       \
	je	need_386_refuse;        /* 8086 or 80186: all four set */       \
	orw	$(FLAGS_TOP_BITS), %cx;           /* 12-15 set */               \
	pushw	%cx;                                                          \
	popfw;                                                                \
	pushfw;                                                               \
	popw	%ax;                                                          \
	popfw;                                                                \
	testw	$(FLAGS_TOP_BITS), %ax;                                       \
	jnz	need_386_done;          /* 386: IOPL and NT could be set */     \
need_386_refuse:                /* a 286 comes on: all four clear */    \
	pushw	%cs;                                                          \
	popw	%ds;                                                          \
	movw	$need_386_message, %dx;                                       \
	movw	$(DOS_PRINT_STRING << 8), %ax;                                \
	int	$(DOS_INT);                                                   \
	movw	$(DOS_EXIT << 8 | EXIT_NO_386), %ax;                          \
	int	$(DOS_INT);                                                   \
need_386_message:                                                         \
	.ascii	"This program needs a 386 or later.\r\n$";                  \
need_386_done:
/* clang-format on */

#define NEED_386_TEXT_(...) #__VA_ARGS__
#define NEED_386_TEXT(text) NEED_386_TEXT_(text)
#define NEED_386_ASM NEED_386_TEXT(NEED_386)

#endif
