// Real-mode interrupt vectors through the host (functions 0200h, 0201h),
// and the handlers of the break keys and of disk errors: real-mode code of
// the start-up, which stays in conventional memory while the program runs.
// DOS calls INT 24h in real mode, also for the calls the host passes on.
#include "platform/dos/dos.h"
#include "platform/dos32/dpmi.h"
#include "platform/dos32/image.h"

far_ptr get_vector(uint8_t n) {
  dpmi_regs d = {DPMI_GET_REAL_VECTOR, n, 0, 0, 0, 0};
  dpmi_call(&d);
  return {(uint16_t)d.ecx, (uint16_t)d.edx};
}

void set_vector(uint8_t n, far_ptr p) {
  dpmi_regs d = {DPMI_SET_REAL_VECTOR, n, p.seg, p.off, 0, 0};
  dpmi_call(&d);
}

// Ctrl-Break only notes the key; DOS's INT 23h returns at once, so Ctrl-C
// does not end the program either; INT 24h answers Fail.
far_ptr break_handler(uint8_t n) {
  const image_header &h = __image_header;
  return {h.stub_seg, n == BIOS_BREAK_INT     ? h.break_flag
                      : n == DOS_CRITICAL_INT ? h.critical
                                              : h.break_iret};
}

uint8_t far_peek(uint16_t sel, uint16_t off) {
  uint8_t v;
  __asm__ volatile(
      "push %%fs\n\t"
      "mov %w1, %%fs\n\t"
      "movb %%fs:(%2), %0\n\t"
      "pop %%fs"
      : "=q"(v)
      : "r"(sel), "r"((uint32_t)off)
      : "memory");
  return v;
}
