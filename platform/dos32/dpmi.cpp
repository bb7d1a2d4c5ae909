// INT 31h calls, real-mode interrupts through the host (function 0300h)
// and copies to and from the transfer buffer, which the start-up
// allocated.
#include "platform/dos32/dpmi.h"

#include "platform/dos32/image.h"

bool dpmi_call(dpmi_regs *r) {
  bool carry;
  __asm__ volatile("int $0x31"
                   : "=@ccc"(carry), "+a"(r->eax), "+b"(r->ebx), "+c"(r->ecx),
                     "+d"(r->edx), "+S"(r->esi), "+D"(r->edi)
                   :
                   : "memory");
  return !carry;
}

// ES is our data selector, as the compiled code keeps it: ES:EDI is the
// call record. SS:SP 0 lets the host give the real-mode stack.
bool real_int(uint8_t n, real_regs *r) {
  r->reserved = 0;
  r->sp = r->ss = 0;
  dpmi_regs d = {DPMI_REAL_INT, n, 0, 0, 0, (uint32_t)(uintptr_t)r};
  return dpmi_call(&d);
}

uint16_t transfer_segment(void) { return __image_header.transfer_seg; }

// The compiled code takes ES to equal DS: it is put back at once.
void transfer_put(const void *src, size_t n) {
  const void *s = src;
  uint32_t di = 0;
  __asm__ volatile(
      "push %%es\n\t"
      "mov %w3, %%es\n\t"
      "rep movsb\n\t"
      "pop %%es"
      : "+S"(s), "+D"(di), "+c"(n)
      : "r"(__image_header.transfer_sel)
      : "memory");
}

void transfer_get(void *dst, size_t n) {
  void *d = dst;
  uint32_t si = 0;
  __asm__ volatile(
      "push %%ds\n\t"
      "mov %w3, %%ds\n\t"
      "rep movsb\n\t"
      "pop %%ds"
      : "+S"(si), "+D"(d), "+c"(n)
      : "r"(__image_header.transfer_sel)
      : "memory");
}
