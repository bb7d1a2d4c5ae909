// The 16-bit program's entry. DOS enters at CS:IP with SS:SP at the
// top of the data segment and DS = ES = the PSP. Data and stack share one
// segment, so DS and ES are set to SS; the compiled code addresses through
// 32-bit registers, so the top half of ESP is cleared before it runs.
// Before all that, 8086 code refuses a CPU older than a 386.
#include <stdio.h>
#include <stdlib.h>

#include "platform/dos/need_386.h"
#include "platform/dos16/int21.h"

__asm__(
    ".section .text.start,\"ax\",@progbits\n"
    ".globl _start\n"
    "_start:\n"
    // 8086 code first: a CPU older than a 386 is told so and sent back.
    ".code16\n" NEED_386_ASM
    "\n.code16gcc\n"
    "\tmov %es, %dx\n"  // the PSP
    "\tmov %ss, %ax\n"
    "\tmov %ax, %ds\n"
    "\tmov %ax, %es\n"
    "\tmovzwl %sp, %esp\n"
    "\txorl %ebp, %ebp\n"
    "\tcld\n"
    "\tmov $__bss_start, %di\n"
    "\tmov $__bss_end, %cx\n"
    "\tsub %di, %cx\n"
    "\txor %al, %al\n"
    "\trep stosb\n"
    "\tmovzwl %dx, %edx\n"
    "\tpushl %edx\n"
    "\tcalll dos_setup\n"
    "\taddl $4, %esp\n"
    "\tpushl dos_argv\n"
    "\tpushl dos_argc\n"
    "\tcalll main\n"
    "\taddl $8, %esp\n"
    "\tpushl %eax\n"
    "\tcalll exit\n"
    ".text\n");

extern "C" void dos_setup(uint32_t psp) { dos_read_args((uint16_t)psp); }
