// The 32-bit program's entry. The real-mode start-up (stub.S) has loaded
// the image at offset 0 of its own code and data segments (one base), set
// DS = ES = SS to the data selector and ESP to the image's top, and filled
// in the image header; the zeroed data is cleared here.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos32/image.h"

__asm__(
    ".section .text.start,\"ax\",@progbits\n"
    ".globl _start\n"
    "_start:\n"
    "\tcld\n"
    "\tmovl $__bss_start, %edi\n"
    "\tmovl $__bss_end, %ecx\n"
    "\tsubl %edi, %ecx\n"
    "\txorl %eax, %eax\n"
    "\trep stosb\n"
    "\txorl %ebp, %ebp\n"
    "\tcall dos32_setup\n"
    "\tpushl dos_argv\n"
    "\tpushl dos_argc\n"
    "\tcall main\n"
    "\taddl $8, %esp\n"
    "\tpushl %eax\n"
    "\tcall exit\n"
    ".text\n");

extern "C" void dos32_setup(void) { dos_read_args(__image_header.psp); }
