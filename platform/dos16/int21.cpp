// DOS calls. The compiler assumes that ES equals DS at all times, so the
// services that hand back or take a segment keep it aside.
#include "platform/dos16/dos.h"

bool int21(dos_regs *r) {
  bool carry;
  __asm__ volatile("int $0x21"
                   : "=@ccc"(carry), "+a"(r->ax), "+b"(r->bx), "+c"(r->cx),
                     "+d"(r->dx)
                   :
                   : "memory");
  return !carry;
}

far_ptr get_vector(uint8_t n) {
  far_ptr p;
  __asm__ volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "mov %%es, %%ax\n\t"
      "popw %%es"
      : "=a"(p.seg), "=b"(p.off)
      : "a"((uint16_t)(0x3500 | n))
      : "memory");
  return p;
}

void set_vector(uint8_t n, far_ptr p) {
  __asm__ volatile(
      "pushw %%ds\n\t"
      "mov %%cx, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      :
      : "a"((uint16_t)(0x2500 | n)), "c"(p.seg), "d"(p.off)
      : "memory");
}

uint16_t code_segment(void) {
  uint16_t cs;
  __asm__("mov %%cs, %0" : "=r"(cs));
  return cs;
}

uint8_t far_peek(uint16_t seg, uint16_t off) {
  uint8_t v;
  __asm__ volatile(
      "pushw %%fs\n\t"
      "mov %w1, %%fs\n\t"
      "movb %%fs:(%w2), %0\n\t"
      "popw %%fs"
      : "=q"(v)
      : "r"(seg), "b"(off)
      : "memory");
  return v;
}
