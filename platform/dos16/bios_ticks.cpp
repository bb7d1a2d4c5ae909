// The BIOS time-of-day count: INT 1Ah service 00h, CX high word, DX low
// word; the midnight flag in AL is not looked at.
#include "platform/dos/dos_services.h"
#include "platform/platform.h"

int32_t bios_ticks(void) {
  uint16_t high, low;
  __asm__ volatile("int $0x1a"
                   : "=c"(high), "=d"(low)
                   : "a"((uint16_t)(BIOS_TIME_GET_TICKS << 8))
                   : "memory", "cc");
  return (int32_t)(((uint32_t)high << 16) | low);
}
