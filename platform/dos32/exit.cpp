// Every way out of the program ends in _exit: the break vectors go back
// first, then the start-up's exit code takes the status. It runs in its
// own segment in conventional memory, gives the program's memory and
// descriptors back to the host and ends through DOS service 4Ch.
#include <stdlib.h>

#include "platform/dos/dos.h"
#include "platform/dos32/image.h"
#include "platform/platform.h"

void plat_exit(int status) { exit(status); }

extern "C" void _exit(int status) {
  break_restore();
  const image_header &h = __image_header;
  __asm__ volatile(
      "pushl %0\n\t"
      "pushl %1\n\t"
      "lretl"
      :
      : "r"((uint32_t)h.stub_cs), "r"((uint32_t)h.stub_exit), "a"(status & 0xFF)
      : "memory");
  __builtin_unreachable();
}
