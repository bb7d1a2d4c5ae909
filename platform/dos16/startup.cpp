// Start-up of the 16-bit program. DOS enters at CS:IP with SS:SP at the
// top of the data segment and DS = ES = the PSP. Data and stack share one
// segment, so DS and ES are set to SS; the compiled code addresses through
// 32-bit registers, so the top half of ESP is cleared before it runs.
#include <stdio.h>
#include <stdlib.h>

#include "platform/dos16/dos.h"

__asm__(
    ".section .text.start,\"ax\",@progbits\n"
    ".globl _start\n"
    "_start:\n"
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

enum { PSP_ENV = 0x2C, PSP_TAIL = 0x80, MAX_ARGS = 40 };

extern "C" {
int dos_argc;
char **dos_argv;
}

static char g_path[80];
static char g_tail[128];
static char *g_argv[MAX_ARGS + 1];
// Console output waits here until the program flushes it.
static char g_out_buf[BUFSIZ];

static uint16_t far_peek16(uint16_t seg, uint16_t off) {
  return (uint16_t)(far_peek(seg, off) | far_peek(seg, (uint16_t)(off + 1))
                                             << 8);
}

// DOS 3 and later put the program's path after the environment strings.
static void read_program_path(uint16_t psp) {
  uint16_t env = far_peek16(psp, PSP_ENV);
  if (!env)
    return;
  uint16_t off = 0;
  while (off < 0x7FF0 &&
         (far_peek(env, off) || far_peek(env, (uint16_t)(off + 1))))
    off++;
  off = (uint16_t)(off + 2);
  if (far_peek16(env, off) != 1)
    return;
  off = (uint16_t)(off + 2);
  for (unsigned i = 0; i + 1 < sizeof g_path; i++) {
    g_path[i] = (char)far_peek(env, (uint16_t)(off + i));
    if (!g_path[i])
      break;
  }
}

// The command tail: a length byte, then the text up to a CR.
static void split_tail(uint16_t psp) {
  unsigned n = far_peek(psp, PSP_TAIL);
  if (n > sizeof g_tail - 1)
    n = sizeof g_tail - 1;
  for (unsigned i = 0; i < n; i++) {
    g_tail[i] = (char)far_peek(psp, (uint16_t)(PSP_TAIL + 1 + i));
    if (g_tail[i] == '\r') {
      n = i;
      break;
    }
  }
  g_tail[n] = 0;
  int argc = 1;
  char *p = g_tail;
  while (argc < MAX_ARGS) {
    while (*p == ' ' || *p == '\t')
      *p++ = 0;
    if (!*p)
      break;
    g_argv[argc++] = p;
    while (*p && *p != ' ' && *p != '\t')
      p++;
  }
  g_argv[0] = g_path;
  g_argv[argc] = NULL;
  dos_argc = argc;
  dos_argv = g_argv;
}

extern "C" void dos_setup(uint32_t psp) {
  read_program_path((uint16_t)psp);
  split_tail((uint16_t)psp);
  setvbuf(stdout, g_out_buf, _IOFBF, sizeof g_out_buf);
}
