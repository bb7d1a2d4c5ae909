// BIOS INT 1Ah service 00h: the time-of-day count in CX:DX, AL = 0 (the
// midnight flag, never set here).
#include "sim/clock.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"
#include "tools/dosmachine/product/product.h"

namespace dosm {

void int1a(machine &m) {
  change_over();
  uint16_t ax = reg16(m, UC_X86_REG_AX);
  if (ax >> 8 != BIOS_TIME_GET_TICKS) {
    fail(m, "INT 1Ah service %02Xh is not provided", ax >> 8);
    return;
  }
  uint32_t t = (uint32_t)sim::clock_bios_ticks();
  set_reg16(m, UC_X86_REG_CX, (uint16_t)(t >> 16));
  set_reg16(m, UC_X86_REG_DX, (uint16_t)t);
  set_reg16(m, UC_X86_REG_AX, 0);
}

}  // namespace dosm
