// Real mode for the client: the real-mode interrupt vectors (functions
// 0200h, 0201h) and real-mode interrupts (0300h). The machine's DOS and
// BIOS services are its real-mode handlers; for an interrupt that still
// leads to them, they serve the call with the registers of the call record
// in place of the CPU's. An interrupt hooked by real-mode code would need
// that code run, which this host does not do.
#include "platform/dos/dos_services.h"
#include "tools/dosmachine/board/board.h"
#include "tools/dosmachine/dos/services.h"
#include "tools/dosmachine/dpmi/dpmi_host.h"

namespace dosm {

void fn_get_real_vector(machine &m) {
  uint32_t v = get_vector(m, (uint8_t)reg16(m, UC_X86_REG_BX));
  set_reg16(m, UC_X86_REG_CX, (uint16_t)(v >> 16));
  set_reg16(m, UC_X86_REG_DX, (uint16_t)v);
  dpmi_ok(m);
}

void fn_set_real_vector(machine &m) {
  set_vector(m, (uint8_t)reg16(m, UC_X86_REG_BX),
             (uint32_t)reg16(m, UC_X86_REG_CX) << 16 | reg16(m, UC_X86_REG_DX));
  dpmi_ok(m);
}

// BL the interrupt, BH flags (bit 0, resetting the interrupt controller
// and A20, means nothing here), CX stack words to copy, ES:EDI the record.
void fn_real_interrupt(machine &m) {
  uint16_t bx = reg16(m, UC_X86_REG_BX);
  uint8_t n = (uint8_t)bx;
  if (bx >> 9)
    return dpmi_error(m, DPMI_ERR_INVALID_VALUE);
  if (uint16_t words = reg16(m, UC_X86_REG_CX))
    return fail(m,
                "INT 31h function 0300h with %u words for the real-mode "
                "stack is not provided",
                words);
  uint32_t at;
  if (!client_linear(reg16(m, UC_X86_REG_ES), reg32(m, UC_X86_REG_EDI),
                     CALL_RECORD_WORDS * 2, &at))
    return dpmi_error(m, DPMI_ERR_INVALID_VALUE);
  uint32_t handler = get_vector(m, n);
  if (!machine_handler(m, n))
    return fail(m,
                "INT 31h function 0300h: INT %02Xh leads to real-mode code "
                "at %04X:%04X, which this host does not run",
                n, handler >> 16, handler & 0xFFFF);
  void (*service)(machine &) = n == DOS_INT         ? int21
                               : n == BIOS_TIME_INT ? int1a
                                                    : nullptr;
  if (!service)
    return fail(m, "real-mode INT %02Xh is not provided", n);
  uint16_t record[CALL_RECORD_WORDS];
  uc_mem_read(m.uc, at, record, sizeof record);
  m.reflected = record;
  service(m);
  m.reflected = nullptr;
  if (!m.running)
    return;
  uc_mem_write(m.uc, at, record, sizeof record);
  dpmi_ok(m);
}

}  // namespace dosm
