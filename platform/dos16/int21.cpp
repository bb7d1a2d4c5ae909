// DOS calls. The compiler assumes that ES equals DS at all times, so the
// services that hand back or take a segment keep it aside. Names and
// buffers lie in DS, which DOS reads and writes directly.
#include "platform/dos16/int21.h"

bool int21(dos_regs *r) {
  bool carry;
  __asm__ volatile("int $0x21"
                   : "=@ccc"(carry), "+a"(r->ax), "+b"(r->bx), "+c"(r->cx),
                     "+d"(r->dx)
                   :
                   : "memory");
  return !carry;
}

dos_result dos_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  dos_regs r = {ax, bx, cx, dx};
  bool ok = int21(&r);
  return {ok, r.ax, r.bx, r.cx, r.dx};
}

dos_result dos_name_call(uint16_t ax, const char *name, uint16_t cx) {
  return dos_call(ax, 0, cx, (uint16_t)(uintptr_t)name);
}

// ES is DS here, as the compiler keeps it: only DI is to be set.
dos_result dos_rename(const char *old_name, const char *new_name) {
  bool carry;
  uint16_t ax = DOS_RENAME << 8;
  __asm__ volatile("int $0x21"
                   : "=@ccc"(carry), "+a"(ax)
                   : "d"((uint16_t)(uintptr_t)old_name),
                     "D"((uint16_t)(uintptr_t)new_name)
                   : "memory");
  return {!carry, ax, 0, 0, 0};
}

dos_result dos_read(uint16_t handle, void *buf, uint16_t n) {
  return dos_call(DOS_READ << 8, handle, n, (uint16_t)(uintptr_t)buf);
}

dos_result dos_write(uint16_t handle, const void *buf, uint16_t n) {
  return dos_call(DOS_WRITE << 8, handle, n, (uint16_t)(uintptr_t)buf);
}

far_ptr get_vector(uint8_t n) {
  far_ptr p;
  __asm__ volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "mov %%es, %%ax\n\t"
      "popw %%es"
      : "=a"(p.seg), "=b"(p.off)
      : "a"((uint16_t)(DOS_GET_VECTOR << 8 | n))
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
      : "a"((uint16_t)(DOS_SET_VECTOR << 8 | n)), "c"(p.seg), "d"(p.off)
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
