// The BIOS time-of-day count: INT 1Ah service 00h in real mode through the
// host, CX high word, DX low word; the midnight flag in AL is not looked
// at.
#include "platform/dos/dos_services.h"
#include "platform/dos32/dpmi.h"
#include "platform/platform.h"

int32_t bios_ticks(void) {
  real_regs r = {};
  r.eax = BIOS_TIME_GET_TICKS << 8;
  real_int(BIOS_TIME_INT, &r);
  return (int32_t)(((r.ecx & 0xFFFF) << 16) | (r.edx & 0xFFFF));
}
